#pragma once
// A stand-in for the SMS gateway: takes HTTP POSTs of the form body the program sends and
// answers "0|IN_PROGRESS|<batch number>", or a reply and status the test chooses.

#include <QObject>
#include <QString>
#include <QTcpServer>

class SmsGateway : public QObject {
    Q_OBJECT
public:
    explicit SmsGateway(QString logPath);

    bool listen(const QString& address, quint16 port, QString* error);
    quint16 port() const { return server_.serverPort(); }

    QString replyOverride; // replaces the accepted reply when set
    int status = 200;      // HTTP status of the reply
    bool silent = false;   // take each message, answer none (the connection stays open)
    QByteArray lastBody;   // the last body received, as sent

private:
    void accept();
    void respond(class QTcpSocket* socket, const QByteArray& request);

    QString logPath_;
    QTcpServer server_;
    int batch_ = 0;
};
