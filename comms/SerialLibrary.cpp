#include "comms/SerialLibrary.h"

#include <QByteArray>
#include <QFile>

#include <map>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

struct OpenPort {
    int fd = -1;
    int baud = 9600;      // the bit rate baud code 5 stands for
    QByteArray rx;        // received bytes not yet taken by SioGetc
    qsizetype taken = 0;  // how many of rx SioGetc has returned
    int rxQueSize = 1024; // the most bytes fetched from the device at once
    bool noRts = false;   // the line has no modem signals: RTS calls are skipped
};

std::map<int, OpenPort>& ports() {
    static std::map<int, OpenPort> table;
    return table;
}

OpenPort* find(int Port) {
    auto it = ports().find(Port);
    return it == ports().end() ? nullptr : &it->second;
}

int openErrorCode(int err) {
    switch (err) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
        return SioNoSuchPort;
    case EBUSY:
        return SioAlreadyOpen; // another program set exclusive use
    case ENOMEM:
        return SioNoMemory;
    default:
        return SioOpenFailed;
    }
}

speed_t speedFor(int baud) {
    switch (baud) {
    case 1200:
        return B1200;
    case 2400:
        return B2400;
    case 4800:
        return B4800;
    case 9600:
        return B9600;
    case 19200:
        return B19200;
    case 38400:
        return B38400;
    case 57600:
        return B57600;
    case 115200:
        return B115200;
    default:
        return B0;
    }
}

int applySettings(const OpenPort& p, const termios& tio) {
    return ::tcsetattr(p.fd, TCSANOW, &tio) == 0 ? 0 : SioIoError;
}

// Opens the device for this program alone: a descriptor (>= 0) of a serial line, with its
// settings in tio, or a negative code.
int openExclusive(const QString& Device, termios& tio) {
    const QByteArray device = QFile::encodeName(Device);
    const int fd = ::open(device.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return openErrorCode(errno);
    auto fail = [fd](int code) {
        ::close(fd);
        return code;
    };
    // The lock belongs to this open file: a second Corvane, or a second "COMn" naming the
    // same device, is refused while this one holds it.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        return fail(errno == EWOULDBLOCK ? SioAlreadyOpen : SioOpenFailed);
    if (::tcgetattr(fd, &tio) != 0) return fail(SioOpenFailed); // not a serial device
    return fd;
}
} // namespace

int SioCheck(const QString& Device) {
    termios tio{};
    const int fd = openExclusive(Device, tio);
    if (fd < 0) return fd;
    ::close(fd);
    return 0;
}

int SioReset(const QString& Device, int Port, int RxQueSize, int TxQueSize, int Baud5) {
    if (Port < 0 || RxQueSize <= 0 || TxQueSize <= 0) return SioBadArgument;
    if (find(Port)) return SioAlreadyOpen;
    termios tio{};
    const int fd = openExclusive(Device, tio);
    if (fd < 0) return fd;
    auto fail = [fd](int code) {
        ::close(fd);
        return code;
    };
    ::cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    tio.c_cflag &= ~CRTSCTS;
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    ::cfsetispeed(&tio, B9600);
    ::cfsetospeed(&tio, B9600);
    if (::tcsetattr(fd, TCSANOW, &tio) != 0) return fail(SioOpenFailed);
    ::tcflush(fd, TCIOFLUSH);
    OpenPort p;
    p.fd = fd;
    p.baud = Baud5;
    p.rxQueSize = RxQueSize;
    ports().emplace(Port, std::move(p));
    return 0;
}

int SioBaud(int Port, int BaudCode) {
    OpenPort* p = find(Port);
    if (!p) return SioNotOpen;
    const speed_t speed = BaudCode == 5 ? speedFor(p->baud) : B0;
    if (speed == B0) return SioBadArgument;
    termios tio{};
    if (::tcgetattr(p->fd, &tio) != 0) return SioIoError;
    ::cfsetispeed(&tio, speed);
    ::cfsetospeed(&tio, speed);
    return applySettings(*p, tio);
}

