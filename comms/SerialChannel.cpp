#include "comms/SerialChannel.h"

#include "comms/SerialLibrary.h"

#include <chrono>
#include <thread>

namespace {
constexpr int SerialQueueSize = 1024;
} // namespace

void SerialChannel::close() {
    if (open_) SioDone(line_.port);
    open_ = false;
}

int SerialChannel::descriptor() const {
    return SioHandle(line_.port);
}

Channel::Opening SerialChannel::open() {
    close();
    const int port = line_.port;
    fault_ = {};
    error_ = CommsError::CannotOpen;
    const int reset = SioReset(line_.device, port, SerialQueueSize, SerialQueueSize, line_.baud);
    if (reset < 0) {
        // The device tried and where it is set go with the cause, so the user can tell a
        // wrong device from an unplugged one.
        fault_.detail = line_.named;
        if (reset == SioNoSuchPort) {
            fault_.text = QStringLiteral("Cannot find Port - ");
            error_ = CommsError::NoSuchPort;
        }
        if (reset == SioAlreadyOpen) {
            fault_.text = QStringLiteral("Port already open - ");
            error_ = CommsError::PortInUse;
        }
        if (reset == SioNoMemory) fault_.text = QStringLiteral("Cannot allocate memory - ");
        // There, but no serial line (a wrong device behind the COM number, say).
        if (reset == SioOpenFailed) fault_.text = QStringLiteral("Cannot open Port - ");
        fault_.kind = fault_.text;
        return Opening::Failed;
    }
    const int baud = SioBaud(port, 5);
    if (baud < 0) {
        fault_ = {QStringLiteral("SioBaud"), QStringLiteral("SioBaud error - Code = "),
                  QString::number(baud)};
        SioDone(port);
        return Opening::Failed;
    }
    // The serial library takes 0 for one stop bit.
    const int stopBits = line_.stopBits == 1 ? 0 : line_.stopBits;
    const int parms = SioParms(port, line_.parity, stopBits, 8);
    if (parms < 0) {
        fault_ = {QStringLiteral("SioParms"), QStringLiteral("SioParms error - Code = "),
                  QString::number(parms)};
        SioDone(port);
        return Opening::Failed;
    }
    open_ = true;
    error_ = CommsError::None;
    return Opening::Open;
}

bool SerialChannel::readyForRequest() {
    // A reply that came after an earlier deadline is still queued; it must not be read as
    // the answer to this request.
    return open_ && SioRxClear(line_.port) >= 0;
}

CommsError SerialChannel::send(QByteArrayView request) {
    const int port = line_.port;
    const bool rts = SioRTS(port, 'S') > 0;
    const int sent = SioPuts(port, request);
    if (rts) {
        // The transmitter stays on until the last byte's stop bits have left the line.
        SioEvent(port, SioTxEmpty);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        SioRTS(port, 'C');
    }
    return sent == request.size() ? CommsError::None : CommsError::WriteFailed;
}

CommsError SerialChannel::receive(QByteArray& into) {
    const int port = line_.port;
    const qsizetype had = into.size();
    int c = 0;
    while ((c = SioGetc(port)) >= 0)
        into.append(static_cast<char>(c));
    if (c != SioNoData) return CommsError::LineDown;
    // A hung-up line reports itself readable while reads return nothing.
    if (into.size() == had && SioHungUp(port)) return CommsError::LineDown;
    return CommsError::None;
}
