#include "comms/SerialChannel.h"

#include "comms/SerialLibrary.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace {
constexpr int SerialQueueSize = 1024;
} // namespace

SerialChannel::~SerialChannel() {
    if (open_) SioDone(line_.port);
}

CommsError SerialChannel::open() {
    const int port = line_.port;
    fault_ = {};
    const int reset = SioReset(line_.device, port, SerialQueueSize, SerialQueueSize, line_.baud);
    if (reset < 0) {
        // The device tried and where it is set go with the cause, so the user can tell a
        // wrong device from an unplugged one.
        fault_.detail = line_.named;
        CommsError error = CommsError::CannotOpen;
        if (reset == SioNoSuchPort) {
            fault_.text = QStringLiteral("Cannot find Port - ");
            error = CommsError::NoSuchPort;
        }
        if (reset == SioAlreadyOpen) {
            fault_.text = QStringLiteral("Port already open - ");
            error = CommsError::PortInUse;
        }
        if (reset == SioNoMemory) fault_.text = QStringLiteral("Cannot allocate memory - ");
        // There, but no serial line (a wrong device behind the COM number, say).
        if (reset == SioOpenFailed) fault_.text = QStringLiteral("Cannot open Port - ");
        fault_.kind = fault_.text;
        return error;
    }
    const int baud = SioBaud(port, 5);
    if (baud < 0) {
        fault_ = {QStringLiteral("SioBaud"), QStringLiteral("SioBaud error - Code = "),
                  QString::number(baud)};
        SioDone(port);
        return CommsError::CannotOpen;
    }
    // The serial library takes 0 for one stop bit.
    const int stopBits = line_.stopBits == 1 ? 0 : line_.stopBits;
    const int parms = SioParms(port, line_.parity, stopBits, 8);
    if (parms < 0) {
        fault_ = {QStringLiteral("SioParms"), QStringLiteral("SioParms error - Code = "),
                  QString::number(parms)};
        SioDone(port);
        return CommsError::CannotOpen;
    }
    open_ = true;
    return CommsError::None;
}

CommsError SerialChannel::send(QByteArrayView request, const QDeadlineTimer&) {
    const int port = line_.port;
    // A reply that came after an earlier deadline is still queued; it must not be read as
    // the answer to this request.
    if (SioRxClear(port) < 0) return CommsError::LineDown;
    const bool rts = SioRTS(port, 'S') > 0;
    const int sent = SioPuts(port, request);
    if (SioTxQue(port) > 1) SioEvent(port, SioTxEmpty);
    if (rts) {
        // The transmitter stays on until the last byte's stop bits have left the line.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        SioRTS(port, 'C');
    }
    return sent == request.size() ? CommsError::None : CommsError::WriteFailed;
}

CommsError SerialChannel::receive(int count, const QDeadlineTimer& deadline, QByteArray& out) {
    const int port = line_.port;
    out.clear();
    while (out.size() < count) {
        // Waiting first saves a read that would find nothing: a meter takes a while to answer.
        const int ready = SioRxWait(
            port, static_cast<int>(std::clamp<qint64>(deadline.remainingTime(), 0, 1 << 30)));
        if (ready < 0) return CommsError::LineDown;
        if (ready == 0) return CommsError::Timeout;
        int c = 0;
        while (out.size() < count && (c = SioGetc(port)) >= 0)
            out.append(static_cast<char>(c));
        if (c < 0 && c != SioNoData) return CommsError::LineDown;
        // Readable yet nothing to read, with no time left: never spin on it.
        if (out.size() < count && deadline.hasExpired()) return CommsError::Timeout;
    }
    return CommsError::None;
}
