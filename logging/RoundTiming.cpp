#include "logging/RoundTiming.h"

#include <cfenv>
#include <cmath>

qint64 timeSliceMs(qint64 roundMs, int meterCount) {
    return meterCount > 0 ? roundMs / (qint64(meterCount) * 2) : 0;
}

bool mayRetryCumulative(qint64 remainingMs, int metersLeft, qint64 sliceMs, qint64 timeoutMs) {
    return timeoutMs + (2 * qint64(metersLeft) + 1) * sliceMs <= remainingMs;
}

bool mayRetryInstantaneous(qint64 remainingMs, int metersLeft, qint64 sliceMs, qint64 timeoutMs) {
    return (2 * qint64(metersLeft) + 2) * sliceMs <= remainingMs &&
           timeoutMs + 2 * qint64(metersLeft) * sliceMs <= remainingMs;
}

namespace {
// Rounds to nearest, halves to even, then keeps the time-out between 200 and 2000 ms.
int clampedTimeout(double ms) {
    std::fesetround(FE_TONEAREST);
    const double r = std::nearbyint(ms);
    if (r > 2000) return 2000;
    if (r <= 200) return 200;
    return static_cast<int>(r);
}
} // namespace

OnlineTimeouts onlineTimeouts(std::chrono::milliseconds interval, int AdCount, int MeterCount) {
    const double t = double(interval.count());
    // Without adapters or meters there is nothing to share out: the shortest time-outs.
    return {AdCount > 0 ? clampedTimeout(t / AdCount) : 200,
            MeterCount > 0 ? clampedTimeout(t / (MeterCount * 1.1)) : 200};
}
