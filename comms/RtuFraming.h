#pragma once
// Modbus-RTU: meter number, PDU, CRC-16; a reply's end known from its request.

#include "comms/Framing.h"

class RtuFraming : public Framing {
public:
    QByteArray request(const ModbusRequest& r, ModbusResult& result) override;
    // A reading's reply is 7 bytes for one register, else 9. A write's is decided by seven
    // bytes, the echo of meter, function, register and value and the first CRC byte (an
    // exact echo needs no CRC). A 5-byte exception frame is whole.
    int replyLength(QByteArrayView reply, QByteArrayView request) const override;
    // An exception, then for a reading: function code, CRC, then meter number; for a
    // write: the exact echo.
    CommsError check(QByteArrayView reply, QByteArrayView request) const override;
    // A reading's exception is a complete 5-byte frame from the meter asked; a write's is
    // told by its function code alone.
    std::optional<int> exceptionCode(QByteArrayView reply, QByteArrayView request) const override;
    QByteArrayView body(QByteArrayView reply) const override;
    QByteArrayView registers(QByteArrayView reply) const override;
    ModbusFrame::Path path() const override { return ModbusFrame::Path::Serial; }
};
