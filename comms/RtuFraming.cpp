#include "comms/RtuFraming.h"

using namespace ModbusFrame;

namespace {
bool isWrite(QByteArrayView request) {
    return byteAt(request, 1) == FnWriteSingle;
}
} // namespace

QByteArray RtuFraming::readRequest(TDevice_Value& dv) {
    return serialReadRequest(dv.Device, dv.FnCode, dv.Reg1, dv.RegCount);
}

QByteArray RtuFraming::writeRequest(int meter, int reg, int value) {
    return serialWriteRequest(meter, reg, value);
}

CommsError RtuFraming::receiveReply(Channel& channel, QByteArrayView request,
                                    const QDeadlineTimer& deadline, QByteArray& reply) {
    if (!isWrite(request))
        return channel.receive(serialReplyLength(byteAt(request, 5)), deadline, reply);
    CommsError error = channel.receive(5, deadline, reply);
    if (error != CommsError::None || exceptionCode(reply, request)) return error;
    QByteArray rest;
    error = channel.receive(2, deadline, rest);
    reply += rest;
    return error;
}

CommsError RtuFraming::check(QByteArrayView reply, QByteArrayView request) const {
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
    if (isWrite(request) || (reply.size() == 5 && reply[0] == request[0] && crcMatches(reply)))
        return byteAt(reply, 2);
    return std::nullopt;
}

QByteArrayView RtuFraming::registers(QByteArrayView reply) const {
    return reply.sliced(3, reply.size() - 5);
}
