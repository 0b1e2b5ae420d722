/*
 * Checks day serials: days since 30/12/1899, with the time of day as the fraction. Also checks
 * chart axis seconds, counted from 1/1/1970 with the wall clock taken as UTC.
 */
#include "base/DaySerial.h"

#include <gtest/gtest.h>

TEST(DaySerial, KnownDateConvertsBothWays) {
    const QDateTime t(QDate(2022, 6, 1), QTime(8, 30, 15));
    // 8:30:15 is 30615 of 86400 seconds, 0.354340 of a day.
    EXPECT_NEAR(toDaySerial(t), 44713.354340, 5e-7);
    EXPECT_EQ(fromDaySerial(toDaySerial(t)), t);
    EXPECT_EQ(fromDaySerial(0.0), QDateTime(QDate(1899, 12, 30), QTime(0, 0)));
}

TEST(DaySerial, AxisSecondsAreTheWallClockAsUtc) {
    const double serial = toDaySerial(QDateTime(QDate(1970, 1, 2), QTime(0, 0, 1)));
    EXPECT_NEAR(daySerialToAxisSeconds(serial), 86401.0, 1e-4);
    EXPECT_NEAR(axisSecondsToDaySerial(86401.0), serial, 1e-9);
}
