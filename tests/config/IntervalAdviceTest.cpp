#include "config/IntervalAdvice.h"

#include <gtest/gtest.h>

TEST(IntervalAdvice, TheMinimumInTheChosenUnitAndItsWarning) {
    // 10 COM meters at 200 ms: 10 × 250 × 125 / 100 = 3125; 4 TCP at 400: 2250; 5375 → 5400.
    EXPECT_EQ(IntervalAdvice::recommendedMinimumMs(10, 200, 4, 400), 5400);
    EXPECT_EQ(IntervalAdvice::recommendedMinimumMs(0, 200, 0, 200), 100);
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
