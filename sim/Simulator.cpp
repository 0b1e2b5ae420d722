/*
 * Builds the simulated network from the options and opens one pty per serial adapter. Each network
 * adapter gets a Modbus/TCP listener and, unless the set-up port is -1, a set-up port. The
 * optional SMS gateway and control socket come after those. Each opened endpoint adds a line to
 * endpoints_. Every --fault entry is run through command(), the same path the control socket's
 * lines take, so start-up faults and runtime faults are checked alike. command() splits a line
 * into words and dispatches on the first one, answering with a single "ok" or "error" line.
 */
#include "sim/Simulator.h"

#include "base/TextFile.h"
#include "sim/NetworkLoader.h"

#include <QLocalSocket>
#include <QTimer>

namespace {
// An empty text gives a bare "ok", so "asked" on an adapter nobody asked answers just "ok".
QString ok(const QString& text = QString()) {
    return text.isEmpty() ? QStringLiteral("ok") : QStringLiteral("ok ") + text;
}
QString fail(const QString& text) {
    return QStringLiteral("error ") + text;
}

// Base 0 follows the C prefix convention, so "0x10" reads as 16 and a leading 0 means octal.
bool toInt(const QString& text, int& v) {
    bool good = false;
    v = text.toInt(&good, 0); // decimal, or 0x… for register values
    return good;
}
} // namespace

// options_ is declared before network_, so it already holds the moved options when network_ reads
// them; reading the parameter instead would see a moved-from value.
Simulator::Simulator(SimOptions options)
    : options_(std::move(options)), network_(options_.seed, options_.stepMs, options_.startStep) {
    connect(&control_, &QLocalServer::newConnection, this, &Simulator::acceptControl);
}

Simulator::~Simulator() = default;

bool Simulator::start(QString* error) {
    // The network must be loaded first, because the fault commands below look up its meters.
    if (!loadNetwork(network_, options_, error)) return false;
    for (const QString& entry : options_.faults) {
        // "COM3:5:delay:200" becomes "fault COM3 5 delay 200".
        const QString answer =
            command(QStringLiteral("fault ") + entry.split(QChar(':')).join(QChar(' ')));
        if (!answer.startsWith(QLatin1String("ok"))) {
            *error = QStringLiteral("--fault ") + entry + QStringLiteral(": ") + answer;
            return false;
        }
    }
    // With port 0, the first adapter gets a free port and every later adapter listens on that same
    // port at its own address; the set-up port below works the same way.
    int tcpPort = options_.tcpPort;
    int telnetPort = options_.telnetPort;
    for (const auto& adapter : network_.adapters()) {
        if (adapter->serial) {
            // mid(3) drops "COM", so COM3 with prefix P is linked at P3.
            const QString link =
                options_.ptyLink.isEmpty() ? QString() : options_.ptyLink + adapter->name.mid(3);
            auto pty = std::make_unique<PtyPort>(network_, adapter->name, link);
            if (!pty->open(error)) return false;
            // trimmed drops the trailing space that an empty link leaves.
            endpoints_ << QStringLiteral("pty %1 %2 %3")
                              .arg(adapter->name, pty->slavePath(), link)
                              .trimmed();
            ptys_.push_back(std::move(pty));
            continue;
        }
        auto tcp = std::make_unique<TcpAdapter>(network_, adapter->name, options_.oneRequestAtATime,
                                                adapter->rtuFrames);
        // Any failure ends start at once; endpoints opened before it stay open in their vectors.
        if (!tcp->listen(static_cast<quint16>(tcpPort), error)) return false;
        tcpPort = tcp->port(); // every adapter on the port the first one got
        endpoints_ << QStringLiteral("tcp %1 %2").arg(adapter->name).arg(tcp->port());
        tcp_.push_back(std::move(tcp));
        if (telnetPort < 0) continue;
        auto telnet = std::make_unique<TelnetStandIn>(
            adapter->name, options_.telnetVersion, options_.telnetIdleMs,
            [this](const QString& address, const QByteArray& keys) {
                const QString text = TelnetStandIn::keysText(keys);
                if (!options_.telnetLog.isEmpty())
                    TextFile::appendLine(options_.telnetLog, address + QChar('\t') + text);
                emit report(QStringLiteral("telnet-session %1 %2").arg(address, text));
            });
        if (!telnet->listen(static_cast<quint16>(telnetPort), error)) return false;
        telnetPort = telnet->port();
        endpoints_ << QStringLiteral("telnet %1 %2").arg(adapter->name).arg(telnet->port());
        telnet_.push_back(std::move(telnet));
    }
    // smsPort defaults to -1, so the gateway runs only when --sms-port is given.
    if (options_.smsPort >= 0) {
        sms_ = std::make_unique<SmsGateway>(options_.smsLog);
        if (!sms_->listen(options_.smsAddress, static_cast<quint16>(options_.smsPort), error))
            return false;
        endpoints_ << QStringLiteral("sms %1 %2").arg(options_.smsAddress).arg(sms_->port());
    }
    if (!options_.control.isEmpty()) {
        // Clears a socket left at the path, which would otherwise make listen fail.
        QLocalServer::removeServer(options_.control);
        if (!control_.listen(options_.control)) {
            *error = QStringLiteral("cannot listen on ") + options_.control + QStringLiteral(": ") +
                     control_.errorString();
            return false;
        }
        endpoints_ << QStringLiteral("control ") + options_.control;
    }
    return true;
}

