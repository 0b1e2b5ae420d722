/*
 * Serves plain HTTP on a TCP listener: each connection's bytes are gathered until the headers and
 * a Content-Length's worth of body have arrived, and then respond() answers once and closes the
 * connection. A POST counts as a message: its body is kept in lastBody, and a batch counter goes
 * up for the default reply. If a log path is given, a copy of the body with the password field
 * masked is written to the log. The public fields replyOverride, status and silent are read at
 * each reply, so a test can change them between messages.
 */
#include "sim/SmsGateway.h"

#include "base/TextFile.h"

#include <QRegularExpression>
#include <QTcpSocket>

#include <memory>

namespace {
// Only 200 and 405 have their own phrase; any other status, say 500, goes out as "500 Error".
QByteArray reason(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 405:
        return "Method Not Allowed";
    default:
        return "Error";
    }
}
} // namespace

SmsGateway::SmsGateway(QString logPath) : logPath_(std::move(logPath)) {
    connect(&server_, &QTcpServer::newConnection, this, &SmsGateway::accept);
}

bool SmsGateway::listen(const QString& address, quint16 port, QString* error) {
    if (server_.listen(QHostAddress(address), port)) return true;
    *error = QStringLiteral("cannot listen on %1:%2: %3")
                 .arg(address)
                 .arg(port)
                 .arg(server_.errorString());
    return false;
}

void SmsGateway::accept() {
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
            buffer->append(socket->readAll());
            const qsizetype headerEnd = buffer->indexOf("\r\n\r\n");
            if (headerEnd < 0) return;
            static const QRegularExpression lengthLine(QStringLiteral("^content-length:\\s*(\\d+)"),
                                                       QRegularExpression::CaseInsensitiveOption |
                                                           QRegularExpression::MultilineOption);
            const auto m = lengthLine.match(QString::fromLatin1(buffer->left(headerEnd)));
            const qsizetype length = m.hasMatch() ? m.captured(1).toLongLong() : 0;
            // Waits for the whole body: with headers ending at offset 40 and a Content-Length of
            // 10, nothing is answered until 54 bytes are in. Without a Content-Length line the
            // length is 0.
            if (buffer->size() < headerEnd + 4 + length) return;
            respond(socket, *buffer);
            // Cleared so that a further request on a connection left open (silent mode) starts a
            // fresh buffer.
            buffer->clear();
        });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void SmsGateway::respond(QTcpSocket* socket, const QByteArray& request) {
    const qsizetype headerEnd = request.indexOf("\r\n\r\n");
    QByteArray body;
    int code = status;
    // Anything but a POST gets 405 with an empty body, and it neither counts as a batch nor is
    // logged.
    if (!request.startsWith("POST ")) {
        code = 405;
    } else {
        lastBody = request.mid(headerEnd + 4);
        ++batch_;
        body = replyOverride.isEmpty() ? "0|IN_PROGRESS|" + QByteArray::number(batch_)
                                       : replyOverride.toUtf8();
        if (!logPath_.isEmpty()) {
            // The body carries the account's password; the log on disk does not.
            QString logged = QString::fromLatin1(lastBody);
            // Example: user=a&password=x&to=1 is logged as user=a&password=***&to=1, while
            // lastBody keeps the unmasked text.
            logged.replace(QRegularExpression(QStringLiteral("(^|&)password=[^&]*")),
                           QStringLiteral("\\1password=***"));
            TextFile::appendLine(logPath_, logged);
        }
    }
    // Silent mode holds back only the reply to a POST; other methods still get their 405.
    if (silent && request.startsWith("POST ")) return;
    socket->write("HTTP/1.1 " + QByteArray::number(code) + ' ' + reason(code) +
                  "\r\nContent-Type: text/plain\r\nContent-Length: " +
                  QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    socket->disconnectFromHost();
}
