#pragma once
// A service manager's notification socket as systemd gives a Type=notify service: a unix
// datagram socket the test binds, its address handed to the program in NOTIFY_SOCKET (a path,
// or '@' and a name in the abstract namespace). What arrives is kept with when it was read.

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>

#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

class NotifySocket {
public:
    struct Message {
        qint64 ms;               // read this long after the socket was bound
        QList<QByteArray> lines; // "READY=1", "STATUS=…", …
        bool has(const QByteArray& line) const { return lines.contains(line); }
        // The value of the first "name=…" line; empty when there is none.
        QByteArray value(const QByteArray& name) const {
            for (const QByteArray& l : lines)
                if (l.startsWith(name + '=')) return l.mid(name.size() + 1);
            return {};
        }
    };

    explicit NotifySocket(const QByteArray& address) : address_(address) {
        fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::memcpy(a.sun_path, address.constData(), size_t(address.size()));
        if (address.startsWith('@')) a.sun_path[0] = '\0';
        const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + size_t(address.size()));
        bound_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&a), length) == 0;
        clock_.start();
    }
    ~NotifySocket() {
        if (fd_ >= 0) ::close(fd_);
        if (bound_ && !address_.startsWith('@')) ::unlink(address_.constData());
    }
    NotifySocket(const NotifySocket&) = delete;
    NotifySocket& operator=(const NotifySocket&) = delete;

    bool bound() const { return bound_; }
    const QByteArray& address() const { return address_; }
    qint64 elapsed() const { return clock_.elapsed(); }

    // Reads what has arrived, without waiting; all messages so far.
    const std::vector<Message>& messages() {
        char buffer[4096];
        for (ssize_t n; (n = ::recv(fd_, buffer, sizeof buffer, 0)) > 0;)
            messages_.push_back({clock_.elapsed(), QByteArray(buffer, n).split('\n')});
        return messages_;
    }
    // The messages holding this line ("WATCHDOG=1") or, for "NAME=", any value of it.
    std::vector<Message> with(const QByteArray& line) {
        std::vector<Message> found;
        for (const Message& m : messages())
            if (line.endsWith('=') ? !m.value(line.chopped(1)).isEmpty() : m.has(line))
                found.push_back(m);
        return found;
    }

private:
    QByteArray address_;
    int fd_ = -1;
    bool bound_ = false;
    QElapsedTimer clock_;
    std::vector<Message> messages_;
};
