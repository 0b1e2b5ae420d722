/*
 * Frames Modbus/TCP requests with rolling transaction numbers and finds a reply's end from its
 * header. Replies are cut into header and body for the ModbusFrame checks. check and staleLength
 * record the echoed number in the shared TcpTransactions.
 */
#include "comms/MbapFraming.h"

using namespace ModbusFrame;

namespace {
// Header and body of the whole frame at the front of reply, when it is whole.
int frameLength(QByteArrayView reply) {
    if (reply.size() < TcpHeaderSize) return 0;
    // Header bytes 4 and 5, high first, give the rest: 0 and 5 mean 6 + 5 = 11 bytes.
    const int length = TcpHeaderSize + byteAt(reply, 4) * 256 + byteAt(reply, 5);
    return reply.size() >= length ? length : 0;
}
} // namespace

QByteArray MbapFraming::request(const ModbusRequest& r, ModbusResult& result) {
    result.transaction = numbers_.next;
    const QByteArray bytes = tcpRequest(numbers_.next, r.meter, r.function, r.reg, r.count);
    // Counts 0 to 255 and wraps, so a number comes round again after 256 requests.
    numbers_.next = numbers_.next >= 255 ? 0 : numbers_.next + 1; // whatever the outcome
    return bytes;
}

int MbapFraming::replyLength(QByteArrayView reply, QByteArrayView) const {
    // Before the header is in, asks for one byte past it, so reading goes on until the length can
    // be read.
    if (reply.size() < TcpHeaderSize) return TcpHeaderSize + 1;
    return TcpHeaderSize + byteAt(reply, 4) * 256 + byteAt(reply, 5);
}

int MbapFraming::staleLength(QByteArrayView reply, QByteArrayView request) const {
    const int length = frameLength(reply);
    // The first two bytes are the transaction number; a match means this is the awaited reply, not
    // a stale one.
    if (length == 0 || reply.first(2) == request.first(2)) return 0;
    numbers_.returned = byteAt(reply, 1);
    return length;
}

CommsError MbapFraming::check(QByteArrayView reply, QByteArrayView request) const {
    // Recorded before judging, so a rejected reply still leaves its number.
    numbers_.returned = byteAt(reply, 1);
    return checkTcpReply(reply.first(TcpHeaderSize), body(reply), request).error;
}

std::optional<int> MbapFraming::exceptionCode(QByteArrayView reply, QByteArrayView request) const {
    if (reply.size() < TcpHeaderSize) return std::nullopt;
    const TcpReplyCheck c = checkTcpReply(reply.first(TcpHeaderSize), body(reply), request);
    if (c.error != CommsError::Exception) return std::nullopt;
    return c.exceptionCode;
}

QByteArrayView MbapFraming::body(QByteArrayView reply) const {
    return reply.size() > TcpHeaderSize ? reply.sliced(TcpHeaderSize) : QByteArrayView();
}

QByteArrayView MbapFraming::registers(QByteArrayView reply) const {
    // Skips the header, then the meter number, function code and byte count.
    return reply.sliced(TcpHeaderSize + 3);
}
