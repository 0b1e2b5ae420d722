#include "comms/ZLMLoggerCoreForm.h"

#include "base/ErrorAccounting.h"
#include "base/TextFile.h"
#include "comms/ModbusFrame.h"
#include "comms/SerialExchange.h"
#include "comms/SerialLibrary.h"
#include "comms/TcpClient.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>

using namespace ModbusFrame;

namespace {
// The address a meter answers on while its button is held. A meter may reply to it
// under its own number, so replies to it are not matched by meter number.
constexpr int RenumberAddress = 247;
constexpr int MaxWritableValue = 246;
constexpr int SerialQueueSize = 1024;
constexpr int MeterNumberRegister = 126;
constexpr int IllegalDataAddress = 2;

QString num(qint64 n) {
    return QString::number(n);
}
int byteAt(QByteArrayView bytes, qsizetype i) {
    return static_cast<quint8>(bytes[i]);
}
} // namespace

TZLMLoggerCoreForm::TZLMLoggerCoreForm(AppContext& ctx) : ctx_(ctx) {}

TZLMLoggerCoreForm::~TZLMLoggerCoreForm() = default;

// ---- Adapter connections ----

bool TZLMLoggerCoreForm::ConnectToPort(int TempPort) {
    Model& m = ctx_.m;
    // An unplugged USB adapter fails at every meter of every round: it is told (and
    // counted) once per outage, and the port is tried again each time.
    const QString port = QStringLiteral("COM") + num(TempPort + 1);
    const int reset = SioReset(ctx_.site.serialDevice(TempPort + 1), TempPort, SerialQueueSize,
                               SerialQueueSize, ctx_.site.baud);
    if (reset < 0) {
        m.PortLabel = port;
        QString text;
        QString detail = m.PortLabel;
        if (reset == SioNoSuchPort) text = QStringLiteral("Cannot find Port - ");
        if (reset == SioAlreadyOpen) text = QStringLiteral("Port already open - ");
        if (reset == SioNoMemory) text = QStringLiteral("Cannot allocate memory - ");
        if (reset == SioOpenFailed) {
            // There, but no serial line (a wrong device in Corvane.ini, say).
            text = QStringLiteral("Cannot open Port - ");
            detail += QStringLiteral("  ") + ctx_.site.serialDevice(TempPort + 1);
        }
        if (!text.isEmpty()) writeOnce(port, text, text, detail, 2);
        return false;
    }
    const int baud = SioBaud(TempPort, 5);
    if (baud < 0) {
        writeOnce(port, QStringLiteral("SioBaud"), QStringLiteral("SioBaud error - Code = "),
                  num(baud), 2);
        return false;
    }
    m.StopBits = m.TempStopBits == 1 ? 0 : m.TempStopBits;
    const int parms = SioParms(TempPort, m.Parity, m.StopBits, 8);
    if (parms < 0) {
        writeOnce(port, QStringLiteral("SioParms"), QStringLiteral("SioParms error - Code = "),
                  num(parms), 2);
        return false;
    }
    sourceAnswered(port);
    return true;
}

bool TZLMLoggerCoreForm::ConnectToIP(const QString& IPAddress) {
    return openClient(IPAddress, IPAddress);
}

void TZLMLoggerCoreForm::DisReConnectIP() {
    const QString host = Client ? Client->host() : QString();
    DisConnectIP();
    openClient(host, ctx_.m.IPAddress);
}

bool TZLMLoggerCoreForm::DisConnectIP(const QString&) {
    if (Client) Client->disconnect();
    Client.reset();
    return true;
}

bool TZLMLoggerCoreForm::openClient(const QString& host, const QString& messageAddress) {
    Client = std::make_unique<TcpClient>();
    if (Client->connectTo(host, static_cast<quint16>(ctx_.site.tcpPortFor(host)),
                          ctx_.m.ConnectTO)) {
        sourceAnswered(host);
        return true;
    }
    reportLostConnection(messageAddress);
    return false;
}

void TZLMLoggerCoreForm::reportLostConnection(const QString& address) {
    Model& m = ctx_.m;
    const QString lost = QStringLiteral("Connection lost to ");
    if (!outages_.first(address, lost)) return;
    if (!m.Logging) {
        WriteErrors(ctx_, lost,
                    address + QStringLiteral("  (not logging) Restore connection if possible"), 1);
        return;
    }
    WriteErrors(ctx_, lost, address + QStringLiteral("  Restore connection if possible"), 1);
    WriteErrors(
        ctx_, QStringLiteral("Corvane will now run very slowly - 20 secs to respond to anything!"),
        QString(), 1);
    WriteErrors(ctx_, QStringLiteral("If you restore the connection all will return to normal"),
                QString(), 1);
    if (onConnectionLostWhileLogging) onConnectionLostWhileLogging();
    m.UserStop = true;
}

