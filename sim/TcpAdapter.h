#pragma once
// A network adapter of the simulated network: Modbus/TCP on one address, answering for
// the adapter's meters on every connection the program opens; or, as a gateway that passes
// RTU frames through unchanged, RTU frames with their CRC on those connections. Told to, it carries
// one request at a time, as a serial-to-Ethernet adapter with one RS-485 line behind it does: a
// reply that takes the line while another is on it goes out only after that one, plus its
// own delay (a request nobody answers holds no line).

#include "sim/RtuLine.h"
#include "sim/SimNetwork.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>

class TcpAdapter : public QObject {
    Q_OBJECT
public:
    TcpAdapter(SimNetwork& network, QString address, bool oneRequestAtATime, bool rtuFrames);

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
    // The ms from now until a reply of delayMs goes out; on one line, that reply takes it.
    qint64 takeLine(int delayMs);

    SimNetwork& network_;
    QString address_;
    quint16 port_ = 0;
    QTcpServer server_;
    QHash<QTcpSocket*, QByteArray> pending_;
    bool rtu_;
    QHash<QTcpSocket*, RtuLine> rtuLines_; // each connection's RTU stream
    bool oneLine_;
    QElapsedTimer line_;
    qint64 lineFreeAtMs_ = 0; // on line_: when the last reply taken goes out
};
