#pragma once
// Modbus-RTU: meter number, PDU, CRC-16; a reply's end known from its request.

#include "comms/Framing.h"

class RtuFraming : public Framing {
public:
    QByteArray readRequest(TDevice_Value& dv) override;
    QByteArray writeRequest(int meter, int reg, int value) override;
    // A reading's reply is 7 bytes for one register, else 9. A write's is decided by seven
    // bytes, the echo of meter, function, register and value and the first CRC byte (an
    // exact echo needs no CRC), or by five when it is an exception, so the wait never
    // outlasts a reply that will not grow.
    CommsError receiveReply(Channel& channel, QByteArrayView request,
                            const QDeadlineTimer& deadline, QByteArray& reply) override;
    // A reading: function code, CRC, then meter number. A write: the exact echo.
    CommsError check(QByteArrayView reply, QByteArrayView request) const override;
    // A reading's exception is a complete 5-byte frame; a write's is told by its function
    // code alone.
    std::optional<int> exceptionCode(QByteArrayView reply, QByteArrayView request) const override;
    QByteArrayView registers(QByteArrayView reply) const override;
    ModbusFrame::Path path() const override { return ModbusFrame::Path::Serial; }
};