// ---- Serial reading and writing ----

int TZLMLoggerCoreForm::getValue(std::vector<TDevice_Value>& Devices) {
    if (Devices.empty()) return NoValue;
    TDevice_Value& dv = Devices[0];
    const Model& m = ctx_.m;
    dv.ValSingle = NoValueSingle;
    dv.ExceptionCode = 0;
    const int expected = serialReplyLength(dv.RegCount);
    const QByteArray request = serialReadRequest(dv.Device, dv.FnCode, dv.Reg1, dv.RegCount);

    CommsError error = sendSerialRequest(m.Port, request);
    QElapsedTimer start;
    start.start();
    const QDeadlineTimer deadline(std::max(0, m.COMRTO));
    QByteArray reply;
    if (error == CommsError::None) error = receiveSerialReply(m.Port, expected, deadline, reply);
    if (error != CommsError::None) {
        // An exception reply is shorter than any value: what came is kept to tell it.
        if (reply.size() == 5 && reply[0] == request[0] &&
            byteAt(reply, 1) == (dv.FnCode | ExceptionFlag) && crcMatches(reply))
            dv.ExceptionCode = byteAt(reply, 2);
        dv.Value = NoValue;
        ctx_.events.processEvents();
        return NoValue;
    }

    int result = NoValue;
    error = checkSerialReply(reply, request);
    if (error == CommsError::WrongUnit && dv.Device == RenumberAddress) error = CommsError::None;
    if (error != CommsError::None) {
        dv.Value = NoValue;
    } else {
        decodeRegisters(QByteArrayView(reply).sliced(3, expected - 5), dv.NumFormat, Path::Serial,
                        dv);
        if (dv.RegCount == 1) result = dv.Value;
    }
    dv.ResponseTime = static_cast<int>(start.elapsed());
    ctx_.events.processEvents();
    return result;
}

int TZLMLoggerCoreForm::SetRegister1(int MeterNumber, int RegisterNumber, int Value) {
    if (Value > MaxWritableValue) {
        const QString text =
            QStringLiteral("Cannot write values above 246 - you are trying to write");
        ctx_.prompts.showMessage(text + QChar(' ') + num(Value));
        WriteErrors(ctx_, text, num(Value), 2);
        return NoValue;
    }
    const QString inDevice = QStringLiteral(" in Device ");
    const QString unknown =
        QStringLiteral("Unknown error writing to Register ") + num(RegisterNumber) + inDevice;
    const QByteArray request = serialWriteRequest(MeterNumber, RegisterNumber, Value);
    if (sendSerialRequest(ctx_.m.Port, request) != CommsError::None) {
        WriteErrors(ctx_, unknown, num(MeterNumber), 2);
        ctx_.prompts.showMessage(unknown + num(MeterNumber));
        return NoValue;
    }
    // Seven bytes decide: the echo of meter, function, register and value (bytes 0-5) and
    // the first CRC byte; the CRC itself is not needed to trust an exact echo. An exception
    // reply is only five bytes long, so it is told by its first five and never waits for
    // bytes that will not come.
    const QDeadlineTimer deadline(std::max(0, ctx_.m.COMRTO));
    QByteArray reply, rest;
    const bool exception =
        receiveSerialReply(ctx_.m.Port, 5, deadline, reply) == CommsError::None &&
        byteAt(reply, 1) == (FnWriteSingle | ExceptionFlag);
    if (!exception && (reply.size() < 5 ||
                       receiveSerialReply(ctx_.m.Port, 2, deadline, rest) != CommsError::None)) {
        ctx_.events.processEvents();
        return NoValue;
    }
    reply += rest;
    if (exception) {
        if (byteAt(reply, 2) == IllegalDataAddress) {
            WriteErrors(ctx_,
                        QStringLiteral("Unable to write to Register ") + num(RegisterNumber) +
                            inDevice,
                        num(MeterNumber) + QStringLiteral("  Read-only?"), 2);
        } else if (RegisterNumber != MeterNumberRegister) {
            WriteErrors(ctx_, unknown, num(MeterNumber), 2);
        }
        return NoValue;
    }
    const bool unitMatches = reply[0] == request[0] || MeterNumber == RenumberAddress;
    const bool echoed = unitMatches && reply.mid(1, 5) == request.mid(1, 5);
    return echoed ? Value : NoValue;
}

