/*
 * Tests the bar-graph model that SetUpGraph builds from a Model: one position per meter in adapter
 * order, with its limits, the latest values and the session extremes. SetBar feeds a reading to
 * one position and reports through a Change which extremes moved and whether the bar now has no
 * data, and tip formats the hover text. Free functions size the graph and its dots and check the
 * y-axis inputs. The fixture has three meters: A1 with limits 10 and 90, A2 with none, and B1 with
 * only an upper limit of 50.
 */
#include "views/BarGraphData.h"

#include "support/ModelBuilder.h"
#include "support/QtPrint.h"

#include <gtest/gtest.h>

namespace {
class BarGraphDataTest : public ::testing::Test {
protected:
    BarGraphDataTest() {
        const int a = addAdapter(m, "TCP", " A : 127.0.0.5");
        addMeter(m, a, "A1", "1", 1, 10, 90);
        addMeter(m, a, "A2", "1", 2);
        const int b = addAdapter(m, "COM", " B : COM4");
        addMeter(m, b, "B1", "1", 3, NoLowerLimit, 50);
        bars.SetUpGraph(m);
    }
    Model m;
    BarGraphData bars;
};

TEST_F(BarGraphDataTest, OnePositionPerMeterWithItsLimits) {
    EXPECT_EQ(bars.MIBGC, 3);
    EXPECT_EQ(bars.MLabelsInBarGraph, QStringList({"A1", "A2", "B1"}));
    EXPECT_EQ(bars.XValues, (std::vector<double>{0, 1, 2}));
    EXPECT_EQ(bars.HiValues, (std::vector<double>{90, NoUpperLimit, 50}));
    EXPECT_EQ(bars.LoValues, (std::vector<double>{10, NoLowerLimit, NoLowerLimit}));
    // The session highs start at -999999 and the lows at 999999, so a bar's first real reading
    // becomes both its highest and its lowest.
    EXPECT_EQ(bars.MaxThisSession, (std::vector<double>(3, -999999)));
    EXPECT_EQ(bars.MinThisSession, (std::vector<double>(3, 999999)));
}

TEST_F(BarGraphDataTest, ReadingsKeepLatestHighestAndLowest) {
    struct Row {
        int meter; // A1, A2, B1; 9: none such
        std::optional<double> flow;
        int p;
        bool newMax, newMin, newMaxAll, newMinAll;
    };
    // MaxAll and MinAll start at 0, as the fresh set-up at the end confirms. The first 0 on A2
    // therefore sets neither all-time flag, while 5 on A1 sets newMaxAll. -4 on B1 is the first
    // value below 0 and so the first newMinAll. Positions 9 and -1 lie outside the three bars, so
    // they come back as p -1 with no flags.
    const QList<Row> rows{
        {1, 0, 1, true, true, false, false}, // a first 0 is both highest and lowest
        {0, 5, 0, true, true, true, false},
        {0, 3, 0, false, true, false, false},
        {0, 8, 0, true, false, true, false},
        {0, std::nullopt, 0, false, false, false, false}, // missing: no value changes
        {2, -4, 2, true, true, false, true},
        {9, 1, -1, false, false, false, false},
        {-1, 1, -1, false, false, false, false},
    };
    for (const Row& r : rows) {
        const BarGraphData::Change c = bars.SetBar(r.meter, r.flow);
        const double flow = r.flow.value_or(NoValue);
        EXPECT_EQ(c.p, r.p) << r.meter << " " << flow;
        EXPECT_EQ(c.newMax, r.newMax) << flow;
        EXPECT_EQ(c.newMin, r.newMin) << flow;
        EXPECT_EQ(c.newMaxAll, r.newMaxAll) << flow;
        EXPECT_EQ(c.newMinAll, r.newMinAll) << flow;
    }
    // A1 keeps 8, its last real reading, because the missing reading after it left Values alone.
    EXPECT_EQ(bars.Values, (std::vector<double>{8, 0, -4}));
    EXPECT_EQ(bars.MaxThisSession, (std::vector<double>{8, 0, -4}));
    EXPECT_EQ(bars.MinThisSession, (std::vector<double>{3, 0, -4}));
    EXPECT_EQ(bars.MaxAll, 8);
    EXPECT_EQ(bars.MinAll, -4);

    bars.SetUpGraph(m); // a new set-up starts again
    EXPECT_EQ(bars.MaxAll, 0);
    EXPECT_EQ(bars.Values, (std::vector<double>(3, 0)));
}

TEST_F(BarGraphDataTest, AFailedReadingShowsTheMeterWithoutDataUntilTheNextValue) {
    // Parameter 1 gets the units "scfm" and one parameter is configured; set up again, the graph
    // takes that as its units title.
    m.P.ParamMPTypes[0] = "1";
    m.P.ParamMPUnits[0] = "scfm";
    m.Sel.CVMLConfigCount = 1;
    bars.SetUpGraph(m);
    EXPECT_EQ(bars.unitsTitle(), "scfm");
    const LocaleFormat fs;
    bars.SetBar(0, 41.5); // A1
    bars.SetBar(0, 40);
    // The tip shows the label, then the value to two decimals with the units, then the session
    // high and low. A2, with nothing read yet, shows only 0.00 and no extremes. Position 3 is past
    // the last bar, so its tip is empty.
    EXPECT_EQ(bars.tip(0, fs), "A1\n40.00 scfm\nHighest 41.50  Lowest 40.00");
    EXPECT_TRUE(bars.SetBar(0, std::nullopt).noData);
    EXPECT_TRUE(bars.NoData[0]);
    EXPECT_EQ(bars.Values[0], 40); // the last value, drawn as old
    EXPECT_EQ(bars.tip(0, fs), "A1\nNo data\nHighest 41.50  Lowest 40.00");
    EXPECT_FALSE(bars.SetBar(0, 42).noData);
    EXPECT_FALSE(bars.NoData[0]);
    EXPECT_EQ(bars.tip(1, fs), "A2\n0.00 scfm"); // nothing read yet
    EXPECT_EQ(bars.tip(3, fs), "");
}

TEST(BarGraphSizes, WidthAndDots) {
    EXPECT_EQ(barGraphWidth(60, 100), 970);
    EXPECT_EQ(barGraphWidth(60, 3), 250);
    EXPECT_EQ(barGraphWidth(60, 20), 370);
    struct Row {
        int width, n, w3, w4;
    };
    // Dot sizes shrink as more bars share a width. 20 bars on 600 give 10 and 7, 60 bars give 3
    // and 2, and zero bars give 10 and 10.
    for (const Row& r : {Row{600, 20, 10, 7}, Row{600, 60, 3, 2}, Row{600, 100, 2, 2},
                         Row{600, 0, 10, 10}, Row{270, 10, 9, 6}}) {
        EXPECT_EQ(barDotSizes(r.width, r.n), std::make_pair(r.w3, r.w4)) << r.width << " " << r.n;
    }
}

TEST(BarGraphYAxis, InputsAreChecked) {
    struct Row {
        QString max, min;
        QString message;
        bool focusMax;
    };
    // An empty message means the inputs are accepted. A maximum of 0 passes even with "junk" as
    // the minimum, while 100 with "x" fails. "1e3" fails because only integers are taken. Equal
    // bounds fail and put focus on the maximum. focusMax is checked only for the rows that fail.
    for (const Row& r :
         {Row{"0", "junk", "", false}, Row{"100", "0", "", false}, Row{"100", "-20", "", false},
          Row{"1e3", "0", "1e3 is not a valid maximum - enter an integer", true},
          Row{"100", "x", "x is not a valid minimum - enter an integer", false},
          Row{"100", "100", "Maximum must be greater than Minimum", true}}) {
        int yMax = 0, yMin = 0;
        bool focusMax = false;
        EXPECT_EQ(checkYAxisInputs(r.max, r.min, yMax, yMin, focusMax), r.message)
            << r.max.toStdString();
        if (!r.message.isEmpty()) {
            EXPECT_EQ(focusMax, r.focusMax) << r.max.toStdString();
        }
    }
}
} // namespace
