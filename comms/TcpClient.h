#pragma once
// One Modbus/TCP connection to a network adapter, used blocking from the GUI thread:
// connect with a time-out, write a request, read exactly N bytes against a deadline.

#include "comms/CommsError.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>
#include <QTcpSocket>

class TcpClient {
public:
    // Connects over IPv4; false when the adapter cannot be reached within TimeoutMs.
    bool connectTo(const QString& host, quint16 port, int TimeoutMs);
    const QString& host() const { return host_; }
    bool isConnected() const;
    // Closes the connection, politely when nothing is left to send.
    void disconnect();

    CommsError writeAll(QByteArrayView bytes, const QDeadlineTimer& deadline);
    CommsError readExactly(int count, const QDeadlineTimer& deadline, QByteArray& out);

    // What the socket last reported, for the connection messages.
    QString errorString() const { return error_.isEmpty() ? socket_.errorString() : error_; }

private:
    QTcpSocket socket_;
    QString host_;
    QString error_;
};