// Returns null, with the error set, when the adapter is unknown, the number is not an integer, or
// the adapter has no such meter; the error is left untouched on success.
SimMeter* Simulator::meter(const QString& adapter, const QString& number, QString* error) {
    SimAdapter* a = network_.adapter(adapter);
    int n = 0;
    SimMeter* m = a && toInt(number, n) ? a->meter(n) : nullptr;
    if (!m) *error = fail(QStringLiteral("no meter %1 on %2").arg(number, adapter));
    return m;
}

// args still holds the verb, so 4 or 5 words are accepted. delay needs its ARG; for other kinds a
// missing ARG is passed as 0. The meter's previous fault is replaced entirely.
QString Simulator::fault(const QStringList& args) {
    if (args.size() < 4 || args.size() > 5)
        return fail(QStringLiteral("usage: fault ADAPTER METER KIND [ARG]"));
    QString error;
    SimMeter* m = meter(args[1], args[2], &error);
    if (!m) return error;
    const auto kind = faultKindFromName(args[3]);
    int arg = 0;
    if (!kind || (args.size() == 5 && !toInt(args[4], arg)) ||
        (*kind == FaultKind::Delay && args.size() != 5))
        return fail(QStringLiteral("bad fault: ") + args.mid(3).join(QChar(' ')));
    m->fault = Fault{*kind, arg};
    return ok();
}

// A repeated gone or back answers ok without touching any endpoint.
QString Simulator::goneOrBack(const QString& name, bool gone) {
    SimAdapter* adapter = network_.adapter(name);
    if (!adapter) return fail(QStringLiteral("no adapter ") + name);
    if (adapter->gone == gone) return ok();
    adapter->gone = gone;
    QString error;
    for (const auto& pty : ptys_) {
        if (pty->adapter() != name) continue;
        // On back, the pty line is reported again with the slave path of the reopened pty.
        if (gone)
            pty->close();
        else if (!pty->open(&error))
            return fail(error);
        else
            emit report(QStringLiteral("pty %1 %2 %3")
                            .arg(name, pty->slavePath(), pty->linkPath())
                            .trimmed());
    }
    for (const auto& tcp : tcp_) {
        if (tcp->address() != name) continue;
        // A returning TCP adapter listens again on the port it had before.
        if (gone)
            tcp->close();
        else if (!tcp->listen(tcp->port(), &error))
            return fail(error);
    }
    return ok();
}

