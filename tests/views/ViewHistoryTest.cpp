/*
 * Tests that ViewHistory steps back and forward through recorded axis views, enables Back and Fwd
 * only where there is a view to move to, drops the views ahead when a new one is recorded after
 * going back, and keeps one entry after its resets.
 */
#include "views/ViewHistory.h"

#include <gtest/gtest.h>

namespace {
// Each bound is offset from x, so xMin tells which view came back.
AxisView view(double x) {
    return {x, x + 1, x, x + 2, x, x + 3};
}

TEST(ViewHistory, BackAndFwdStepThroughRecordedViews) {
    ViewHistory h;
    h.resetCounters();
    h.SetArraytoAxes(0, view(0)); // the first drawing
    EXPECT_FALSE(h.BackEnabled);
    EXPECT_FALSE(h.FwdEnabled);

    h.ViewAdded(view(1)); // zoom
    h.ViewAdded(view(2)); // zoom
    EXPECT_TRUE(h.BackEnabled);
    EXPECT_FALSE(h.FwdEnabled);

    AxisView v;
    ASSERT_TRUE(h.back(v));
    EXPECT_EQ(v.xMin, 1);
    EXPECT_TRUE(h.FwdEnabled);
    EXPECT_TRUE(h.BackEnabled);
    ASSERT_TRUE(h.back(v));
    EXPECT_EQ(v.xMin, 0);
    // For view(0) the last bound is 0 + 3, so all six bounds are restored, not only xMin.
    EXPECT_EQ(v.yrMax, 3);
    EXPECT_FALSE(h.BackEnabled);
    EXPECT_FALSE(h.back(v));

    ASSERT_TRUE(h.fwd(v));
    EXPECT_EQ(v.xMin, 1);
    EXPECT_TRUE(h.FwdEnabled);
    ASSERT_TRUE(h.fwd(v));
    EXPECT_EQ(v.xMin, 2);
    EXPECT_FALSE(h.FwdEnabled);
    EXPECT_FALSE(h.fwd(v));
}

TEST(ViewHistory, RecordingAfterGoingBackDropsTheViewsAhead) {
    // Zoom, zoom, Back, Back, then a new zoom: "Fwd" is off and the two views are gone.
    ViewHistory h;
    h.SetArraytoAxes(0, view(0));
    h.ViewAdded(view(1));
    h.ViewAdded(view(2));
    AxisView v;
    h.back(v);
    h.back(v);
    h.ViewAdded(view(7));
    EXPECT_FALSE(h.FwdEnabled);
    EXPECT_TRUE(h.BackEnabled);
    // Two Backs leave the count at 0, so the new view becomes entry 1 and the maximum falls from 2
    // to 1.
    EXPECT_EQ(h.PanZoomCount, 1);
    EXPECT_EQ(h.PanZoomCountMax, 1);
    EXPECT_EQ(h.XAxisMin, (std::vector<double>{0, 7}));
    EXPECT_FALSE(h.fwd(v));
}

TEST(ViewHistory, ResetsKeepOneEntry) {
    ViewHistory h;
    h.ViewAdded(view(1));
    h.ViewAdded(view(2));
    h.resetArrays();
    for (const auto* a :
         {&h.XAxisMin, &h.XAxisMax, &h.YAxisMin, &h.YAxisMax, &h.YRAxisMin, &h.YRAxisMax})
        EXPECT_EQ(a->size(), 1u);
    h.resetCounters();
    EXPECT_EQ(h.PanZoomCount, 0);
    EXPECT_EQ(h.PanZoomCountMax, 0);
    EXPECT_FALSE(h.BackEnabled);
    EXPECT_FALSE(h.FwdEnabled);
}
} // namespace
