#pragma once
// The recommended minimum log interval of the configuration window (worked out by the
// response-time tool), shown in the unit the log interval is entered in, and the warning
// when the interval is shorter.

#include <QString>

namespace IntervalAdvice {

// RMLI in "milliseconds", "seconds", "minutes" or "hours", general format with at most six
// significant digits (2500 ms in seconds: "2.5").
QString shown(qint64 rmliMs, const QString& unit);

// The interval (its whole number as typed) is below the recommendation as shown.
bool warn(const QString& shownMinimum, const QString& logInterval);

} // namespace IntervalAdvice
