/*
 * Talks to a Modbus/TCP gateway over one non-blocking IPv4 socket. open either connects at once or
 * returns Pending, after which finishOpen must be called to learn the outcome and set connected_.
 * Before each request readyForRequest throws away stale bytes. send then writes the request in one
 * call, and receive appends whatever has arrived without ever blocking. readyForRequest and a
 * failed connect close the socket, so the next open starts afresh.
 */
#include "comms/TcpChannel.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// A Modbus/TCP reply is at most 260 bytes: one read takes a whole reply.
constexpr int ReadChunk = 512;
} // namespace

Channel::Opening TcpChannel::open() {
    close();
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port_);
    // The host must be a dotted IPv4 literal; a name is not resolved and fails here.
    if (::inet_pton(AF_INET, host_.toLatin1().constData(), &address.sin_addr) != 1)
        return Opening::Failed;
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return Opening::Failed;
    const int on = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    if (::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        connected_ = true;
        return Opening::Open;
    }
    // The connect goes on in the background; fd_ is kept while connected_ stays false.
    if (errno == EINPROGRESS) return Opening::Pending;
    close();
    return Opening::Failed;
}

bool TcpChannel::finishOpen() {
    int error = 0;
    socklen_t length = sizeof error;
    // SO_ERROR carries the result of the pending connect; any non-zero value, such as a refusal,
    // closes the socket.
    if (fd_ < 0 || ::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) {
        close();
        return false;
    }
    connected_ = true;
    return true;
}

void TcpChannel::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    connected_ = false;
}

bool TcpChannel::readyForRequest() {
    if (!isOpen()) return false;
    char scrap[ReadChunk];
    for (;;) {
        const ssize_t n = ::recv(fd_, scrap, sizeof scrap, MSG_DONTWAIT);
        if (n > 0) continue;
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
        // A zero-byte read is the peer's end of stream.
        close(); // end of stream, or the connection failed
        return false;
    }
}

CommsError TcpChannel::send(QByteArrayView request) {
    if (!isOpen()) return CommsError::NotConnected;
    for (;;) {
        const ssize_t n = ::send(fd_, request.data(), size_t(request.size()), MSG_NOSIGNAL);
        // A partial write counts as a failure.
        if (n == request.size()) return CommsError::None;
        if (n < 0 && errno == EINTR) continue;
        // A dozen bytes into an empty send buffer go whole or not at all.
        return CommsError::WriteFailed;
    }
}

CommsError TcpChannel::receive(QByteArray& into) {
    if (!isOpen()) return CommsError::PeerClosed;
    for (;;) {
        const qsizetype had = into.size();
        into.resize(had + ReadChunk);
        const ssize_t n = ::recv(fd_, into.data() + had, ReadChunk, MSG_DONTWAIT);
        const int error = errno; // before anything else may change it
        // Shrinks back to only the bytes read: with had 0, n 12 leaves 12 bytes, and a following
        // EAGAIN adds none and returns None.
        into.resize(had + std::max<ssize_t>(n, 0));
        if (n > 0) continue;
        // Bytes appended earlier in this call stay in into even when the peer has closed.
        if (n == 0) return CommsError::PeerClosed;
        if (error == EINTR) continue;
        if (error == EAGAIN || error == EWOULDBLOCK) return CommsError::None;
        return error == ECONNRESET ? CommsError::PeerClosed : CommsError::LineDown;
    }
}
