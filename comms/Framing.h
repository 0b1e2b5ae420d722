#pragma once
// How a Modbus request and its reply are laid out on a channel: the request built, how many
// more bytes a reply needs, its integrity and match to the request judged, its register
// bytes found. The pure functions of ModbusFrame do the byte work; a framing picks the ones
// of its layout (RTU: meter, PDU, CRC; MBAP: header, PDU).

#include "comms/CommsError.h"
#include "comms/ModbusFrame.h"
#include "comms/ModbusRequest.h"

#include <optional>

class Framing {
public:
    Framing() = default;
    Framing(const Framing&) = delete;
    Framing& operator=(const Framing&) = delete;
    virtual ~Framing() = default;

    // The bytes of the request; a framing that numbers its requests numbers this one.
    virtual QByteArray request(const ModbusRequest& r, ModbusResult& result) = 0;
    // The length of the whole reply to request as far as what has come tells it: the reply
    // is whole once that much has come (an exception reply is shorter than a value's).
    virtual int replyLength(QByteArrayView reply, QByteArrayView request) const = 0;
    // The length of a whole reply at the front of what came that answers an earlier request
    // (a late reply on a kept connection), or 0.
    virtual int staleLength(QByteArrayView, QByteArrayView) const { return 0; }
    // Judges a whole reply against its request: integrity, function, meter, and for a write
    // the echo. WrongUnit when only the meter differs; Exception for an exception reply.
    virtual CommsError check(QByteArrayView reply, QByteArrayView request) const = 0;
    // The code of an exception reply to request, if it is one.
    virtual std::optional<int> exceptionCode(QByteArrayView reply,
                                             QByteArrayView request) const = 0;
    // The meter number and PDU of a reply (what reports show of it).
    virtual QByteArrayView body(QByteArrayView reply) const = 0;
    // The register bytes of a good read reply.
    virtual QByteArrayView registers(QByteArrayView reply) const = 0;
    // How register bytes read: as the serial path or the TCP path always has.
    virtual ModbusFrame::Path path() const = 0;
};
