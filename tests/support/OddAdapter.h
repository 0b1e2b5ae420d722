#pragma once
// A NET485 set-up port (port 9999) that misbehaves, served from a thread with plain
// sockets: it listens before the constructor returns, then greets each connection (or,
// with GreetOnce, only the first and then stops listening, so that typing the set-up
// script cannot connect), or stays silent.

#include <QByteArray>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

class OddAdapter {
public:
    enum Mode { Silent, Greet, GreetOnce };
    OddAdapter(const char* address, Mode mode, QByteArray greeting = {})
        : mode_(mode), greeting_(std::move(greeting)) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        const int yes = 1;
        ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(9999);
        ::inet_pton(AF_INET, address, &a.sin_addr);
        listening_ =
            ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd_, 4) == 0;
        if (listening_ && mode_ != Silent) thread_ = std::thread([this] { serve(); });
    }
    ~OddAdapter() {
        ::shutdown(fd_, SHUT_RDWR);
        if (thread_.joinable()) thread_.join();
        ::close(fd_);
    }
    bool listening() const { return listening_; }

private:
    void serve() {
        for (;;) {
            const int c = ::accept(fd_, nullptr, nullptr);
            if (c < 0) return;
            [[maybe_unused]] auto n = ::write(c, greeting_.constData(), size_t(greeting_.size()));
            // Stop listening before the greeting ends, so that the next connection is refused.
            if (mode_ == GreetOnce) ::shutdown(fd_, SHUT_RDWR);
            ::close(c);
            if (mode_ == GreetOnce) return;
        }
    }
    Mode mode_;
    QByteArray greeting_;
    int fd_ = -1;
    bool listening_ = false;
    std::thread thread_;
};
