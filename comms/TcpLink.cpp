#include "comms/TcpLink.h"

#include "base/ErrorAccounting.h"
#include "comms/ModbusFrame.h"
#include "comms/TcpClient.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>

using namespace ModbusFrame;

namespace {
QString num(qint64 n) {
    return QString::number(n);
}
} // namespace

TcpLink::TcpLink(AppContext& ctx, CommsReports& reports, TcpTransactions& numbers,
                 AdapterAddress address, LinkTimeouts timeouts)
    : MeterLink(std::move(address)), ctx_(ctx), reports_(reports), numbers_(numbers),
      timeouts_(timeouts) {
    open_ = connect();
}

TcpLink::~TcpLink() = default;

int TcpLink::replyTimeoutMs() const {
    return timeouts_.replyMs;
}

bool TcpLink::connect() {
    client_ = std::make_unique<TcpClient>();
    if (client_->connectTo(address_.host, address_.tcpPort, timeouts_.connectMs)) {
        reports_.answered(address_.host);
        error_ = CommsError::None;
        return true;
    }
    reports_.lostConnection(address_.host, address_.tried(ctx_.site));
    error_ = CommsError::Unreachable;
    return false;
}

double TcpLink::read(TDevice_Value& request) {
    exchange(request);
    if (error_ != CommsError::None) return NoValue;
    return request.NumFormat == QLatin1String("E") ? double(request.ValSingle)
                                                   : double(request.Value);
}

int TcpLink::writeRegister(int meter, int reg, int value) {
    TDevice_Value dv = readingRequest(meter, reg, 1, QStringLiteral("F"), FnWriteSingle);
    dv.Value = value;
    exchange(dv);
    // A reply from another number (a meter answering the renumbering address under its own)
    // keeps the value sent; every other failure has set the no-value marker.
    return dv.Value;
}

QString TcpLink::bytesText(QByteArrayView bytes) const {
    QStringList parts;
    for (char b : bytes)
        parts << num(static_cast<quint8>(b));
    return parts.join(QStringLiteral("  "));
}

void TcpLink::exchange(TDevice_Value& dv) {
    const QString CRLF = ctx_.m.CRLF;
    dv.ValSingle = NoValueSingle;
    dv.ExceptionCode = 0;
    const bool write = dv.FnCode == FnWriteSingle;
    const int written = dv.Value;
    const QByteArray request =
        tcpRequest(numbers_.next, dv.Device, dv.FnCode, dv.Reg1, write ? dv.Value : dv.RegCount);
    dv.MessageNumber = numbers_.next;
    const int expected = tcpExpectedLength(dv.FnCode, dv.RegCount);
    numbers_.next = numbers_.next >= 255 ? 0 : numbers_.next + 1; // whatever the outcome

    QElapsedTimer start;
    start.start();
    // A kept connection is made again when the adapter has closed it since the last request.
    const bool reused = keep_ && client_->discardPending();
    if (!reused) connect();
    // One read time-out covers the whole reply, so an exchange never takes longer than
    // ConnectTO + RTOLI (twice ConnectTO when a kept connection had to be made again).
    const QDeadlineTimer deadline(std::max(0, timeouts_.replyMs));
    const QString rtoli =
        QStringLiteral("  RTOLI = ") + num(timeouts_.replyMs) + QStringLiteral(".  Meter ");
    const QString source = address_.host + QStringLiteral(" meter ") + num(dv.Device);

    QByteArray header;
    QByteArray body;
    bool wrote = false;
    error_ = ask(request, deadline, header, body, wrote);
    // An adapter that takes one request per connection closes it after each reply, maybe
    // only as the next request goes out: a reading is asked again on a new connection.
    if (reused && !write &&
        (error_ == CommsError::PeerClosed || error_ == CommsError::WriteFailed ||
         error_ == CommsError::LineDown)) {
        connect();
        error_ = ask(request, deadline, header, body, wrote);
    }
    if (!wrote) {
        const QString text = QStringLiteral("IO Error writing device values: ") + toString(error_);
        reports_.once(source, text, text + rtoli, num(dv.Device), ErrorLevel::Logged);
        ctx_.events.processEvents();
        dv.Value = NoValue;
        return;
    }
    if (error_ != CommsError::None) {
        const QString text = QStringLiteral("IO Error reading device values: ") + toString(error_);
        if (reports_.first(source, text)) {
            WriteErrors(ctx_, text + rtoli, num(dv.Device), ErrorLevel::Logged);
            WriteErrors(ctx_,
                        QStringLiteral("No Write error - ") + CRLF + QStringLiteral("Sent:  ") +
                            bytesText(request),
                        QStringLiteral(" "), ErrorLevel::Logged);
        }
        ctx_.events.processEvents();
        dv.Value = NoValue;
        return;
    }

    numbers_.returned = byteAt(header, 1);
    const TcpReplyCheck check = checkTcpReply(header, body, request);
    error_ = check.error;
    switch (check.error) {
    case CommsError::None:
        if (takeReply(dv, source, request, body, written))
            reports_.answered(source);
        else
            error_ = CommsError::WrongLength;
        break;
    case CommsError::StaleReply:
    case CommsError::WrongUnit:
        // Not the answer to this request. A write, and anything sent to the renumbering
        // address, keep the caller's preset; a reading must not keep the last meter's value.
        if (!write && dv.Device != RenumberAddress) dv.Value = NoValue;
        break;
    case CommsError::Exception: {
        dv.Value = NoValue;
        dv.ExceptionCode = check.exceptionCode;
        // A meter that answers with an exception is there: only a gateway's word that it
        // did not answer is "No response".
        const QString said = meterAnswered(check.exceptionCode)
                                 ? QStringLiteral("Exception reply from Meter ")
                                 : QStringLiteral("No response from Meter ");
        if (reports_.first(source, said)) {
            WriteErrors(ctx_,
                        said + num(dv.Device) + CRLF + QStringLiteral(" on ") + address_.host +
                            QStringLiteral("  Sent:  ") + bytesText(request) + CRLF +
                            QStringLiteral(" Recd Data2: ") + bytesText(body),
                        QStringLiteral(" "), ErrorLevel::Logged);
        }
        reportLength(source, dv, expected, static_cast<int>(body.size()));
        break;
    }
    case CommsError::WrongLength:
        dv.Value = NoValue;
        reportLength(source, dv, expected, static_cast<int>(body.size()));
        break;
    default: // a reply to some other request, or a write not echoed: no value
        dv.Value = NoValue;
        break;
    }
    dv.ResponseTime = static_cast<int>(start.elapsed());
    ctx_.events.processEvents();
}

