/*
 * Checks PlotSeries by adding labelled series to the left or right axis and widening each with its
 * values. It then checks four things: the span each axis gets, the cap of MaxSeries series and how
 * colours are handed out, how equal limit lines are moved apart, and where each series' graphs sit
 * in the chart. The range test is table driven, and each row may remove one label before both axes
 * are read.
 */
#include "views/PlotSeries.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
// (label, left, values) added in order.
struct Added {
    const char* label;
    bool left;
    std::vector<double> values;
};

// The index that add returns is passed to widen, so each value widens only the series just added;
// every caller here adds three series at most, well under the cap at which add returns -1.
PlotSeries plotted(const std::vector<Added>& series) {
    PlotSeries p;
    for (const Added& a : series) {
        const int i = p.add(a.label, a.left);
        for (double v : a.values)
            p.widen(i, v);
    }
    return p;
}
} // namespace

TEST(PlotSeries, EachAxisSpansTheSeriesOnIt) {
    struct Row {
        const char* what;
        std::vector<Added> series;
        const char* removed;
        double leftLo, leftHi; // NAN: empty
        double rightLo, rightHi;
    };
    // NaN marks an axis expected to be empty; the check below tests it with isnan, because NaN
    // never compares equal.
    const double none = NAN;
    const Row rows[] = {
        {"one each side", {{"A", true, {3, 7}}, {"B", false, {-2, 40}}}, "", 3, 7, -2, 40},
        {"two on the left", {{"A", true, {3, 7}}, {"C", true, {5, 12}}}, "", 3, 12, none, none},
        {"the wider one removed",
         {{"A", true, {3, 7}}, {"C", true, {5, 12}}},
         "C",
         3,
         7,
         none,
         none},
        {"the last on a side removed",
         {{"A", true, {3}}, {"B", false, {4}}},
         "B",
         3,
         4,
         none,
         none},
        {"one value is one unit tall", {{"A", true, {5, 5}}}, "", 5, 6, none, none},
        {"a series without values", {{"A", true, {}}}, "", none, none, none, none},
    };
    // Ranges are worked out again from the series left, not only widened: A 3..7 with C 5..12
    // gives 3..12, and removing C brings it back to 3..7. A single value 5 spans 5..6.
    for (const Row& r : rows) {
        PlotSeries p = plotted(r.series);
        // A non-empty label names the one series to drop before both axes are checked.
        if (*r.removed) p.remove(r.removed);
        for (const bool left : {true, false}) {
            const PlotSeries::Range got = p.axisRange(left);
            const double lo = left ? r.leftLo : r.rightLo;
            const double hi = left ? r.leftHi : r.rightHi;
            if (std::isnan(lo)) {
                EXPECT_TRUE(got.empty()) << r.what << (left ? " left" : " right");
            } else {
                EXPECT_EQ(got.lo, lo) << r.what << (left ? " left" : " right");
                EXPECT_EQ(got.hi, hi) << r.what << (left ? " left" : " right");
            }
        }
    }
}

// Colours start out equal to the indices 0..7, and a ninth add is refused with -1 while the count
// stays 8. Removing M2 shifts M3..M7 down one index, so M8 lands at index 7 and takes the freed
// colour 2.
TEST(PlotSeries, EightSeriesAtMostEachWithAColourNoOtherHas) {
    PlotSeries p;
    for (int i = 0; i < PlotSeries::MaxSeries; ++i) {
        ASSERT_EQ(p.add(QString("M%1").arg(i), i % 2 == 0), i);
        EXPECT_EQ(p.at(i).colour, i);
    }
    EXPECT_EQ(p.add("M8", true), -1);
    EXPECT_EQ(p.count(), 8);
    EXPECT_EQ(p.countOn(true), 4);
    // A freed colour goes to the next series; the order of the others stays.
    p.remove("M2");
    EXPECT_EQ(p.add("M8", true), 7);
    EXPECT_EQ(p.at(7).colour, 2);
    EXPECT_EQ(p.labels(), QStringList({"M0", "M1", "M3", "M4", "M5", "M6", "M7", "M8"}));
    EXPECT_EQ(p.indexOf("M3"), 2);
    EXPECT_FALSE(p.contains("M2"));
}

// Repeats of a limit value are moved up 0.02 per earlier series on the same value. Lows 50, 50, 50
// become 50, 50.02 and 50.04; highs 150, 200, 150 become 150, 200 and 150.02, because only the
// second 150 collides.
TEST(PlotSeries, EqualLimitsAreDrawnApartInSeriesOrder) {
    PlotSeries p = plotted({{"A", true, {}}, {"B", false, {}}, {"C", true, {}}});
    p.setLimitLines({50, 50, 50}, {150, 200, 150});
    EXPECT_EQ(p.at(0).lowLine, 50);
    EXPECT_EQ(p.at(1).lowLine, 50.02);
    EXPECT_EQ(p.at(2).lowLine, 50.04);
    EXPECT_EQ(p.at(0).highLine, 150);
    EXPECT_EQ(p.at(1).highLine, 200);
    EXPECT_EQ(p.at(2).highLine, 150.02);
    // After a removal the lines are worked out again for the series that are left.
    p.remove("A");
    p.setLimitLines({50, 50}, {200, 150});
    EXPECT_EQ(p.at(0).lowLine, 50);
    EXPECT_EQ(p.at(1).lowLine, 50.02);
    EXPECT_EQ(p.at(1).highLine, 150);
    // The chart holds each series' values, lower and upper limit line, series after series.
    EXPECT_EQ(PlotSeries::graphIndex(0, PlotSeries::Values), 0);
    EXPECT_EQ(PlotSeries::graphIndex(2, PlotSeries::LowerLimit), 7);
    EXPECT_EQ(PlotSeries::graphIndex(7, PlotSeries::UpperLimit), 23);
}
