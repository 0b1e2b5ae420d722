#pragma once
// How a Modbus request and its reply are laid out on a channel: the request built, the end
// of a reply found, its integrity and match to the request judged, its register bytes
// found. The pure functions of ModbusFrame do the byte work; a framing picks the ones of
// its layout (RTU: meter, PDU, CRC; MBAP: header, PDU).

#include "comms/Channel.h"
#include "comms/CommsError.h"
#include "comms/DeviceValue.h"
#include "comms/ModbusFrame.h"

#include <optional>

class Framing {
public:
    Framing() = default;
    Framing(const Framing&) = delete;
    Framing& operator=(const Framing&) = delete;
    virtual ~Framing() = default;

    // The request reading what dv asks (Device, FnCode, Reg1, RegCount).
    virtual QByteArray readRequest(TDevice_Value& dv) = 0;
    // The function-6 request writing value (0 to 246) into register reg of meter.
    virtual QByteArray writeRequest(int meter, int reg, int value) = 0;
    // Collects the reply to request from the channel, as far as the layout says it goes.
    virtual CommsError receiveReply(Channel& channel, QByteArrayView request,
                                    const QDeadlineTimer& deadline, QByteArray& reply) = 0;
    // Judges a complete reply against its request: integrity, function, meter, and for a
    // write the echo. WrongUnit when only the meter differs.
    virtual CommsError check(QByteArrayView reply, QByteArrayView request) const = 0;
    // The code of a meter's exception reply to request (complete or not), if it is one.
    virtual std::optional<int> exceptionCode(QByteArrayView reply,
                                             QByteArrayView request) const = 0;
    // The register bytes of a good read reply.
    virtual QByteArrayView registers(QByteArrayView reply) const = 0;
    // How register bytes read: as the serial path or the TCP path always has.
    virtual ModbusFrame::Path path() const = 0;
};
