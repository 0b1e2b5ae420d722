/*
 * Cuts Modbus-RTU requests out of a byte stream and builds replies with the framing faults
 * applied. pending_ keeps unused bytes between calls to take. lastFrame_ keeps the last unspoiled
 * reply for the stale fault.
 */
#include "sim/RtuLine.h"

std::vector<SimRequest> RtuLine::take(QByteArrayView arrived) {
    pending_.append(arrived);
    std::vector<SimRequest> requests;
    // Requests have a fixed size, so a window of that length is tried at each offset.
    while (pending_.size() >= SimProtocol::RtuRequestSize) {
        const auto request =
            SimProtocol::parseRtu(QByteArrayView(pending_).first(SimProtocol::RtuRequestSize));
        if (!request) {
            pending_.remove(0, 1); // not a frame start: look one byte further
            continue;
        }
        pending_.remove(0, SimProtocol::RtuRequestSize);
        requests.push_back(*request);
    }
    return requests;
}

QByteArray RtuLine::reply(const SimAnswer& a) {
    if (a.silent) return {};
    QByteArray frame = SimProtocol::rtuFrame(a.unit, a.pdu);
    switch (a.framing) {
    case FaultKind::BadCrc:
        // Flipping every bit of the last byte spoils the CRC.
        frame[frame.size() - 1] = static_cast<char>(frame.back() ^ 0xFF);
        break;
    case FaultKind::Garbage:
        for (char& c : frame)
            c = static_cast<char>(c ^ 0x5A);
        break;
    case FaultKind::Cut:
        frame.truncate(frame.size() / 2);
        break;
    case FaultKind::Stale:
        // Stale sends the previous frame and keeps the new one, so it sends an empty frame, and
        // therefore nothing, when no frame came before.
        std::swap(frame, lastFrame_);
        break;
    default:
        lastFrame_ = frame;
        break;
    }
    return frame;
}
