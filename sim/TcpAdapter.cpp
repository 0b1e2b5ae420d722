/*
 * Runs one simulated network adapter's TCP listener. accept() registers each connection, and
 * readable() cuts its bytes into requests: MBAP frames, or RTU frames through the connection's
 * RtuLine. answer() then asks the SimNetwork for a reply, shapes it for any framing fault, and
 * sends it at once or from a timer. pending_ and rtuLines_ are keyed by socket and emptied on
 * disconnect or close(); with one line set, takeLine() orders reply times on the shared line_
 * clock.
 */
#include "sim/TcpAdapter.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace {
constexpr int HeaderSize = 6;

// Reads a big-endian 16-bit field: bytes 0x01 0x02 give 258.
int word(const QByteArray& b, int i) {
    return (static_cast<quint8>(b[i]) << 8) | static_cast<quint8>(b[i + 1]);
}

// The Modbus/TCP reply as the fault leaves it (empty for none); a cut reply also ends the
// connection.
QByteArray mbapFrame(const SimAnswer& a, int transaction, bool& close) {
    // A converter checks the meter's CRC on the serial side and forwards nothing when it
    // fails, so a bad CRC shows up on TCP as silence.
    if (a.silent || a.framing == FaultKind::BadCrc) return {};
    // Stale echoes the previous transaction number, wrapping at 16 bits: 5 becomes 4, and 0
    // becomes 0xFFFF.
    const int echoed =
        a.framing == FaultKind::Stale ? (transaction + 0xFFFF) & 0xFFFF : transaction;
    QByteArray frame = SimProtocol::tcpFrame(echoed, a.unit, a.pdu);
    if (a.framing == FaultKind::Garbage) {
        for (char& c : frame)
            c = static_cast<char>(c ^ 0x5A);
    }
    if (a.framing == FaultKind::Cut) {
        // Keeps just over half the frame: a 12-byte frame is cut to 7.
        frame.truncate(frame.size() / 2 + 1);
        close = true;
    }
    return frame;
}
} // namespace

TcpAdapter::TcpAdapter(SimNetwork& network, QString address, bool oneRequestAtATime, bool rtuFrames)
    : network_(network), address_(std::move(address)), rtu_(rtuFrames),
      oneLine_(oneRequestAtATime) {
    connect(&server_, &QTcpServer::newConnection, this, &TcpAdapter::accept);
    line_.start();
}

bool TcpAdapter::listen(quint16 port, QString* error) {
    if (!server_.listen(QHostAddress(address_), port)) {
        *error = QStringLiteral("cannot listen on %1:%2: %3")
                     .arg(address_)
                     .arg(port)
                     .arg(server_.errorString());
        return false;
    }
    // Stored so that a listen on port 0 reports the port that was actually chosen.
    port_ = server_.serverPort();
    return true;
}

void TcpAdapter::close() {
    server_.close();
    // The sockets are copied out before the maps are cleared, so readable() no longer finds a
    // buffer for any of them.
    const auto sockets = pending_.keys();
    pending_.clear();
    rtuLines_.clear();
    for (QTcpSocket* s : sockets)
        s->abort();
}

void TcpAdapter::accept() {
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        if (SimAdapter* ad = network_.adapter(address_)) ++ad->connections;
        pending_.insert(socket, QByteArray());
        if (rtu_) rtuLines_.insert(socket, RtuLine());
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readable(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            pending_.remove(socket);
            rtuLines_.remove(socket);
            socket->deleteLater();
        });
    }
}

void TcpAdapter::readable(QTcpSocket* socket) {
    auto it = pending_.find(socket);
    if (it == pending_.end()) return;
    QByteArray& buf = *it;
    buf.append(socket->readAll());
    if (rtu_) {
        for (const SimRequest& request : rtuLines_[socket].take(buf))
            answer(socket, 0, request);
        buf.clear();
        return;
    }
    // A frame is taken only once the six header bytes and the length they give are all buffered;
    // with a length of 6 that is 12 bytes. Bytes of a later frame stay for the next pass.
    while (buf.size() >= HeaderSize && buf.size() >= HeaderSize + word(buf, 4)) {
        const int length = word(buf, 4);
        const int transaction = word(buf, 0);
        const auto request =
            SimProtocol::parseTcpBody(QByteArrayView(buf).sliced(HeaderSize, length));
        // Removed even when the body does not parse, so a bad frame is skipped without an answer.
        buf.remove(0, HeaderSize + length);
        if (request) answer(socket, transaction, *request);
    }
}

void TcpAdapter::answer(QTcpSocket* socket, int transaction, const SimRequest& request) {
    const SimAnswer a = network_.answer(address_, request);
    const SimAdapter* ad = network_.adapter(address_);
    bool close = ad && ad->closeAfterReply;
    // A gateway that passes RTU through forwards the meter's frame as it came.
    const QByteArray frame = rtu_ ? rtuLines_[socket].reply(a) : mbapFrame(a, transaction, close);
    if (frame.isEmpty()) return;
    // The timer may fire after the client has gone; QPointer turns a deleted socket into a no-op.
    QPointer<QTcpSocket> target(socket);
    auto send = [target, frame, close, meter = a.meter] {
        if (!target || target->state() != QAbstractSocket::ConnectedState) return;
        target->write(frame);
        ++meter->replies;
        if (close) target->disconnectFromHost();
    };
    // Reached only with a non-empty frame, so a request that gets no reply never moves
    // lineFreeAtMs_.
    const qint64 after = takeLine(a.delayMs);
    if (after <= 0) {
        send();
        return;
    }
    QTimer::singleShot(std::chrono::milliseconds(after), Qt::PreciseTimer, this, send);
}

qint64 TcpAdapter::takeLine(int delayMs) {
    if (!oneLine_) return delayMs;
    const qint64 now = line_.elapsed();
    // Example on one line: at now 100 with the line free at 300, a 50 ms reply holds the line
    // until 350 and waits 250 ms. At now 500 it waits only its own 50. A negative delay counts as
    // 0.
    lineFreeAtMs_ = std::max(now, lineFreeAtMs_) + std::max(delayMs, 0);
    return lineFreeAtMs_ - now;
}
