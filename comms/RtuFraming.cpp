/*
 * Builds Modbus-RTU requests and judges each reply against the request that drew it. replyLength
 * tells the reader how many bytes to wait for, check then classifies the complete reply, and body
 * and registers cut out the bytes before the CRC and the register values. Each judgement reads the
 * request's function code to tell a write from a reading.
 */
#include "comms/RtuFraming.h"

using namespace ModbusFrame;

namespace {
bool isWrite(QByteArrayView request) {
    return byteAt(request, 1) == FnWriteSingle;
}
constexpr int ExceptionFrame = 5;
constexpr int WriteDecided = 7;
} // namespace

QByteArray RtuFraming::request(const ModbusRequest& r, ModbusResult&) {
    return r.isWrite() ? serialWriteRequest(r.meter, r.reg, r.count)
                       : serialReadRequest(r.meter, r.function, r.reg, r.count);
}

int RtuFraming::replyLength(QByteArrayView reply, QByteArrayView request) const {
    // Passing only the first five bytes makes a reading's size test in exceptionCode hold, so a
    // longer buffer can still be recognised as an exception frame.
    if (reply.size() >= ExceptionFrame && exceptionCode(reply.first(ExceptionFrame), request))
        return ExceptionFrame;
    // Byte 5 of a read request is the low byte of its register count.
    return isWrite(request) ? WriteDecided : serialReplyLength(byteAt(request, 5));
}

CommsError RtuFraming::check(QByteArrayView reply, QByteArrayView request) const {
    if (exceptionCode(reply, request)) return CommsError::Exception;
    if (isWrite(request)) {
        if (reply.size() < 6 || reply.sliced(1, 5) != request.sliced(1, 5))
            return CommsError::BadEcho;
        return reply[0] == request[0] ? CommsError::None : CommsError::WrongUnit;
    }
    return checkSerialReply(reply, request);
}

std::optional<int> RtuFraming::exceptionCode(QByteArrayView reply, QByteArrayView request) const {
    const int fn = byteAt(request, 1) | ExceptionFlag;
    if (reply.size() < 3 || byteAt(reply, 1) != fn) return std::nullopt;
    if (isWrite(request) ||
        (reply.size() == ExceptionFrame && reply[0] == request[0] && crcMatches(reply)))
        return byteAt(reply, 2);
    return std::nullopt;
}

QByteArrayView RtuFraming::body(QByteArrayView reply) const {
    return reply.size() > 2 ? reply.first(reply.size() - 2) : reply;
}

QByteArrayView RtuFraming::registers(QByteArrayView reply) const {
    // Skips meter, function and byte count at the front and the two CRC bytes at the end: a 9-byte
    // reply gives 4 bytes from offset 3.
    return reply.sliced(3, reply.size() - 5);
}
