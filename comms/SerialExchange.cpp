#include "comms/SerialExchange.h"

#include "comms/SerialLibrary.h"

#include <algorithm>
#include <chrono>
#include <thread>

CommsError sendSerialRequest(int Port, QByteArrayView request) {
    // A reply that came after an earlier deadline is still queued; it must not be read as
    // the answer to this request.
    if (SioRxClear(Port) < 0) return CommsError::LineDown;
    const bool rts = SioRTS(Port, 'S') > 0;
    const int sent = SioPuts(Port, request);
    if (SioTxQue(Port) > 1) SioEvent(Port, SioTxEmpty);
    if (rts) {
        // The transmitter stays on until the last byte's stop bits have left the line.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        SioRTS(Port, 'C');
    }
    return sent == request.size() ? CommsError::None : CommsError::WriteFailed;
}

CommsError receiveSerialReply(int Port, int Count, const QDeadlineTimer& deadline,
                              QByteArray& Reply) {
    Reply.clear();
    while (Reply.size() < Count) {
        // Waiting first saves a read that would find nothing: a meter takes a while to answer.
        const int ready = SioRxWait(
            Port, static_cast<int>(std::clamp<qint64>(deadline.remainingTime(), 0, 1 << 30)));
        if (ready < 0) return CommsError::LineDown;
        if (ready == 0) return CommsError::Timeout;
        int c = 0;
        while (Reply.size() < Count && (c = SioGetc(Port)) >= 0)
            Reply.append(static_cast<char>(c));
        if (c < 0 && c != SioNoData) return CommsError::LineDown;
        // Readable yet nothing to read, with no time left: never spin on it.
        if (Reply.size() < Count && deadline.hasExpired()) return CommsError::Timeout;
    }
    return CommsError::None;
}
