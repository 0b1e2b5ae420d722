#pragma once
// Date-times as day serials: days since 30 December 1899, the fraction being the time of
// day. The log files store them this way, so every part of the program does too.

#include <QDateTime>
#include <QtGlobal>

double toDaySerial(const QDateTime& localTime);
QDateTime fromDaySerial(double serial);

// Seconds for the graph's date-time axis (wall-clock time read as UTC). 25569 is 1 January
// 1970 as a day serial. The serials hold local wall-clock time, so the graph shows the axis
// in UTC and the wall-clock reads back unchanged, DST or not.
inline double daySerialToAxisSeconds(double serial) {
    return (serial - 25569.0) * 86400.0;
}
inline double axisSecondsToDaySerial(double seconds) {
    return seconds / 86400.0 + 25569.0;
}

inline constexpr double MsPerDay = 86400000.0;
