#pragma once
// One Modbus/TCP connection to a network adapter, used blocking from the GUI thread:
// connect with a time-out, write a request, read exactly N bytes against a deadline.
// Adapters take one short request per connection, so this is a thin layer over the
// socket calls: no event machinery, one poll per wait, the reply read in one go.

#include "comms/CommsError.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>

class TcpClient {
public:
    TcpClient() = default;
    TcpClient(const TcpClient&) = delete;
    TcpClient& operator=(const TcpClient&) = delete;
    ~TcpClient();

    // Connects over IPv4; false when the adapter cannot be reached within TimeoutMs.
    bool connectTo(const QString& host, quint16 port, int TimeoutMs);
    const QString& host() const { return host_; }
    bool isConnected() const { return fd_ >= 0; }
    void disconnect();
    // Drops whatever has arrived and not been read (replies to requests already given up);
    // false when the peer has closed the connection or it has failed.
    bool discardPending();

    CommsError writeAll(QByteArrayView bytes, const QDeadlineTimer& deadline);
    CommsError readExactly(int count, const QDeadlineTimer& deadline, QByteArray& out);

private:
    // Waits until the socket is ready for `events` (POLLIN/POLLOUT): what poll reported,
    // 0 at the deadline. Errors and hang-ups show in the call that follows.
    short waitFor(short events, const QDeadlineTimer& deadline);

    int fd_ = -1;
    QString host_;
    QByteArray received_; // bytes read ahead of what readExactly has handed out
    bool peerClosed_ = false;
};
