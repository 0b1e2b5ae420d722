#pragma once
// The RTU side of a simulated adapter, whatever carries its bytes (a pty, or a TCP
// connection to a gateway that passes RTU frames through unchanged): requests taken from the
// byte stream, and each answer laid out as a frame with the fault the meter has.

#include "sim/SimNetwork.h"

#include <vector>

class RtuLine {
public:
    // Appends what arrived and takes the whole requests at its front; bytes that start no
    // request are passed over one at a time.
    std::vector<SimRequest> take(QByteArrayView arrived);
    // Drops a request begun but not finished.
    void clear() { pending_.clear(); }
    // The frame that answers: unit, PDU and CRC, as the fault leaves it; empty for none.
    QByteArray reply(const SimAnswer& a);

private:
    QByteArray pending_;
    QByteArray lastFrame_; // sent again by a meter with the "stale" fault
};
