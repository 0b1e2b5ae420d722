/*
 * SocatPair runs socat to link two ptys at a() and b() and waits for its start notice; RawLine
 * opens one end in raw, non-blocking mode and reads with poll under a deadline, as ScriptedMeter
 * uses it.
 */
#include "sim/support/SocatPair.h"

#include <QDeadlineTimer>
#include <QFile>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

SocatPair::SocatPair() {
    // Reading standard error lets waitForReadyRead wake for socat's log, which the two -d flags
    // turn on.
    socat_.setReadChannel(QProcess::StandardError);
    socat_.start("socat", {"-d", "-d", "pty,raw,echo=0,link=" + a(), "pty,raw,echo=0,link=" + b()});
    if (!socat_.waitForStarted(10000)) return;
    // socat reports on standard error once both ends exist and bytes flow.
    QByteArray err;
    const QDeadlineTimer deadline(10000);
    while (!err.contains("starting data transfer loop") && !deadline.hasExpired() &&
           socat_.state() == QProcess::Running) {
        socat_.waitForReadyRead(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())));
        err += socat_.readAllStandardError();
    }
    // Also false when socat exited or 10 s passed first.
    ready_ = err.contains("starting data transfer loop");
}

SocatPair::~SocatPair() {
    stop();
}

void SocatPair::stop() {
    if (socat_.state() == QProcess::NotRunning) return;
    socat_.terminate();
    if (!socat_.waitForFinished(10000)) socat_.kill();
    socat_.waitForFinished(10000);
}

RawLine::RawLine(const QString& path) {
    // O_NOCTTY keeps the pty from becoming the test's controlling terminal; O_NONBLOCK lets a read
    // after poll return at once.
    fd_ = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) return;
    termios tio{};
    ::tcgetattr(fd_, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(fd_, TCSANOW, &tio);
}

RawLine::~RawLine() {
    if (fd_ >= 0) ::close(fd_);
}

void RawLine::write(const QByteArray& bytes) {
    [[maybe_unused]] const ssize_t n =
        ::write(fd_, bytes.constData(), static_cast<size_t>(bytes.size()));
}

QByteArray RawLine::read(int count, int timeoutMs) {
    QByteArray got;
    const QDeadlineTimer deadline(timeoutMs);
    while (got.size() < count) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(std::max<qint64>(0, deadline.remainingTime()))) <= 0)
            break;
        char buf[256];
        const ssize_t n =
            ::read(fd_, buf, std::min<size_t>(sizeof buf, static_cast<size_t>(count - got.size())));
        if (n <= 0) {
            // A failed read is retried until the deadline or a hang-up.
            if (deadline.hasExpired() || (p.revents & POLLHUP)) break;
            continue;
        }
        got.append(buf, n);
    }
    return got;
}
