/*
 * Turns exchange reports into user messages and diagnostic log lines. Serial links speak only of
 * openings and register writes. Network links speak of every exchange that failed, under a source
 * per host and meter, through CommsReports' once and first, and call answered on a good reply. A
 * value too large is handled the same way on both, before anything else.
 */
#include "comms/LinkReports.h"

#include "base/ErrorAccounting.h"
#include "comms/ModbusFrame.h"

using namespace ModbusFrame;

namespace {
QString num(qint64 n) {
    return QString::number(n);
}

// Each byte is written as an unsigned decimal, two spaces apart: bytes 0x01 0x03 give "1  3".
QString bytesText(QByteArrayView bytes) {
    QStringList parts;
    for (char b : bytes)
        parts << num(static_cast<quint8>(b));
    return parts.join(QStringLiteral("  "));
}

// A value a register cannot hold is refused before anything is sent, on any line.
bool refusedTooLarge(CommsReports& reports, const ExchangeReport& r) {
    // Refused to the user with the value tried, and also told as a counted report; the caller then
    // says nothing more.
    if (r.result.error != CommsError::ValueTooLarge) return false;
    const QString text = QStringLiteral("Cannot write values above 246 - you are trying to write");
    reports.refuse(text + QChar(' ') + num(r.request.count));
    reports.tell(text, num(r.request.count), ErrorLevel::Counted);
    return true;
}
} // namespace

void SerialReports::opened(bool ok) {
    // An unplugged USB adapter fails at every meter of every round: it is told (and
    // counted) once per outage, and opened again each time.
    const QString source = address_.text();
    const Channel::OpenFault& fault = channel_.fault();
    // A failed open with no fault kind is not reported; a good one is reported as answered under
    // the port's address text.
    if (ok)
        reports_.answered(source);
    else if (!fault.kind.isEmpty())
        reports_.once(source, fault.kind, fault.text, fault.detail, ErrorLevel::Counted);
}

void SerialReports::exchanged(const ExchangeReport& r) {
    // Only writes are reported here; reads and refused values stop at this line.
    if (!r.request.isWrite() || refusedTooLarge(reports_, r)) return;
    const QString inDevice = QStringLiteral(" in Device ");
    const int meter = r.request.meter;
    const int reg = r.request.reg;
    const QString unknown =
        QStringLiteral("Unknown error writing to Register ") + num(reg) + inDevice;
    // WriteFailed is both told as counted and refused to the user.
    if (r.result.error == CommsError::WriteFailed) {
        reports_.tell(unknown, num(meter), ErrorLevel::Counted);
        reports_.refuse(unknown + num(meter));
    } else if (r.result.error == CommsError::Exception) {
        if (r.result.exceptionCode == 2) { // illegal data address
            reports_.tell(QStringLiteral("Unable to write to Register ") + num(reg) + inDevice,
                          num(meter) + QStringLiteral("  Read-only?"), ErrorLevel::Counted);
        } else if (reg != MeterNumberRegister) {
            reports_.tell(unknown, num(meter), ErrorLevel::Counted);
        }
    }
}

void NetworkReports::opened(bool ok) {
    // A failed connection goes to lostConnection with the addresses tried for the site.
    if (ok)
        reports_.answered(address_.host);
    else
        reports_.lostConnection(address_.host, address_.tried(ctx_.site));
}