CommsError TcpLink::ask(QByteArrayView request, const QDeadlineTimer& deadline, QByteArray& header,
                        QByteArray& body, bool& wrote) {
    wrote = false;
    CommsError error = client_->writeAll(request, deadline); // a failed reconnect: not connected
    if (error != CommsError::None) return error;
    wrote = true;
    for (;;) {
        error = client_->readExactly(TcpHeaderSize, deadline, header);
        if (error == CommsError::None)
            error = client_->readExactly(byteAt(header, 5), deadline, body);
        // On a kept connection, the late reply to a request given up may come first.
        if (error != CommsError::None || !keep_ ||
            checkTcpReply(header, body, request).error != CommsError::StaleReply)
            return error;
    }
}

bool TcpLink::takeReply(TDevice_Value& dv, const QString& source, QByteArrayView request,
                        QByteArrayView body, int written) {
    dv.Value = NoValue;
    if (dv.FnCode == FnWriteSingle) {
        dv.Value = written;
        dv.ValSingle = static_cast<float>(written);
        return true;
    }
    // One register or two: the only layouts the meter library uses.
    if (body.size() != 5 && body.size() != 7) {
        reportLength(source, dv, static_cast<int>(body.size()), static_cast<int>(body.size()));
        return false;
    }
    decodeRegisters(body.sliced(3), dv.NumFormat, Path::Tcp, dv);
    if (body.size() == 5 && byteAt(body, 3) * 256 + byteAt(body, 4) == 64000)
        report64000(dv, request, body, 5);
    return true;
}

void TcpLink::report64000(const TDevice_Value& dv, QByteArrayView sent, QByteArrayView body,
                          int expected) {
    const QString CRLF = ctx_.m.CRLF;
    WriteErrors(ctx_,
                CRLF + QStringLiteral("6400 Returned: Meter: ") + num(dv.Device) +
                    QStringLiteral("   Bytes expected: ") + num(expected) +
                    QStringLiteral("   Bytes returned: ") + num(body.size()),
                QStringLiteral(" "), ErrorLevel::Logged);
    WriteErrors(ctx_,
                QStringLiteral("  Sent:  ") + bytesText(sent) + CRLF +
                    QStringLiteral("                         Recd: ") +
                    QStringLiteral("Device:  ") + num(byteAt(body, 0)) + QStringLiteral("  ") +
                    QStringLiteral("Fn Code: ") + num(byteAt(body, 1)) + QStringLiteral("  ") +
                    QStringLiteral("Bytes following: ") + num(byteAt(body, 2)) +
                    QStringLiteral("  ") + QStringLiteral("Hi value: ") + num(byteAt(body, 3)) +
                    QStringLiteral("  ") + QStringLiteral("Lo value: ") + num(byteAt(body, 4)),
                QStringLiteral("  "), ErrorLevel::Logged);
}

void TcpLink::reportLength(const QString& source, const TDevice_Value& dv, int expected,
                           int returned) {
    if (!reports_.first(source, QStringLiteral("Bytes expected ") + num(expected) +
                                    QStringLiteral(" returned ") + num(returned)))
        return;
    WriteErrors(ctx_,
                QStringLiteral("Meter: ") + num(dv.Device) + QStringLiteral("   Bytes expected: ") +
                    num(expected) + QStringLiteral("   Bytes returned: ") + num(returned),
                QStringLiteral(" "), ErrorLevel::Logged);
}
