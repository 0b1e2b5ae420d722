#include "comms/TcpClient.h"

#include <QHostAddress>

#include <algorithm>

namespace {
int msLeft(const QDeadlineTimer& deadline) {
    return static_cast<int>(std::max<qint64>(0, deadline.remainingTime()));
}
} // namespace

bool TcpClient::connectTo(const QString& host, quint16 port, int TimeoutMs) {
    host_ = host;
    error_.clear();
    socket_.abort();
    // Adapters are named by their IPv4 address; a name lookup could block past the time-out.
    const QHostAddress address(host);
    if (address.protocol() != QAbstractSocket::IPv4Protocol) {
        error_ = QStringLiteral("Not an IPv4 address: ") + host;
        return false;
    }
    socket_.connectToHost(address, port);
    // A zero or negative time-out must not turn into Qt's "wait for ever".
    return socket_.waitForConnected(std::max(0, TimeoutMs));
}

bool TcpClient::isConnected() const {
    return socket_.state() == QAbstractSocket::ConnectedState;
}

void TcpClient::disconnect() {
    socket_.disconnectFromHost();
    socket_.abort();
}

CommsError TcpClient::writeAll(QByteArrayView bytes, const QDeadlineTimer& deadline) {
    if (!isConnected()) return CommsError::NotConnected;
    if (socket_.write(bytes.data(), bytes.size()) != bytes.size()) return CommsError::WriteFailed;
    while (socket_.bytesToWrite() > 0) {
        if (!socket_.waitForBytesWritten(msLeft(deadline)))
            return deadline.hasExpired() ? CommsError::Timeout : CommsError::WriteFailed;
    }
    return CommsError::None;
}

CommsError TcpClient::readExactly(int count, const QDeadlineTimer& deadline, QByteArray& out) {
    while (socket_.bytesAvailable() < count) {
        if (!isConnected()) return CommsError::PeerClosed;
        if (deadline.hasExpired()) return CommsError::Timeout;
        if (!socket_.waitForReadyRead(msLeft(deadline))) {
            if (socket_.error() == QAbstractSocket::RemoteHostClosedError || !isConnected())
                return socket_.bytesAvailable() >= count ? CommsError::None
                                                         : CommsError::PeerClosed;
            if (deadline.hasExpired() || socket_.error() == QAbstractSocket::SocketTimeoutError)
                return CommsError::Timeout;
            return CommsError::LineDown;
        }
    }
    out = socket_.read(count);
    return CommsError::None;
}
