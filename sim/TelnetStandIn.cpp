/*
 * Serves a fake Telnet set-up port. Each connection gets a greeting naming the configured version
 * and is closed by a single-shot idle timer if nothing is typed in time. Otherwise every byte it
 * sends is collected until it disconnects. On disconnect, a non-empty session is stored as
 * lastKeys_ and passed to the handler together with the address.
 */
#include "sim/TelnetStandIn.h"

#include <QTcpSocket>
#include <QTimer>

TelnetStandIn::TelnetStandIn(QString address, QString version, int idleMs, SessionHandler onSession)
    : address_(std::move(address)), version_(std::move(version)), idleMs_(idleMs),
      onSession_(std::move(onSession)) {
    connect(&server_, &QTcpServer::newConnection, this, &TelnetStandIn::accept);
}

bool TelnetStandIn::listen(quint16 port, QString* error) {
    if (server_.listen(QHostAddress(address_), port)) return true;
    *error = QStringLiteral("cannot listen on %1:%2: %3")
                 .arg(address_)
                 .arg(port)
                 .arg(server_.errorString());
    return false;
}

QString TelnetStandIn::keysText(const QByteArray& keys) {
    QString text;
    for (char c : keys) {
        const auto b = static_cast<quint8>(c);
        // Bytes outside printable ASCII show as two lowercase hex digits, for example LF as <0a>.
        if (b == 13)
            text += QStringLiteral("<CR>");
        else if (b < 32 || b > 126)
            text += QStringLiteral("<%1>").arg(b, 2, 16, QChar('0'));
        else
            text += QChar(b);
    }
    return text;
}

void TelnetStandIn::accept() {
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        // Shared by the connection's lambdas and deleted in the disconnect handler.
        auto* keys = new QByteArray;
        auto* idle = new QTimer(socket);
        idle->setSingleShot(true);
        socket->write(QStringLiteral("*** NET485 Serial Server ***\r\nMAC address 00204A9C0001\r\n"
                                     "Software version: %1 (simulated)\r\n\r\n"
                                     "Press Enter for Setup Mode\r\n")
                          .arg(version_)
                          .toLatin1());
        // Nobody typing: the adapter ends the greeting connection itself.
        connect(idle, &QTimer::timeout, socket, [socket] { socket->disconnectFromHost(); });
        connect(socket, &QTcpSocket::readyRead, this, [socket, keys, idle] {
            // The first input stops the idle timer for good, so a typing session lasts until the
            // client closes it.
            idle->stop();
            const QByteArray typed = socket->readAll();
            keys->append(typed);
            for (char c : typed) {
                if (c == '\r') socket->write("\r\nYour choice ? ");
            }
        });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket, keys] {
            // A greeting left without a keystroke leaves lastKeys_ and the handler untouched.
            if (!keys->isEmpty()) {
                lastKeys_ = *keys;
                if (onSession_) onSession_(address_, *keys);
            }
            delete keys;
            socket->deleteLater();
        });
        idle->start(idleMs_);
    }
}
