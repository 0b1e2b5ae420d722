#pragma once
// A network adapter of the simulated network: Modbus/TCP on one address, answering for
// the adapter's meters on every connection the program opens.

#include "sim/SimNetwork.h"

#include <QHash>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>

class TcpAdapter : public QObject {
    Q_OBJECT
public:
    TcpAdapter(SimNetwork& network, QString address);

    // Listens on the port (0: any free port); the error says why not.
    bool listen(quint16 port, QString* error);
    quint16 port() const { return port_; }
    const QString& address() const { return address_; }
    // The adapter goes away: no listener, every open connection dropped.
    void close();

private:
    void accept();
    void readable(QTcpSocket* socket);
    void answer(QTcpSocket* socket, int transaction, const SimRequest& request);

    SimNetwork& network_;
    QString address_;
    quint16 port_ = 0;
    QTcpServer server_;
    QHash<QTcpSocket*, QByteArray> pending_;
};
