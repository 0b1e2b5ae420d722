#include "comms/ModbusLink.h"

#include <QElapsedTimer>

using namespace ModbusFrame;

namespace {
constexpr int MaxWritableValue = 246;
constexpr int IllegalDataAddress = 2;

QString num(qint64 n) {
    return QString::number(n);
}
} // namespace

ModbusLink::ModbusLink(AdapterAddress address, std::unique_ptr<Framing> framing,
                       std::unique_ptr<Channel> channel, LinkTimeouts timeouts,
                       ExchangeObserver& observer, EventLoop& events)
    : MeterLink(std::move(address)), framing_(std::move(framing)), channel_(std::move(channel)),
      timeouts_(timeouts), observer_(observer), events_(events) {
    // An unplugged USB adapter fails at every meter of every round: it is told (and
    // counted) once per outage, and opened again each time.
    const QString source = address_.text();
    error_ = channel_->open();
    open_ = error_ == CommsError::None;
    const Channel::OpenFault& fault = channel_->fault();
    if (open_)
        observer_.answered(source);
    else if (!fault.kind.isEmpty())
        observer_.failedOnce(source, fault.kind, fault.text, fault.detail, ErrorLevel::Counted);
}

CommsError ModbusLink::receive(QByteArrayView request, QByteArray& reply) {
    const QDeadlineTimer deadline(std::max(0, timeouts_.replyMs));
    return framing_->receiveReply(*channel_, request, deadline, reply);
}

CommsError ModbusLink::judged(QByteArrayView reply, QByteArrayView request) const {
    const CommsError error = framing_->check(reply, request);
    const bool renumbering = byteAt(request, 0) == RenumberAddress;
    return error == CommsError::WrongUnit && renumbering ? CommsError::None : error;
}

double ModbusLink::read(TDevice_Value& dv) {
    if (!open_) return NoValue;
    dv.ValSingle = NoValueSingle;
    dv.ExceptionCode = 0;
    const QByteArray request = framing_->readRequest(dv);
    error_ = channel_->send(request, QDeadlineTimer(std::max(0, timeouts_.replyMs)));
    QElapsedTimer start;
    start.start();
    QByteArray reply;
    if (error_ == CommsError::None) error_ = receive(request, reply);
    if (error_ != CommsError::None) {
        // An exception reply is shorter than any value: what came tells it.
        if (const std::optional<int> code = framing_->exceptionCode(reply, request)) {
            dv.ExceptionCode = *code;
            error_ = CommsError::Exception;
        }
        dv.Value = NoValue;
        events_.processEvents();
        return NoValue;
    }
    error_ = judged(reply, request);
    if (error_ != CommsError::None)
        dv.Value = NoValue;
    else
        decodeRegisters(framing_->registers(reply), dv.NumFormat, framing_->path(), dv);
    dv.ResponseTime = static_cast<int>(start.elapsed());
    events_.processEvents();
    if (error_ != CommsError::None) return NoValue;
    return dv.NumFormat == QLatin1String("E") ? double(dv.ValSingle) : double(dv.Value);
}

int ModbusLink::writeRegister(int meter, int reg, int value) {
    if (!open_) return NoValue;
    if (value > MaxWritableValue) {
        const QString text =
            QStringLiteral("Cannot write values above 246 - you are trying to write");
        observer_.refused(text + QChar(' ') + num(value));
        observer_.failed(text, num(value), ErrorLevel::Counted);
        error_ = CommsError::ValueTooLarge;
        return NoValue;
    }
    const QString unknown = QStringLiteral("Unknown error writing to Register ") + num(reg) +
                            QStringLiteral(" in Device ");
    const QByteArray request = framing_->writeRequest(meter, reg, value);
    error_ = channel_->send(request, QDeadlineTimer(std::max(0, timeouts_.replyMs)));
    if (error_ != CommsError::None) {
        observer_.failed(unknown, num(meter), ErrorLevel::Counted);
        observer_.refused(unknown + num(meter));
        return NoValue;
    }
    QByteArray reply;
    error_ = receive(request, reply);
    if (error_ != CommsError::None) {
        events_.processEvents();
        return NoValue;
    }
    if (const std::optional<int> code = framing_->exceptionCode(reply, request)) {
        error_ = CommsError::Exception;
        tellWriteException(*code, meter, reg);
        return NoValue;
    }
    error_ = judged(reply, request);
    if (error_ != CommsError::None) return NoValue;
    return value;
}

void ModbusLink::tellWriteException(int code, int meter, int reg) {
    const QString inDevice = QStringLiteral(" in Device ");
    if (code == IllegalDataAddress) {
        observer_.failed(QStringLiteral("Unable to write to Register ") + num(reg) + inDevice,
                         num(meter) + QStringLiteral("  Read-only?"), ErrorLevel::Counted);
    } else if (reg != MeterNumberRegister) {
        observer_.failed(QStringLiteral("Unknown error writing to Register ") + num(reg) + inDevice,
                         num(meter), ErrorLevel::Counted);
    }
}
