#pragma once
// The recommended minimum log interval of the configuration window: what a round needs for
// its meters at their reply time-outs, shown in the unit the log interval is entered in,
// and the warning when the interval is shorter.

#include <QString>

namespace IntervalAdvice {

// COM meters × (COMRTO + 50) × 125 / 100 plus TCP meters × (TCPRTO + 50) × 125 / 100, each
// in whole milliseconds, rounded down to a multiple of 100 and 100 added.
qint64 recommendedMinimumMs(int comMeters, int COMRTO, int tcpMeters, int TCPRTO);

// RMLI in "milliseconds", "seconds", "minutes" or "hours", general format with at most six
// significant digits (2500 ms in seconds: "2.5").
QString shown(qint64 rmliMs, const QString& unit);

// The interval (its whole number as typed) is below the recommendation as shown.
bool warn(const QString& shownMinimum, const QString& logInterval);

} // namespace IntervalAdvice
