/*
 * Sets up a serial-to-Ethernet adapter over its set-up port in a fixed order: read its greeting,
 * take the firmware version after the word "version", choose and read the keystroke script for
 * that version, build the keystrokes, ask the user, type them, and then wait for the restart.
 * Every check that can fail without touching the adapter runs before the question, so the user is
 * only asked about a set-up that can be typed. Session carries the address for its messages and
 * does the typing over its own connection; readGreeting uses a separate connection, and each
 * connection is closed before the next step.
 */
#include "config/Net485Setup.h"

#include "base/ErrorAccounting.h"
#include "base/Version.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QMetaEnum>
#include <QTcpSocket>

#include <algorithm>

namespace {
const QString Older = QStringLiteral("Net485Config23.txt");
const QString Newer = QStringLiteral("Net485Config33.txt");
// Time-outs and pauses in milliseconds: the 5000 ms restart wait is spent in 50 ms steps, 100 in
// all.
constexpr int WriteTimeoutMs = 2000;
constexpr int KeyPauseMs = 5;
constexpr int RestartMs = 5000;
constexpr int RestartStepMs = 50;

// What the adapter sent, as one printable line for the diagnostics log.
QString printable(const QByteArray& bytes) {
    QString text;
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        // Each byte outside 32..126 becomes a space, so the text keeps the greeting's length and
        // character positions.
        text += b >= 32 && b < 127 ? QChar(b) : QChar(' ');
    }
    return text;
}

// The adapter's greeting: everything it sends until it closes the connection, within the
// link's time and size bounds. False when it could not be reached.
bool readGreeting(const QString& address, const Net485Link& link, QByteArray& got) {
    QTcpSocket s;
    s.connectToHost(address, link.port);
    if (!s.waitForConnected(link.connectTimeoutMs)) return false;
    const QDeadlineTimer deadline(link.greetingTimeoutMs);
    // Reads until greetingMaxBytes are held, the adapter closes, or the deadline passes. Each read
    // asks only for the bytes still allowed, so got never exceeds the limit.
    while (got.size() < link.greetingMaxBytes) {
        got += s.read(link.greetingMaxBytes - got.size());
        if (got.size() >= link.greetingMaxBytes || s.state() != QAbstractSocket::ConnectedState ||
            deadline.hasExpired())
            break;
        s.waitForReadyRead(int(deadline.remainingTime()));
    }
    s.abort();
    // Returns true once connected, even when nothing arrived; the caller then finds no version and
    // treats it as no set-up port.
    return true;
}

