/*
 * Converts a millisecond recommendation into the entry unit and compares it with the typed
 * interval.
 */
#include "config/IntervalAdvice.h"

namespace IntervalAdvice {

QString shown(qint64 rmliMs, const QString& unit) {
    double divisor = 1;
    if (unit == QLatin1String("seconds"))
        divisor = 1000;
    else if (unit == QLatin1String("minutes"))
        divisor = 60000;
    else if (unit == QLatin1String("hours"))
        divisor = 3600000;
    // Any other unit divides by 1, that is, milliseconds.
    return QString::number(double(rmliMs) / divisor, 'g', 6);
}

bool warn(const QString& shownMinimum, const QString& logInterval) {
    bool okMin = false;
    bool okInterval = false;
    const double minimum = shownMinimum.toDouble(&okMin);
    const double interval = logInterval.trimmed().toDouble(&okInterval);
    // Text that is not a number on either side gives no warning.
    return okMin && okInterval && minimum > interval;
}

} // namespace IntervalAdvice