QString Simulator::command(const QString& line) {
    // Each verb checks its own word count; a known verb with the wrong count falls through to
    // "unknown command".
    const QStringList args = line.split(QChar(' '), Qt::SkipEmptyParts);
    if (args.isEmpty()) return fail(QStringLiteral("empty command"));
    const QString& verb = args[0];
    QString error;
    int a = 0;
    int b = 0;
    int c = 0;
    if (verb == QLatin1String("fault")) return fault(args);
    if ((verb == QLatin1String("gone") || verb == QLatin1String("back")) && args.size() == 2)
        return goneOrBack(args[1], verb == QLatin1String("gone"));
    if (verb == QLatin1String("button") && args.size() == 4) {
        SimMeter* m = meter(args[1], args[2], &error);
        if (!m) return error;
        m->buttonHeld = args[3] == QLatin1String("on");
        return ok();
    }
    if (verb == QLatin1String("set") && args.size() == 6) {
        SimMeter* m = meter(args[1], args[2], &error);
        if (!m) return error;
        if (!toInt(args[3], a) || !toInt(args[4], b) || !toInt(args[5], c))
            return fail(QStringLiteral("bad number"));
        m->setRegister(a, b, static_cast<quint16>(c));
        return ok();
    }
    if (verb == QLatin1String("flap") && (args.size() == 5 || args.size() == 6)) {
        SimMeter* m = meter(args[1], args[2], &error);
        if (!m) return error;
        // -1 stands for a missing N and is passed to flapFlow as such.
        c = -1;
        if (!toInt(args[3], a) || !toInt(args[4], b) || (args.size() == 6 && !toInt(args[5], c)))
            return fail(QStringLiteral("bad number"));
        m->flapFlow(a, b, c);
        return ok();
    }
    if (verb == QLatin1String("get") && args.size() == 5) {
        SimMeter* m = meter(args[1], args[2], &error);
        if (!m) return error;
        if (!toInt(args[3], a) || !toInt(args[4], b)) return fail(QStringLiteral("bad number"));
        // Read at the network's current step, the same step a request would see.
        const auto v = m->readRegister(a, b, network_.step());
        return v ? ok(QString::number(*v)) : fail(QStringLiteral("no such register"));
    }
    if (verb == QLatin1String("count") && args.size() == 3) {
        SimMeter* m = meter(args[1], args[2], &error);
        if (!m) return error;
        return ok(QStringLiteral("%1 %2").arg(m->requests).arg(m->replies));
    }
    if (verb == QLatin1String("close-after-reply") && args.size() == 3 &&
        (args[2] == QLatin1String("on") || args[2] == QLatin1String("off"))) {
        SimAdapter* ad = network_.adapter(args[1]);
        if (!ad) return fail(QStringLiteral("no adapter ") + args[1]);
        ad->closeAfterReply = args[2] == QLatin1String("on");
        return ok();
    }
    if ((verb == QLatin1String("asked") || verb == QLatin1String("connections")) &&
        args.size() == 2) {
        const SimAdapter* ad = network_.adapter(args[1]);
        if (!ad) return fail(QStringLiteral("no adapter ") + args[1]);
        if (verb == QLatin1String("connections")) return ok(QString::number(ad->connections));
        QStringList numbers;
        for (int n : ad->asked)
            numbers << QString::number(n);
        return ok(numbers.join(QChar(' ')));
    }
    if (verb == QLatin1String("step") && args.size() <= 2) {
        if (args.size() == 1) return ok(QString::number(network_.step()));
        if (!toInt(args[1], a)) return fail(QStringLiteral("bad number"));
        network_.freezeAt(a);
        return ok();
    }
    // Checked before any sms- verb touches sms_, which is null without a gateway.
    if (verb.startsWith(QLatin1String("sms-")) && !sms_)
        return fail(QStringLiteral("no SMS gateway"));
    if (verb == QLatin1String("sms-reply")) {
        // Takes the raw remainder of the line, so the text keeps its inner spaces; with no text
        // the override is empty.
        sms_->replyOverride = line.section(QChar(' '), 1, -1, QString::SectionSkipEmpty);
        return ok();
    }
    if (verb == QLatin1String("sms-status") && args.size() == 2 && toInt(args[1], a)) {
        sms_->status = a;
        return ok();
    }
    if (verb == QLatin1String("sms-silent") && args.size() == 2 &&
        (args[1] == QLatin1String("on") || args[1] == QLatin1String("off"))) {
        sms_->silent = args[1] == QLatin1String("on");
        return ok();
    }
    if (verb == QLatin1String("sms-last") && args.size() == 1)
        return ok(QString::fromLatin1(sms_->lastBody));
    if (verb == QLatin1String("telnet") && args.size() == 2) {
        for (const auto& t : telnet_) {
            if (t->address() == args[1]) return ok(TelnetStandIn::keysText(t->lastKeys()));
        }
        return fail(QStringLiteral("no set-up port on ") + args[1]);
    }
    if (verb == QLatin1String("quit") && args.size() == 1) {
        // Deferred to the event loop so that "ok" is written back before anything reacts to the
        // quit.
        QTimer::singleShot(0, this, &Simulator::quitRequested);
        return ok();
    }
    return fail(QStringLiteral("unknown command: ") + line);
}

void Simulator::acceptControl() {
    // Drains every pending connection, since one newConnection signal can stand for several.
    while (QLocalSocket* socket = control_.nextPendingConnection()) {
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // One read can carry several commands, each answered in order; a partial line waits
            // for the next readyRead.
            while (socket->canReadLine()) {
                const QString line = QString::fromUtf8(socket->readLine()).trimmed();
                socket->write((command(line) + QChar('\n')).toUtf8());
            }
        });
        // The socket is freed once its client disconnects.
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    }
}
