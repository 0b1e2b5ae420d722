#include "comms/SerialExchange.h"

#include "comms/SerialLibrary.h"

#include <chrono>
#include <thread>

CommsError sendSerialRequest(int Port, QByteArrayView request) {
    // A reply that came after an earlier deadline is still queued; it must not be read as
    // the answer to this request.
    if (SioRxClear(Port) < 0) return CommsError::LineDown;
    SioRTS(Port, 'S');
    const int sent = SioPuts(Port, request);
    if (SioTxQue(Port) > 1) SioEvent(Port, SioTxEmpty);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    SioRTS(Port, 'C');
    return sent == request.size() ? CommsError::None : CommsError::WriteFailed;
}

CommsError receiveSerialReply(int Port, int Count, const QDeadlineTimer& deadline,
                              QByteArray& Reply) {
    Reply.clear();
    while (Reply.size() < Count) {
        const int c = SioGetc(Port);
        if (c >= 0) {
            Reply.append(static_cast<char>(c));
            continue;
        }
        if (c != SioNoData) return CommsError::LineDown;
        const qint64 remaining = deadline.remainingTime();
        if (remaining <= 0) return CommsError::Timeout;
        const int ready = SioRxWait(Port, static_cast<int>(remaining));
        if (ready < 0) return CommsError::LineDown;
    }
    return CommsError::None;
}