int SioParms(int Port, int Parity, int StopBits, int DataBits) {
    OpenPort* p = find(Port);
    if (!p) return SioNotOpen;
    if (Parity < 0 || Parity > 2 || (StopBits != 0 && StopBits != 2) || DataBits != 8)
        return SioBadArgument;
    termios tio{};
    if (::tcgetattr(p->fd, &tio) != 0) return SioIoError;
    tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB);
    tio.c_cflag |= CS8;
    if (Parity != 0) tio.c_cflag |= PARENB;
    if (Parity == 1) tio.c_cflag |= PARODD;
    if (StopBits == 2) tio.c_cflag |= CSTOPB;
    return applySettings(*p, tio);
}

int SioRTS(int Port, char Cmd) {
    OpenPort* p = find(Port);
    if (!p) return SioNotOpen;
    if (Cmd != 'S' && Cmd != 'C') return SioBadArgument;
    if (p->noRts) return 0;
    int bits = TIOCM_RTS;
    if (::ioctl(p->fd, Cmd == 'S' ? TIOCMBIS : TIOCMBIC, &bits) == 0) return 1;
    // A pseudo-terminal or a converter without modem lines has no RTS to switch.
    p->noRts = errno == ENOTTY || errno == EINVAL;
    return p->noRts ? 0 : SioIoError;
}

int SioPuts(int Port, QByteArrayView bytes) {
    OpenPort* p = find(Port);
    if (!p) return SioNotOpen;
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n =
            ::write(p->fd, bytes.data() + done, static_cast<size_t>(bytes.size() - done));
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN) break; // the output queue is full: the rest is not taken
            return SioIoError;
        }
        done += n;
    }
    return static_cast<int>(done);
}

int SioEvent(int Port, int Mask) {
    OpenPort* p = find(Port);
    if (!p) return SioNotOpen;
    if (Mask != SioTxEmpty) return SioBadArgument;
    while (::tcdrain(p->fd) != 0) {
        if (errno != EINTR) return SioIoError;
    }
    return Mask;
}

int SioGetc(int Port) {
    OpenPort* p = find(Port);
    if (!p) return SioNotOpen;
    if (p->taken >= p->rx.size()) {
        p->rx.resize(p->rxQueSize);
        p->taken = 0;
        ssize_t n = -1;
        do {
            n = ::read(p->fd, p->rx.data(), static_cast<size_t>(p->rx.size()));
        } while (n < 0 && errno == EINTR);
        p->rx.resize(n > 0 ? n : 0);
        // In raw mode with no minimum count an empty read means nothing has arrived.
        if (n == 0 || (n < 0 && errno == EAGAIN)) return SioNoData;
        if (n < 0) return SioIoError;
    }
    return static_cast<quint8>(p->rx[p->taken++]);
}

int SioRxClear(int Port) {
    OpenPort* p = find(Port);
    if (!p) return SioNotOpen;
    p->rx.clear();
    p->taken = 0;
    return ::tcflush(p->fd, TCIFLUSH) == 0 ? 0 : SioIoError;
}

int SioHandle(int Port) {
    OpenPort* p = find(Port);
    return p ? p->fd : SioNotOpen;
}

int SioHungUp(int Port) {
    OpenPort* p = find(Port);
    if (!p) return SioNotOpen;
    pollfd pfd{p->fd, POLLIN, 0};
    if (::poll(&pfd, 1, 0) < 0) return errno == EINTR ? 0 : 1;
    return (pfd.revents & (POLLERR | POLLHUP | POLLNVAL)) ? 1 : 0;
}

int SioDone(int Port) {
    OpenPort* p = find(Port);
    if (!p) return SioNotOpen;
    ::close(p->fd); // also releases the lock
    ports().erase(Port);
    return 0;
}
