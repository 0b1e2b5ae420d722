#pragma once
// The server side of the Modbus frames the simulator answers: RTU requests with their CRC,
// Modbus/TCP requests behind the six-byte header, and the replies in both framings.

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

struct SimRequest {
    int unit = 0;
    int fn = 0;
    int address = 0;
    int countOrValue = 0; // register count of a read, the value of a write
};

namespace SimProtocol {

inline constexpr int RtuRequestSize = 8;

// An 8-byte RTU request (address, function, two words) with a good CRC.
std::optional<SimRequest> parseRtu(QByteArrayView frame);
// The unit identifier and five-byte PDU that follow a Modbus/TCP header.
std::optional<SimRequest> parseTcpBody(QByteArrayView body);

// Unit, PDU and CRC.
QByteArray rtuFrame(int unit, QByteArrayView pdu);
// Header (transaction number, protocol 0, length), unit and PDU.
QByteArray tcpFrame(int transaction, int unit, QByteArrayView pdu);

} // namespace SimProtocol
