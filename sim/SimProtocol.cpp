/*
 * Decodes simulated Modbus requests into SimRequest values and frames the replies. RTU requests
 * must be exactly eight bytes with a matching CRC, and TCP bodies must hold a unit byte and a
 * five-byte PDU. Replies get the CRC or the TCP header added.
 */
#include "sim/SimProtocol.h"

#include "comms/ModbusFrame.h"

namespace SimProtocol {

namespace {
// Big-endian: bytes 01 2C give 300.
int word(QByteArrayView b, int i) {
    return (static_cast<quint8>(b[i]) << 8) | static_cast<quint8>(b[i + 1]);
}

// Function code then two words: 04 00 01 00 02 gives fn 4, address 1, count 2.
std::optional<SimRequest> parsePdu(int unit, QByteArrayView pdu) {
    if (pdu.size() != 5) return std::nullopt;
    const int fn = static_cast<quint8>(pdu[0]);
    return SimRequest{unit, fn, word(pdu, 1), word(pdu, 3)};
}
} // namespace

std::optional<SimRequest> parseRtu(QByteArrayView frame) {
    // Unit, five PDU bytes and two CRC bytes; the CRC is left out of the slice.
    if (frame.size() != RtuRequestSize || !ModbusFrame::crcMatches(frame)) return std::nullopt;
    return parsePdu(static_cast<quint8>(frame[0]), frame.sliced(1, 5));
}

std::optional<SimRequest> parseTcpBody(QByteArrayView body) {
    if (body.size() < 2) return std::nullopt;
    return parsePdu(static_cast<quint8>(body[0]), body.sliced(1));
}

QByteArray rtuFrame(int unit, QByteArrayView pdu) {
    QByteArray frame;
    frame.append(static_cast<char>(unit));
    frame.append(pdu.data(), pdu.size());
    ModbusFrame::appendCrc(frame);
    return frame;
}

// The length field counts the unit byte and the PDU, so a five-byte PDU gives 6. Each value is
// masked to one byte, so transaction 0x1234 is sent as 12 34.
QByteArray tcpFrame(int transaction, int unit, QByteArrayView pdu) {
    const int length = static_cast<int>(pdu.size()) + 1;
    QByteArray frame;
    for (int b : {transaction >> 8, transaction, 0, 0, length >> 8, length, unit})
        frame.append(static_cast<char>(b & 0xFF));
    frame.append(pdu.data(), pdu.size());
    return frame;
}

} // namespace SimProtocol
