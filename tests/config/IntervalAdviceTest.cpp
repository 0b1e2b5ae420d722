/*
 * Checks that IntervalAdvice::shown turns a millisecond minimum into text in the chosen unit
 * (90000 ms is "1.5" minutes), and that warn is true only when a numeric entry falls below that
 * minimum.
 */
#include "config/IntervalAdvice.h"

#include <gtest/gtest.h>

TEST(IntervalAdvice, TheMinimumInTheChosenUnitAndItsWarning) {
    struct Row {
        qint64 ms;
        const char* unit;
        const char* shown;
    };
    for (const Row& r : {Row{2500, "seconds", "2.5"}, Row{2500, "milliseconds", "2500"},
                         Row{90000, "minutes", "1.5"}, Row{1000, "hours", "0.000277778"}})
        EXPECT_EQ(IntervalAdvice::shown(r.ms, r.unit), r.shown) << r.unit;
    EXPECT_TRUE(IntervalAdvice::warn("2.5", "2"));
    EXPECT_FALSE(IntervalAdvice::warn("2.5", "3"));
    EXPECT_FALSE(IntervalAdvice::warn("2.5", "x"));
}
