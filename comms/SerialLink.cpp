#include "comms/SerialLink.h"

#include "base/ErrorAccounting.h"
#include "comms/ModbusFrame.h"
#include "comms/SerialExchange.h"
#include "comms/SerialLibrary.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>

using namespace ModbusFrame;

namespace {
constexpr int MaxWritableValue = 246;
constexpr int SerialQueueSize = 1024;
constexpr int IllegalDataAddress = 2;

QString num(qint64 n) {
    return QString::number(n);
}
} // namespace

SerialLink::SerialLink(AppContext& ctx, CommsReports& reports, AdapterAddress address)
    : MeterLink(std::move(address)), ctx_(ctx) {
    error_ = openPort(ctx, reports, address_.serialPort());
    open_ = error_ == CommsError::None;
}

SerialLink::~SerialLink() {
    if (open_) SioDone(address_.serialPort());
}

int SerialLink::replyTimeoutMs() const {
    return ctx_.m.COMRTO;
}

double SerialLink::read(TDevice_Value& request) {
    if (!open_) return NoValue;
    error_ = exchange(ctx_, address_.serialPort(), request);
    if (error_ != CommsError::None) return NoValue;
    return request.NumFormat == QLatin1String("E") ? double(request.ValSingle)
                                                   : double(request.Value);
}

int SerialLink::writeRegister(int meter, int reg, int value) {
    if (!open_) return NoValue;
    return write(ctx_, address_.serialPort(), meter, reg, value, error_);
}

CommsError SerialLink::openPort(AppContext& ctx, CommsReports& reports, int port) {
    const Model& m = ctx.m;
    // An unplugged USB adapter fails at every meter of every round: it is told (and
    // counted) once per outage, and the port is tried again each time.
    const QString name = QStringLiteral("COM") + num(port + 1);
    const int reset = SioReset(ctx.site.serialDevice(port + 1), port, SerialQueueSize,
                               SerialQueueSize, ctx.site.baud);
    if (reset < 0) {
        QString text;
        // The device tried and where it is set, so the user can tell a wrong device from
        // an unplugged one.
        const QString detail = name + AdapterAddress::parse(name, ctx.site).triedHint(ctx.site);
        CommsError error = CommsError::CannotOpen;
        if (reset == SioNoSuchPort) {
            text = QStringLiteral("Cannot find Port - ");
            error = CommsError::NoSuchPort;
        }
        if (reset == SioAlreadyOpen) {
            text = QStringLiteral("Port already open - ");
            error = CommsError::PortInUse;
        }
        if (reset == SioNoMemory) text = QStringLiteral("Cannot allocate memory - ");
        if (reset == SioOpenFailed) {
            // There, but no serial line (a wrong device behind the COM number, say).
            text = QStringLiteral("Cannot open Port - ");
        }
        if (!text.isEmpty()) reports.once(name, text, text, detail, ErrorLevel::Counted);
        return error;
    }
    const int baud = SioBaud(port, 5);
    if (baud < 0) {
        reports.once(name, QStringLiteral("SioBaud"), QStringLiteral("SioBaud error - Code = "),
                     num(baud), ErrorLevel::Counted);
        SioDone(port);
        return CommsError::CannotOpen;
    }
    // The serial library takes 0 for one stop bit.
    const int stopBits = m.TempStopBits == 1 ? 0 : m.TempStopBits;
    const int parms = SioParms(port, m.Parity, stopBits, 8);
    if (parms < 0) {
        reports.once(name, QStringLiteral("SioParms"), QStringLiteral("SioParms error - Code = "),
                     num(parms), ErrorLevel::Counted);
        SioDone(port);
        return CommsError::CannotOpen;
    }
    reports.answered(name);
    return CommsError::None;
}