QStringList readScript(const QString& path, bool& readable) {
    QFile file(path);
    readable = file.open(QIODevice::ReadOnly | QIODevice::Text);
    QStringList lines;
    if (!readable) return lines;
    // Decoded as Latin-1, one character per byte; Text mode turns CR LF line ends into LF before
    // the split.
    const QString text = QString::fromLatin1(file.readAll());
    lines = text.split(QChar('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast(); // the final line end
    return lines;
}

class Session {
public:
    Session(AppContext& ctx, const QString& address) : ctx_(ctx), address_(address) {}

    // Shown to the user and written to the diagnostics log.
    void tell(const QString& text) {
        ctx_.prompts.showMessage(text);
        ctx_.appendDiagnostics({text});
    }
    // Typing failed: the socket's error in words a user can act on.
    void typingFailed(QAbstractSocket::SocketError error) {
        if (error == QAbstractSocket::SocketTimeoutError) {
            tell(QStringLiteral("Connection to ") + address_ +
                 QStringLiteral(" timed out - Please check connections.") +
                 QStringLiteral("  Is it connected to other software?") +
                 QStringLiteral("  Also check Adapter Timeout"));
            return;
        }
        // valueToKey gives the enumerator's name for the error, or null for a value it does not
        // know, which is then shown as "?".
        const char* kind = QMetaEnum::fromType<QAbstractSocket::SocketError>().valueToKey(error);
        tell(QStringLiteral("I/O failure - Class = ") + QString::fromLatin1(kind ? kind : "?") +
             QStringLiteral(" Please check connections to ") + address_);
    }
    // Sends the keys one at a time, as a person at the adapter's menu would.
    bool type(const QByteArray& keys, const Net485Link& link) {
        QTcpSocket s;
        s.connectToHost(address_, link.port);
        if (!s.waitForConnected(link.connectTimeoutMs)) {
            typingFailed(s.error());
            return false;
        }
        for (char key : keys) {
            // Each key must be fully written within WriteTimeoutMs before the next is sent. The
            // first failure reports the socket error and stops, leaving the remaining keys unsent.
            if (s.write(&key, 1) != 1 || !s.waitForBytesWritten(WriteTimeoutMs)) {
                typingFailed(s.error());
                return false;
            }
            s.readAll(); // the adapter's menus are not needed
            ctx_.clock.sleepMs(KeyPauseMs);
        }
        s.disconnectFromHost();
        // Waits for the close only when it has not already happened at once.
        if (s.state() != QAbstractSocket::UnconnectedState) s.waitForDisconnected(WriteTimeoutMs);
        return true;
    }

private:
    AppContext& ctx_;
    QString address_;
};
} // namespace

std::optional<QString> Net485::scriptFor(const QString& version) {
    // Firmware versions are written with a full stop whatever this computer's locale.
    const bool plain = version.size() == 3 && version.count(QChar('.')) <= 1 &&
                       std::all_of(version.begin(), version.end(), [](QChar c) {
                           return c == QChar('.') || (c >= QChar('0') && c <= QChar('9'));
                       });
    bool ok = false;
    const double number = version.toDouble(&ok);
    if (!plain || !ok) return std::nullopt;
    return number > 2.5 ? Newer : Older;
}

namespace {
// Where the script types the factory port "502" as a field of its own: the index of its
// first digit line, or -1.
qsizetype factoryPortLine(const QStringList& lines) {
    const QStringList field{QStringLiteral("5"), QStringLiteral("0"), QStringLiteral("2")};
    // Starting at 3 keeps lines[n - 1] at or after the first script line, and n + 3 < size keeps
    // lines[n + 3] in range. Traced: header, header, "cr", "5", "0", "2", "cr" gives 3. Only the
    // first such field is found.
    for (qsizetype n = 3; n + 3 < lines.size(); ++n) {
        if (lines.mid(n, 3) == field && lines[n - 1].startsWith(QLatin1String("cr")) &&
            lines[n + 3].startsWith(QLatin1String("cr")))
            return n;
    }
    return -1;
}
} // namespace

Net485::Keystrokes Net485::keystrokes(const QStringList& lines, const QString& parity, int stopBits,
                                      int tcpPort) {
    Keystrokes k;
    // Only these values ever reach the adapter's menu.
    if (!QStringList{"None", "Odd", "Even"}.contains(parity)) {
        k.error = QStringLiteral("the parity \"%1\" is not None, Odd or Even").arg(parity);
        return k;
    }
    if (stopBits != 1 && stopBits != 2) {
        k.error = QStringLiteral("the stop bits (%1) are not 1 or 2").arg(stopBits);
        return k;
    }
    // After the checks above, the letter is N, O or E, and it is typed wherever the script has a
    // NOE line.
    const QChar letter = parity[0];
    const qsizetype portAt = factoryPortLine(lines);
    for (qsizetype n = 2; n < lines.size(); ++n) {
        const QString& line = lines[n];
        if (n == portAt) {
            const QString port = QString::number(tcpPort);
            k.keys += port.toLatin1();
            k.record += port;
            // Skips the "0" and "2" lines; with the loop's own step, the next line read is the
            // Enter after the field. Port 4001 types the keys 4, 0, 0, 1.
            n += 2;
            continue;
        }
        if (line.isEmpty()) {
            k.error = QStringLiteral("line %1 of the script is empty").arg(n + 1);
            return k;
        }
        if (line.startsWith(QLatin1String("cr"))) {
            k.keys += '\r';
            k.record += QStringLiteral(" : ");
        } else if (line.startsWith(QLatin1String("NOE"))) {
            k.keys += letter.toLatin1();
            k.record += letter;
        } else if (line.startsWith(QLatin1String("Stop"))) {
            k.keys += char('0' + stopBits);
            k.record += QString::number(stopBits);
        } else {
            // Any other line types only its first character; the rest of the line is ignored.
            k.keys += line[0].toLatin1();
            k.record += line[0];
        }
    }
    return k;
}

Net485Outcome DoTelnet(AppContext& ctx, const QString& address, const QString& parity,
                       const std::function<void(const QString&)>& showStatus,
                       const Net485Link& link) {
    auto status = [&](const QString& text) {
        if (showStatus) showStatus(text);
    };
    Session session(ctx, address);
    QByteArray greeting;
    const bool reached = readGreeting(address, link, greeting);
    ctx.clock.sleepMs(50);
    const QString response = printable(greeting);
    ctx.appendDiagnostics({QStringLiteral("Telnet response:       ") + response});
    const qsizetype at = response.indexOf(QLatin1String("version"));
    if (!reached || at < 0) {
        WriteErrors(ctx, QStringLiteral("Unable to establish Telnet connection to; "), address,
                    ErrorLevel::Logged);
        return Net485Outcome::NoSetUpPort;
    }
    // The version is the three characters starting two past the end of the word "version", which
    // is seven letters long.
    const QString version = response.mid(at + 9, 3);
    ctx.appendDiagnostics({QStringLiteral("Extracted Version:     ") + version});
    const std::optional<QString> name = Net485::scriptFor(version);
    if (!name) {
        session.tell(QStringLiteral("NET485 at ") + address +
                     QStringLiteral(" was not set up: its firmware version \"") + version +
                     QStringLiteral("\" is not a number"));
        return Net485Outcome::Failed;
    }
    const QString path = ctx.m.MainDirectory + *name;
    if (!QFile::exists(path)) {
        session.tell(QStringLiteral("Cannot find :") + *name);
        return Net485Outcome::Failed;
    }
    ctx.appendDiagnostics({QStringLiteral("Telnet Config File:     ") + *name});
    bool readable = false;
    const QStringList lines = readScript(path, readable);
    // A file with fewer than the two header lines is reported as a format error.
    if (!readable || lines.size() < 2) {
        session.tell(*name + QStringLiteral(" format error"));
        return Net485Outcome::Failed;
    }
    // The port typed into the adapter is the one the program polls this address on, so after
    // set-up the two agree.
    const int tcpPort = ctx.site.tcpPortFor(address);
    const Net485::Keystrokes k = Net485::keystrokes(lines, parity, ctx.m.TempStopBits, tcpPort);
    if (!k.error.isEmpty()) {
        session.tell(QStringLiteral("NET485 at ") + address + QStringLiteral(" was not set up (") +
                     *name + QStringLiteral("): ") + k.error);
        return Net485Outcome::Failed;
    }
    // The adapter's settings are changed only with its user's consent.
    const QString settings = QStringLiteral("Modbus/TCP port %1, parity %2, %3 stop bit(s)")
                                 .arg(tcpPort)
                                 .arg(parity)
                                 .arg(ctx.m.TempStopBits);
    const Model& m = ctx.m;
    // With no user to answer, as during logging or an unattended start, nothing is typed and the
    // decision is only logged.
    if (m.UnattendedStart || m.Logging || m.InLoggingLoop || m.ToolBusy) {
        ctx.appendDiagnostics({QStringLiteral("NET485 at ") + address +
                               QStringLiteral(" left as it is: nobody to ask about ") + settings});
        return Net485Outcome::Declined;
    }
    if (!ctx.prompts.askYesNo(QStringLiteral("Set up the NET485 adapter at ") + address +
                              QStringLiteral(" for ") + settings + QStringLiteral("?") + m.CRLF +
                              QStringLiteral("It restarts afterwards.  Answer No to leave it "
                                             "as it is."))) {
        ctx.appendDiagnostics(
            {QStringLiteral("NET485 at ") + address + QStringLiteral(" left as it is")});
        return Net485Outcome::Declined;
    }
    // On a typing failure the status line is hidden, and the user has already been told through
    // typingFailed; the adapter may have received some of the keys.
    if (!session.type(k.keys, link)) {
        status(QString());
        return Net485Outcome::Failed;
    }
    // The diagnostics record uses k.record, where each Enter shows as " : ", and ends with an
    // empty line.
    ctx.appendDiagnostics({QStringLiteral("Updated:       ") + ctx.timestamp(),
                           QStringLiteral("IPAddress:     ") + address,
                           QStringLiteral("S/W Version:   ") + VersionText(),
                           QStringLiteral("NET485 Config: ") + k.record,
                           QStringLiteral("NET485 S/W Version: ") + version, QString()});
    ctx.prompts.showMessage(
        QStringLiteral("NET485 at ") + address +
        QStringLiteral(" reconfigured - Click OK then wait 5 seconds for device to reboot..."));
    status(QStringLiteral("Rebooting ") + address);
    // The windows repaint while the adapter restarts, so the user does not take the wait for
    // a hang; a click meanwhile would start a second set-up inside this one. A program that
    // is being terminated does not wait for the adapter.
    for (int waited = 0; waited < RestartMs && !ctx.m.Terminating; waited += RestartStepMs) {
        ctx.clock.sleepMs(RestartStepMs);
        ctx.events.processEventsWithoutInput();
    }
    status(QString());
    return Net485Outcome::SetUp;
}
