#include "base/DaySerial.h"

#include <cmath>

namespace {
const QDate kEpoch(1899, 12, 30);

// Splits a serial into its day number and milliseconds since midnight. Rounding the
// fraction to whole milliseconds keeps 08:30:15 from turning into 08:30:14.999.
void split(double serial, qint64& day, qint64& ms) {
    day = static_cast<qint64>(std::floor(serial));
    ms = std::llround((serial - static_cast<double>(day)) * MsPerDay);
    if (ms >= 86400000) {
        day += 1;
        ms -= 86400000;
    }
}
} // namespace

double toDaySerial(const QDateTime& localTime) {
    const qint64 day = kEpoch.daysTo(localTime.date());
    const qint64 ms = localTime.time().msecsSinceStartOfDay();
    return static_cast<double>(day) + static_cast<double>(ms) / MsPerDay;
}

QDateTime fromDaySerial(double serial) {
    qint64 day = 0;
    qint64 ms = 0;
    split(serial, day, ms);
    return QDateTime(kEpoch.addDays(day), QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)));
}
