#include "base/ServiceNotifier.h"

#include "base/DaySerial.h"

#include <QStringList>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
// The bytes of a sockaddr_un for the address systemd gives: a path, or with a leading '@'
// a name in the abstract namespace. Empty when there is none or it does not fit.
QByteArray socketAddress(const QByteArray& name) {
    sockaddr_un a{};
    if (name.isEmpty() || size_t(name.size()) >= sizeof(a.sun_path)) return {};
    a.sun_family = AF_UNIX;
    std::memcpy(a.sun_path, name.constData(), size_t(name.size()));
    if (name.startsWith('@')) a.sun_path[0] = '\0';
    const size_t length =
        offsetof(sockaddr_un, sun_path) + size_t(name.size()) + (name.startsWith('@') ? 0 : 1);
    return QByteArray(reinterpret_cast<const char*>(&a), qsizetype(length));
}

// Half the watchdog interval in ms, when the manager watches this process; 0 otherwise.
int watchdogPeriodMs() {
    bool ok = false;
    const qulonglong usec = qEnvironmentVariable("WATCHDOG_USEC").toULongLong(&ok);
    if (!ok || usec == 0) return 0;
    const QString pid = qEnvironmentVariable("WATCHDOG_PID");
    if (!pid.isEmpty() && pid.toLongLong() != qint64(::getpid())) return 0;
    return int(std::clamp<qulonglong>(usec / 2000, 1, 3600000));
}

// The round's time and its meters with an empty column in the log: read, or due to be read
// when the round ran out, and no value.
QByteArray statusText(const RoundRecord& round, const Model& m) {
    QStringList silent;
    for (size_t i = 0; i < round.meters.size() && i < m.AdMeters.size(); ++i) {
        const AdMeter& meter = m.AdMeters[i];
        const Ad& ad = m.Ads[size_t(meter.IJ[0])];
        if (!round.meters[i].value && m.firstParamRow(ad.MPType[meter.IJ[1]]) >= 0)
            silent << meter.MLabel;
    }
    return "STATUS=Last round logged " +
           fromDaySerial(round.at.serial).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")).toUtf8() +
           "; meters with no data: " +
           (silent.isEmpty() ? QByteArray("none") : silent.join(QStringLiteral(", ")).toUtf8());
}
} // namespace

ServiceNotifier::ServiceNotifier() {
    address_ = socketAddress(qgetenv("NOTIFY_SOCKET"));
    const int period = address_.isEmpty() ? 0 : watchdogPeriodMs();
    for (const char* name : {"NOTIFY_SOCKET", "WATCHDOG_USEC", "WATCHDOG_PID"})
        qunsetenv(name);
    if (address_.isEmpty()) return;
    fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd_ < 0 || period == 0) return;
    // On the event loop, not a thread of its own: a loop that hangs lets the manager know.
    connect(&watchdog_, &QTimer::timeout, this, [this] { send("WATCHDOG=1"); });
    watchdog_.start(period);
}

ServiceNotifier::~ServiceNotifier() {
    if (fd_ >= 0) ::close(fd_);
}

void ServiceNotifier::roundLogged(const RoundRecord& round, const Model& m) {
    if (fd_ < 0) return;
    const QByteArray status = statusText(round, m);
    send(ready_ || stopping_ ? status : "READY=1\n" + status);
    ready_ = true;
}

void ServiceNotifier::stopping() {
    if (fd_ < 0 || stopping_) return;
    stopping_ = true;
    send("STOPPING=1");
}

void ServiceNotifier::send(const QByteArray& message) {
    ::sendto(fd_, message.constData(), size_t(message.size()), MSG_NOSIGNAL | MSG_DONTWAIT,
             reinterpret_cast<const sockaddr*>(address_.constData()), socklen_t(address_.size()));
}