CommsError SerialLink::exchange(AppContext& ctx, int port, TDevice_Value& dv) {
    dv.ValSingle = NoValueSingle;
    dv.ExceptionCode = 0;
    const int expected = serialReplyLength(dv.RegCount);
    const QByteArray request = serialReadRequest(dv.Device, dv.FnCode, dv.Reg1, dv.RegCount);

    CommsError error = sendSerialRequest(port, request);
    QElapsedTimer start;
    start.start();
    const QDeadlineTimer deadline(std::max(0, ctx.m.COMRTO));
    QByteArray reply;
    if (error == CommsError::None) error = receiveSerialReply(port, expected, deadline, reply);
    if (error != CommsError::None) {
        // An exception reply is shorter than any value: what came is kept to tell it.
        if (reply.size() == 5 && reply[0] == request[0] &&
            byteAt(reply, 1) == (dv.FnCode | ExceptionFlag) && crcMatches(reply)) {
            dv.ExceptionCode = byteAt(reply, 2);
            error = CommsError::Exception;
        }
        dv.Value = NoValue;
        ctx.events.processEvents();
        return error;
    }
    error = checkSerialReply(reply, request);
    if (error == CommsError::WrongUnit && dv.Device == RenumberAddress) error = CommsError::None;
    if (error != CommsError::None)
        dv.Value = NoValue;
    else
        decodeRegisters(QByteArrayView(reply).sliced(3, expected - 5), dv.NumFormat, Path::Serial,
                        dv);
    dv.ResponseTime = static_cast<int>(start.elapsed());
    ctx.events.processEvents();
    return error;
}

int SerialLink::write(AppContext& ctx, int port, int meter, int reg, int value, CommsError& error) {
    if (value > MaxWritableValue) {
        const QString text =
            QStringLiteral("Cannot write values above 246 - you are trying to write");
        ctx.prompts.showMessage(text + QChar(' ') + num(value));
        WriteErrors(ctx, text, num(value), ErrorLevel::Counted);
        error = CommsError::ValueTooLarge;
        return NoValue;
    }
    const QString inDevice = QStringLiteral(" in Device ");
    const QString unknown =
        QStringLiteral("Unknown error writing to Register ") + num(reg) + inDevice;
    const QByteArray request = serialWriteRequest(meter, reg, value);
    error = sendSerialRequest(port, request);
    if (error != CommsError::None) {
        WriteErrors(ctx, unknown, num(meter), ErrorLevel::Counted);
        ctx.prompts.showMessage(unknown + num(meter));
        return NoValue;
    }
    // Seven bytes decide: the echo of meter, function, register and value (bytes 0-5) and
    // the first CRC byte; the CRC itself is not needed to trust an exact echo. An exception
    // reply is only five bytes long, so it is told by its first five and never waits for
    // bytes that will not come.
    const QDeadlineTimer deadline(std::max(0, ctx.m.COMRTO));
    QByteArray reply, rest;
    error = receiveSerialReply(port, 5, deadline, reply);
    const bool exception =
        error == CommsError::None && byteAt(reply, 1) == (FnWriteSingle | ExceptionFlag);
    if (!exception && error == CommsError::None)
        error = receiveSerialReply(port, 2, deadline, rest);
    if (error != CommsError::None) {
        ctx.events.processEvents();
        return NoValue;
    }
    reply += rest;
    if (exception) {
        error = CommsError::Exception;
        if (byteAt(reply, 2) == IllegalDataAddress) {
            WriteErrors(ctx, QStringLiteral("Unable to write to Register ") + num(reg) + inDevice,
                        num(meter) + QStringLiteral("  Read-only?"), ErrorLevel::Counted);
        } else if (reg != MeterNumberRegister) {
            WriteErrors(ctx, unknown, num(meter), ErrorLevel::Counted);
        }
        return NoValue;
    }
    const bool unitMatches = reply[0] == request[0] || meter == RenumberAddress;
    const bool echoed = unitMatches && reply.mid(1, 5) == request.mid(1, 5);
    error = echoed ? CommsError::None : CommsError::BadEcho;
    return echoed ? value : NoValue;
}
