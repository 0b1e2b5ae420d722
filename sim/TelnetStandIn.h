#pragma once
// The set-up port (Telnet) of a simulated NET485 adapter: a greeting that names the
// firmware version, closed after a short wait; a connection that starts typing at once
// enters the set-up menu, and every keystroke is recorded.

#include <QObject>
#include <QString>
#include <QTcpServer>

#include <functional>

class TelnetStandIn : public QObject {
    Q_OBJECT
public:
    using SessionHandler = std::function<void(const QString& address, const QByteArray& keys)>;

    TelnetStandIn(QString address, QString version, int idleMs, SessionHandler onSession);

    bool listen(quint16 port, QString* error);
    quint16 port() const { return server_.serverPort(); }
    const QString& address() const { return address_; }
    // The keystrokes of the last set-up session.
    const QByteArray& lastKeys() const { return lastKeys_; }
    // Printable text for recorded keystrokes: carriage return as <CR>, other control bytes
    // as <hh>.
    static QString keysText(const QByteArray& keys);

private:
    void accept();

    QString address_;
    QString version_;
    int idleMs_;
    SessionHandler onSession_;
    QTcpServer server_;
    QByteArray lastKeys_;
};