// ---- TCP reading and writing ----

QString TZLMLoggerCoreForm::bytesText(QByteArrayView bytes) const {
    QStringList parts;
    for (char b : bytes)
        parts << num(static_cast<quint8>(b));
    return parts.join(QStringLiteral("  "));
}

void TZLMLoggerCoreForm::getValuesIP(std::vector<TDevice_Value>& Devices) {
    if (Devices.empty()) return;
    if (Devices.size() > 1)
        WriteErrors(ctx_, QStringLiteral("error - Device Count = "),
                    num(static_cast<qint64>(Devices.size())), 2);
    TDevice_Value& dv = Devices[0];
    const Model& m = ctx_.m;
    const QString CRLF = m.CRLF;

    dv.ValSingle = NoValueSingle;
    dv.ExceptionCode = 0;
    const bool write = dv.FnCode == FnWriteSingle;
    const int written = dv.Value;
    const QByteArray request =
        tcpRequest(MessageNo, dv.Device, dv.FnCode, dv.Reg1, write ? dv.Value : dv.RegCount);
    dv.MessageNumber = MessageNo;
    const int expected = tcpExpectedLength(dv.FnCode, dv.RegCount);
    MessageNo = MessageNo >= 255 ? 0 : MessageNo + 1; // whatever the outcome

    QElapsedTimer start;
    start.start();
    DisReConnectIP();
    // One read time-out covers the whole reply, so an exchange never takes longer than
    // ConnectTO + RTOLI.
    const QDeadlineTimer deadline(std::max(0, m.RTOLI));
    const QString rtoli = QStringLiteral("  RTOLI = ") + num(m.RTOLI) + QStringLiteral(".  Meter ");
    const QString source = Client->host() + QStringLiteral(" meter ") + num(dv.Device);

    CommsError error = Client->writeAll(request, deadline); // a failed reconnect: not connected
    if (error != CommsError::None) {
        const QString text = QStringLiteral("IO Error writing device values: ") + toString(error);
        writeOnce(source, text, text + rtoli, num(dv.Device), 0);
        ctx_.events.processEvents();
        dv.Value = NoValue;
        return;
    }
    QByteArray header;
    QByteArray body;
    error = Client->readExactly(TcpHeaderSize, deadline, header);
    if (error == CommsError::None) error = Client->readExactly(byteAt(header, 5), deadline, body);
    if (error != CommsError::None) {
        const QString text = QStringLiteral("IO Error reading device values: ") + toString(error);
        if (outages_.first(source, text)) {
            WriteErrors(ctx_, text + rtoli, num(dv.Device), 0);
            WriteErrors(ctx_,
                        QStringLiteral("No Write error - ") + CRLF + QStringLiteral("Sent:  ") +
                            bytesText(request),
                        QStringLiteral(" "), 0);
        }
        ctx_.events.processEvents();
        dv.Value = NoValue;
        return;
    }

    MessageNoReturned = byteAt(header, 1);
    const TcpReplyCheck check = checkTcpReply(header, body, request);
    switch (check.error) {
    case CommsError::None:
        if (takeTcpReply(dv, source, request, body, written)) sourceAnswered(source);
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
        if (outages_.first(source, said)) {
            WriteErrors(ctx_,
                        said + num(dv.Device) + CRLF + QStringLiteral(" on ") + Client->host() +
                            QStringLiteral("  Sent:  ") + bytesText(request) + CRLF +
                            QStringLiteral(" Recd Data2: ") + bytesText(body),
                        QStringLiteral(" "), 0);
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

bool TZLMLoggerCoreForm::takeTcpReply(TDevice_Value& dv, const QString& source,
                                      QByteArrayView request, QByteArrayView body, int written) {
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

void TZLMLoggerCoreForm::writeOnce(const QString& source, const QString& kind,
                                   const QString& MyValue, const QString& Msg, int CountIt) {
    if (outages_.first(source, kind)) WriteErrors(ctx_, MyValue, Msg, CountIt);
}

void TZLMLoggerCoreForm::sourceAnswered(const QString& source) {
    writeHeld(outages_.answered(source), QStringLiteral(" until it answered again"));
}

void TZLMLoggerCoreForm::reportHeldMessages() {
    writeHeld(outages_.closeAll(), QStringLiteral(" so far; still failing"));
}

void TZLMLoggerCoreForm::forgetOutages() {
    outages_.closeAll();
}

void TZLMLoggerCoreForm::writeHeld(const std::vector<OutageMessages::Held>& held,
                                   const QString& until) {
    for (const OutageMessages::Held& h : held) {
        WriteErrors(ctx_, h.source + QStringLiteral(": ") + h.kind.trimmed(),
                    QStringLiteral("repeated ") + num(h.repeats) + QStringLiteral(" more times") +
                        until,
                    0);
    }
}

void TZLMLoggerCoreForm::report64000(const TDevice_Value& dv, QByteArrayView sent,
                                     QByteArrayView body, int expected) {
    const QString CRLF = ctx_.m.CRLF;
    WriteErrors(ctx_,
                CRLF + QStringLiteral("6400 Returned: Meter: ") + num(dv.Device) +
                    QStringLiteral("   Bytes expected: ") + num(expected) +
                    QStringLiteral("   Bytes returned: ") + num(body.size()),
                QStringLiteral(" "), 0);
    WriteErrors(ctx_,
                QStringLiteral("  Sent:  ") + bytesText(sent) + CRLF +
                    QStringLiteral("                         Recd: ") +
                    QStringLiteral("Device:  ") + num(byteAt(body, 0)) + QStringLiteral("  ") +
                    QStringLiteral("Fn Code: ") + num(byteAt(body, 1)) + QStringLiteral("  ") +
                    QStringLiteral("Bytes following: ") + num(byteAt(body, 2)) +
                    QStringLiteral("  ") + QStringLiteral("Hi value: ") + num(byteAt(body, 3)) +
                    QStringLiteral("  ") + QStringLiteral("Lo value: ") + num(byteAt(body, 4)),
                QStringLiteral("  "), 0);
}

void TZLMLoggerCoreForm::reportLength(const QString& source, const TDevice_Value& dv, int expected,
                                      int returned) {
    if (!outages_.first(source, QStringLiteral("Bytes expected ") + num(expected) +
                                    QStringLiteral(" returned ") + num(returned)))
        return;
    WriteErrors(ctx_,
                QStringLiteral("Meter: ") + num(dv.Device) + QStringLiteral("   Bytes expected: ") +
                    num(expected) + QStringLiteral("   Bytes returned: ") + num(returned),
                QStringLiteral(" "), 0);
}

// ---- Other sources ----

float TZLMLoggerCoreForm::getValuesOTH(int I, int J, QString* fileError) {
    const Model& m = ctx_.m;
    if (I < 0 || I >= static_cast<int>(m.Ads.size()) || J < 0 ||
        J >= static_cast<int>(m.Ads[I].Number.size()))
        return NoValueSingle;
    const int wanted = m.Ads[I].Number[J];
    const QString path = m.userFile(QStringLiteral("OtherMeters.txt"));
    const auto lines = TextFile::readLines(path);
    if (!lines) {
        if (fileError)
            *fileError = QStringLiteral("Cannot open file ") + QDir::toNativeSeparators(path);
        return NoValueSingle;
    }
    for (const QString& line : *lines) {
        // meter number TAB any text TAB value in the locale's number format
        const qsizetype tab1 = line.indexOf(QChar('\t'));
        const qsizetype tab2 = tab1 < 0 ? -1 : line.indexOf(QChar('\t'), tab1 + 1);
        bool numberOk = false;
        const int number = tab1 < 0 ? 0 : line.left(tab1).trimmed().toInt(&numberOk);
        double value = 0;
        if (!numberOk || tab2 < 0 || !m.FS.parseDouble(line.mid(tab2 + 1), value)) {
            ctx_.prompts.showMessage(
                QStringLiteral("OtherMeters File error.  Please check the file format"));
            return NoValueSingle;
        }
        if (number == wanted) return static_cast<float>(value);
    }
    return NoValueSingle;
}

int TZLMLoggerCoreForm::CheckForUS(int MyMeterNo) {
    Model& m = ctx_.m;
    Device_Value.resize(1);
    TDevice_Value& dv = Device_Value[0];
    dv.Device = MyMeterNo;
    dv.Reg1 = 3;
    dv.RegCount = 1;
    dv.NumFormat = QStringLiteral("F");
    dv.FnCode = FnReadInput;
    dv.Value = NoValue; // a reply that does not match must not leave another meter's reading
    int value = -1;
    if (m.COMTCP == QLatin1String("COM")) {
        value = getValue(Device_Value);
    } else if (m.COMTCP == QLatin1String("TCP")) {
        getValuesIP(Device_Value);
        value = Device_Value[0].Value;
    }
    // The units are the register's high byte.
    const int units = leadingHexByte(value);
    m.UnitsSelection = units >= 0 && units <= 2 ? units : -1;
    return m.UnitsSelection;
}
