#include "comms/TcpClient.h"

#include <algorithm>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
int msLeft(const QDeadlineTimer& deadline) {
    return static_cast<int>(std::clamp<qint64>(deadline.remainingTime(), 0, 1 << 30));
}

// A Modbus/TCP reply is at most 260 bytes; reading this much at once takes a whole reply,
// header and body, in one call.
constexpr int ReadChunk = 512;
} // namespace

TcpClient::~TcpClient() {
    disconnect();
}

bool TcpClient::connectTo(const QString& host, quint16 port, int TimeoutMs) {
    disconnect();
    host_ = host;
    // Adapters are named by their IPv4 address; a name lookup could block past the time-out.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    if (::inet_pton(AF_INET, host.toLatin1().constData(), &address.sin_addr) != 1) return false;
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return false;
    // A request is one small write that must leave at once.
    const int on = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    if (::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
        return true;
    if (errno != EINPROGRESS) {
        disconnect();
        return false;
    }
    // A zero or negative time-out gives the connection no time, never "wait for ever".
    const QDeadlineTimer deadline(std::max(0, TimeoutMs));
    // A refused or failed connection reports itself as an error or a hang-up.
    if (waitFor(POLLOUT, deadline) != POLLOUT) {
        disconnect();
        return false;
    }
    return true;
}

void TcpClient::disconnect() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    received_.clear();
    peerClosed_ = false;
}

bool TcpClient::discardPending() {
    received_.clear();
    if (!isConnected() || peerClosed_) return false;
    char scrap[ReadChunk];
    for (;;) {
        const ssize_t n = ::recv(fd_, scrap, sizeof scrap, MSG_DONTWAIT);
        if (n > 0) continue;
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
        peerClosed_ = true; // end of stream, or the connection failed
        return false;
    }
}

short TcpClient::waitFor(short events, const QDeadlineTimer& deadline) {
    for (;;) {
        pollfd pfd{fd_, events, 0};
        const int r = ::poll(&pfd, 1, msLeft(deadline));
        if (r > 0) return pfd.revents;
        if (r == 0 || errno != EINTR) return 0;
    }
}

CommsError TcpClient::writeAll(QByteArrayView bytes, const QDeadlineTimer& deadline) {
    if (!isConnected()) return CommsError::NotConnected;
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::send(fd_, bytes.data() + done, static_cast<size_t>(bytes.size() - done),
                                 MSG_NOSIGNAL);
        if (n >= 0) {
            done += n;
            continue;
        }
        if (errno == EINTR) continue;
        if (errno != EAGAIN) return CommsError::WriteFailed;
        if (!waitFor(POLLOUT, deadline))
            return deadline.hasExpired() ? CommsError::Timeout : CommsError::WriteFailed;
    }
    return CommsError::None;
}

CommsError TcpClient::readExactly(int count, const QDeadlineTimer& deadline, QByteArray& out) {
    while (received_.size() < count) {
        if (!isConnected() || peerClosed_) return CommsError::PeerClosed;
        // Waiting first saves a read that would find nothing: a meter takes a while to answer.
        if (!waitFor(POLLIN, deadline))
            return deadline.hasExpired() ? CommsError::Timeout : CommsError::LineDown;
        const qsizetype had = received_.size();
        received_.resize(had + std::max(ReadChunk, count));
        const ssize_t n =
            ::recv(fd_, received_.data() + had, static_cast<size_t>(received_.size() - had), 0);
        const int error = errno; // before anything else may change it
        received_.resize(had + std::max<ssize_t>(n, 0));
        if (n == 0) peerClosed_ = true;
        if (n >= 0 || error == EINTR || error == EAGAIN) continue;
        return error == ECONNRESET ? CommsError::PeerClosed : CommsError::LineDown;
    }
    out = received_.first(count);
    received_.remove(0, count);
    return CommsError::None;
}
