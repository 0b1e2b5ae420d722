/*
 * Exposes one simulated serial adapter as a pseudo-terminal. open creates the master, holds the
 * slave open in raw mode, optionally links a fixed path to it, and watches the master for input.
 * readable cuts the incoming bytes into requests through RtuLine, and answer asks SimNetwork and
 * sends the reply at once or after the meter's delay. generation_ ties each delayed reply to one
 * open, so close cancels them; it also drops a half-read request and removes the link.
 */
#include "sim/PtyPort.h"

#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

namespace {
// Bytes more than this apart belong to different frames: a request arrives in one burst.
constexpr int FrameGapMs = 20;
} // namespace

PtyPort::PtyPort(SimNetwork& network, QString adapter, QString linkPath)
    : network_(network), adapter_(std::move(adapter)), link_(std::move(linkPath)) {}

PtyPort::~PtyPort() {
    close();
}

bool PtyPort::open(QString* error) {
    // Each failure appends the errno text and closes whatever this open has created so far.
    auto fail = [this, error](const QString& what) {
        *error = what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
        close();
        return false;
    };
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
        return fail(QStringLiteral("cannot create a pty for ") + adapter_);
    slavePath_ = QString::fromLocal8Bit(::ptsname(master_));
    slaveHold_ = ::open(QFile::encodeName(slavePath_).constData(),
                        O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (slaveHold_ < 0) return fail(QStringLiteral("cannot open ") + slavePath_);
    // cfmakeraw turns off echo and line processing, so bytes pass between the program and the
    // master unaltered.
    termios tio{};
    ::tcgetattr(slaveHold_, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(slaveHold_, TCSANOW, &tio);
    if (!link_.isEmpty()) {
        const QFileInfo existing(link_);
        if (existing.exists() && !existing.isSymLink()) {
            // errno is set so the message ends with the text for an existing file.
            errno = EEXIST;
            return fail(QStringLiteral("will not replace ") + link_);
        }
        QFile::remove(link_);
        if (!QFile::link(slavePath_, link_)) return fail(QStringLiteral("cannot link ") + link_);
    }
    notifier_ = std::make_unique<QSocketNotifier>(master_, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &PtyPort::readable);
    // The first gap is measured from the open, not from an earlier session.
    sinceLastByte_.start();
    // Opening also bumps the generation, so no reply still due from before reaches the new pty.
    ++generation_;
    return true;
}

void PtyPort::close() {
    notifier_.reset();
    if (master_ >= 0) ::close(master_);
    if (slaveHold_ >= 0) ::close(slaveHold_);
    master_ = slaveHold_ = -1;
    // Only a symlink is removed, matching open's refusal to replace a real file.
    if (!link_.isEmpty() && QFileInfo(link_).isSymLink()) QFile::remove(link_);
    line_.clear();
    ++generation_;
}

void PtyPort::readable() {
    char buf[512];
    const ssize_t n = ::read(master_, buf, sizeof buf);
    if (n <= 0) return;
    // More than 20 ms since the previous read drops any partial request, so a broken frame never
    // merges with the next one.
    if (sinceLastByte_.restart() > FrameGapMs) line_.clear();
    for (const SimRequest& request : line_.take(QByteArrayView(buf, n)))
        answer(request);
}

void PtyPort::answer(const SimRequest& request) {
    const SimAnswer a = network_.answer(adapter_, request);
    const QByteArray frame = line_.reply(a);
    if (frame.isEmpty()) return;
    // The generation is captured now; a close before the delay runs out makes send drop the reply.
    const quint64 generation = generation_;
    if (a.delayMs <= 0) {
        send(frame, a.meter, generation);
        return;
    }
    QTimer::singleShot(a.delayMs, this, [this, frame, meter = a.meter, generation] {
        send(frame, meter, generation);
    });
}

void PtyPort::send(QByteArray frame, SimMeter* meter, quint64 generation) {
    // Only a write that sends the whole frame counts as a reply.
    if (generation != generation_ || master_ < 0) return;
    if (::write(master_, frame.constData(), static_cast<size_t>(frame.size())) == frame.size())
        ++meter->replies;
}