void NetworkReports::exchanged(const ExchangeReport& r) {
    if (refusedTooLarge(reports_, r)) return;
    const QString CRLF = ctx_.m.CRLF;
    const int meter = r.request.meter;
    const QString rtoli =
        QStringLiteral("  RTOLI = ") + num(replyMs_) + QStringLiteral(".  Meter ");
    // The source joins host and meter, so each meter behind one adapter has its own outage.
    const QString source = address_.host + QStringLiteral(" meter ") + num(meter);
    const CommsError error = r.result.error;
    if (!r.wrote) {
        // No connection to send on is told as such, whatever the opening found.
        const CommsError told = error == CommsError::WriteFailed ? error : CommsError::NotConnected;
        const QString text = QStringLiteral("IO Error writing device values: ") + toString(told);
        reports_.once(source, text, text + rtoli, num(meter), ErrorLevel::Logged);
        return;
    }
    // Sent but no whole reply came: two log lines, the error with the reply time-out and then the
    // bytes sent, written only when first lets this source and text through.
    if (!r.whole) {
        const QString text = QStringLiteral("IO Error reading device values: ") + toString(error);
        if (reports_.first(source, text)) {
            WriteErrors(ctx_, text + rtoli, num(meter), ErrorLevel::Logged);
            WriteErrors(ctx_,
                        QStringLiteral("No Write error - ") + CRLF + QStringLiteral("Sent:  ") +
                            bytesText(r.sent),
                        QStringLiteral(" "), ErrorLevel::Logged);
        }
        return;
    }
    const int expected = tcpExpectedLength(r.request.function, r.request.count);
    // returned counts the body, meter number and PDU, without the header.
    const int returned = int(r.body.size());
    switch (error) {
    case CommsError::None:
        reports_.answered(source);
        // A good read whose 5-byte body holds 64000 in bytes 3 and 4, high first (250 and 0, as
        // 250 × 256), is logged in full.
        if (!r.request.isWrite() && returned == 5 &&
            byteAt(r.body, 3) * 256 + byteAt(r.body, 4) == 64000)
            report64000(r);
        break;
    case CommsError::Exception: {
        // A meter that answers with an exception is there: only a gateway's word that it
        // did not answer is "No response".
        const QString said = meterAnswered(r.result.exceptionCode)
                                 ? QStringLiteral("Exception reply from Meter ")
                                 : QStringLiteral("No response from Meter ");
        // Logged once per source and wording, with the bytes sent and the body received.
        if (reports_.first(source, said)) {
            WriteErrors(ctx_,
                        said + num(meter) + CRLF + QStringLiteral(" on ") + address_.host +
                            QStringLiteral("  Sent:  ") + bytesText(r.sent) + CRLF +
                            QStringLiteral(" Recd Data2: ") + bytesText(r.body),
                        QStringLiteral(" "), ErrorLevel::Logged);
        }
        // An exception reply also logs the expected and returned lengths.
        reportLength(source, meter, expected, returned);
        break;
    }
    case CommsError::WrongLength:
        reportLength(source, meter, expected, returned);
        break;
    default: // another meter's or another request's reply, or a write not echoed
        break;
    }
}

// The caller has checked for a 5-byte body, so byteAt reads indices 0 to 4; the second line lists
// them field by field.
void NetworkReports::report64000(const ExchangeReport& r) {
    const QString CRLF = ctx_.m.CRLF;
    const QByteArrayView body = r.body;
    WriteErrors(ctx_,
                CRLF + QStringLiteral("6400 Returned: Meter: ") + num(r.request.meter) +
                    QStringLiteral("   Bytes expected: 5   Bytes returned: ") + num(body.size()),
                QStringLiteral(" "), ErrorLevel::Logged);
    WriteErrors(ctx_,
                QStringLiteral("  Sent:  ") + bytesText(r.sent) + CRLF +
                    QStringLiteral("                         Recd: ") +
                    QStringLiteral("Device:  ") + num(byteAt(body, 0)) + QStringLiteral("  ") +
                    QStringLiteral("Fn Code: ") + num(byteAt(body, 1)) + QStringLiteral("  ") +
                    QStringLiteral("Bytes following: ") + num(byteAt(body, 2)) +
                    QStringLiteral("  ") + QStringLiteral("Hi value: ") + num(byteAt(body, 3)) +
                    QStringLiteral("  ") + QStringLiteral("Lo value: ") + num(byteAt(body, 4)),
                QStringLiteral("  "), ErrorLevel::Logged);
}

void NetworkReports::reportLength(const QString& source, int meter, int expected, int returned) {
    // The gate text holds both lengths, so each distinct pair of expected and returned lengths
    // passes first as its own text.
    if (!reports_.first(source, QStringLiteral("Bytes expected ") + num(expected) +
                                    QStringLiteral(" returned ") + num(returned)))
        return;
    WriteErrors(ctx_,
                QStringLiteral("Meter: ") + num(meter) + QStringLiteral("   Bytes expected: ") +
                    num(expected) + QStringLiteral("   Bytes returned: ") + num(returned),
                QStringLiteral(" "), ErrorLevel::Logged);
}
