#pragma once
// The arithmetic of a logging run: the share of a round each meter gets, when a failed read may be
// retried, and the TCP time-outs derived when going online.

#include "base/Model.h"

#include <chrono>

// A round divided evenly between the meters: half a slice for a read, half for retries.
qint64 timeSliceMs(qint64 roundMs, int meterCount);

// A failed read is retried only while the rest of the round still covers the meters that
// follow: (2 × metersLeft + 1) slices for a cumulative read, + 2 for an instantaneous one;
// and only when the retry, given its whole time-out, still leaves the reads after it their
// slices before the round is due (a cumulative read is followed by its meter's value).
bool mayRetryCumulative(qint64 remainingMs, int metersLeft, qint64 sliceMs, qint64 timeoutMs);
bool mayRetryInstantaneous(qint64 remainingMs, int metersLeft, qint64 sliceMs, qint64 timeoutMs);

// ConnectTO and RTOLI from the log interval shared over the adapters and meters, kept
// between 200 and 2000 ms.
struct OnlineTimeouts {
    int ConnectTO;
    int RTOLI;
};
OnlineTimeouts onlineTimeouts(std::chrono::milliseconds interval, int AdCount, int MeterCount);
