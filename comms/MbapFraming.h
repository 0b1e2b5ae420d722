#pragma once
// Modbus/TCP: a 6-byte header (transaction number, protocol, length), then meter number and
// PDU. A reply's end is in its header; its transaction number tells which request it
// answers, so a late reply to a request given up is passed over.

#include "comms/Framing.h"

// The transaction numbers shared by every network adapter: the next one to send (0 to 255)
// and the one the last reply echoed.
struct TcpTransactions {
    int next = 0;
    int returned = 0;
};

class MbapFraming : public Framing {
public:
    explicit MbapFraming(TcpTransactions& numbers) : numbers_(numbers) {}

    QByteArray request(const ModbusRequest& r, ModbusResult& result) override;
    int replyLength(QByteArrayView reply, QByteArrayView request) const override;
    int staleLength(QByteArrayView reply, QByteArrayView request) const override;
    // Transaction number, unit, exception, function code, length, and a write's echo.
    CommsError check(QByteArrayView reply, QByteArrayView request) const override;
    std::optional<int> exceptionCode(QByteArrayView reply, QByteArrayView request) const override;
    QByteArrayView body(QByteArrayView reply) const override;
    QByteArrayView registers(QByteArrayView reply) const override;
    ModbusFrame::Path path() const override { return ModbusFrame::Path::Tcp; }

private:
    TcpTransactions& numbers_;
};
