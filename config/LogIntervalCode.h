#pragma once
// The log interval as the configuration file keeps it: one integer carrying value and unit.
// A positive code is minutes, a negative one minus milliseconds, and 0 means automatic:
// half a second per configured meter.

#include "base/IntervalLength.h"

#include <QString>

#include <optional>

// The code that automatic (0) stands for with this many meters: -(500 × meters).
qint64 automaticLogInterval(qint64 meterCount);

// The length a code stands for: minutes × 60000 ms, or the negated milliseconds (0 for 0);
// a negative code of an hour or more is not valid.
IntervalLength decodeLogInterval(qint64 code);

// How a code is shown: a whole number and one of "milliseconds", "seconds", "minutes",
// "hours", always the largest unit that keeps the number whole (0 shows as 0 minutes).
struct LogIntervalShown {
    qint64 value = 0;
    QString unit;
};
LogIntervalShown showLogInterval(qint64 code);

// The code for a number and unit as entered: minutes as they are, hours × 60, seconds
// × -1000, milliseconds negated. nullopt when the number is not a whole number of 0 or
// more, the unit is unknown, or the code would not fit an int.
std::optional<int> logIntervalCode(const QString& value, const QString& unit);
