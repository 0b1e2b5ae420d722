/*
 * Turns the model's log-interval setting into a round length and per-meter time slices, decides
 * whether a retry still fits in the round, and derives the clamped time-outs for online reading.
 */
#include "app/RoundTiming.h"

#include <cfenv>
#include <cmath>

// A negative LogIntervalVal means minutes, seconds and milliseconds (none when the minutes reach
// 60); zero means the test interval in seconds; other values are minutes. From 60 up the leftover
// minutes are written back to LogIntMin: 90 gives 1 hour and LogIntMin 30, so 5,400,000 ms.
std::optional<qint64> roundLengthMs(Model& m) {
    const int v = m.LogIntervalVal;
    if (v < 0) {
        if (m.LogIntMin >= 60) return std::nullopt;
        return qint64(m.LogIntMin) * 60000 + qint64(m.LogIntSec) * 1000 + m.LogIntMSec;
    }
    if (v == 0) return qint64(m.TestLogInterval) * 1000;
    if (v < 60) return qint64(v) * 60000;
    qint64 hours = v / 60;
    m.LogIntMin = v % 60;
    qint64 days = 0;
    if (hours > 23) {
        days = hours / 24;
        hours %= 24;
    }
    return ((days * 24 + hours) * 60 + m.LogIntMin) * 60000;
}

// Each meter gets two slices per round: 60,000 ms over 5 meters gives 6,000 ms. With no meters the
// slice is 0.
qint64 timeSliceMs(qint64 roundMs, int meterCount) {
    return meterCount > 0 ? roundMs / (qint64(meterCount) * 2) : 0;
}

// A retry needs its own slice plus two for each meter still to come, and the instantaneous check
// needs one slice more. With 3 meters left and 1,000 ms slices, that is 7,000 and 8,000 ms.
bool mayRetryCumulative(qint64 remainingMs, int metersLeft, qint64 sliceMs) {
    return (2 * qint64(metersLeft) + 1) * sliceMs <= remainingMs;
}

bool mayRetryInstantaneous(qint64 remainingMs, int metersLeft, qint64 sliceMs) {
    return (2 * qint64(metersLeft) + 2) * sliceMs <= remainingMs;
}

int attemptTimeoutMs(const Model& m, const QString& AdType) {
    if (AdType == QLatin1String("COM")) return m.COMRTO;
    if (AdType == QLatin1String("TCP")) return m.RTOLI;
    return 0;
}

namespace {
// Rounds to nearest, halves to even, then keeps the time-out between 200 and 2000 ms.
int clampedTimeout(double ms) {
    // This sets the thread's rounding mode, which nearbyint then follows, so 2.5 becomes 2.
    std::fesetround(FE_TONEAREST);
    const double r = std::nearbyint(ms);
    if (r > 2000) return 2000;
    if (r <= 200) return 200;
    return static_cast<int>(r);
}
} // namespace

// Zero gives a negative t, which clamps to 200. One minute with 4 adapters gives 60,000 / 4 =
// 15,000 ms, clamped to 2,000.
OnlineTimeouts onlineTimeouts(int LogIntervalVal, int AdCount, int MeterCount) {
    double t = 0;
    if (LogIntervalVal < 0)
        t = -double(LogIntervalVal);
    else if (LogIntervalVal > 0)
        t = double(LogIntervalVal) * 60000;
    else
        t = -std::nearbyint(MeterCount / 2.0 * 1000);
    // Without adapters or meters there is nothing to share out: the shortest time-outs.
    return {AdCount > 0 ? clampedTimeout(t / AdCount) : 200,
            MeterCount > 0 ? clampedTimeout(t / (MeterCount * 1.1)) : 200};
}
