/*
 * Checks the graph view's helper functions, each test feeding fixed inputs and comparing exact
 * outputs. The moving-average tests turn x values back into log line numbers and collect what
 * movingAverage hands to its point and gap callbacks. The other tests cover the first line a live
 * graph plots, the spreading of equal limit lines, axis titles and ranges, coordinate and label
 * texts, whole-number parsing, and the format of time tick labels. The tests share no state.
 */
#include "views/GraphData.h"

#include "base/DaySerial.h"
#include "support/QtPrint.h"

#include <QDateTime>
#include <gtest/gtest.h>

namespace {
using Points = std::vector<std::pair<double, double>>;

// The x values are day serials 44000 + j, so the callback's x becomes the 1-based line number j +
// 1 again. ys.size() is passed as the end of the data.
Points average(const std::vector<double>& ys, int start, int N) {
    std::vector<double> xs;
    for (size_t j = 0; j < ys.size(); ++j)
        xs.push_back(44000.0 + double(j)); // line j+1
    Points out;
    movingAverage(xs, ys, start, int(ys.size()), N,
                  [&](double x, double y) { out.emplace_back(x - 44000.0 + 1, y); });
    return out; // (line number, value)
}

TEST(MovingAverage, PlotsFromTheEndOfTheFirstWindow) {
    const double M = NoValue;
    struct Row {
        const char* what;
        std::vector<double> ys;
        int start;
        int N;
        Points points;
    };
    const std::vector<Row> rows{
        {"N = 1 on 10 lines plots lines 2 to 10",
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
         0,
         1,
         {{2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}, {8, 8}, {9, 9}, {10, 10}}},
        {"N = 3 on 1..5", {1, 2, 3, 4, 5}, 0, 3, {{4, 3}, {5, 4}}},
        {"missing values stay out of the mean", {2, M, 4, M, 8}, 0, 2, {{3, 4}, {4, 4}, {5, 8}}},
        {"a window without a valid value adds no point", {1, 2, M, M, 5}, 0, 2, {{3, 2}, {5, 5}}},
        {"a missing reading adds no point", {1, 2, M, 4}, 0, 1, {{2, 2}, {4, 4}}},
        {"the window starts at start", {9, 9, 1, 2, 3}, 2, 1, {{4, 2}, {5, 3}}},
        {"a log of one line plots nothing", {7}, 0, 1, {}},
    };
    for (const Row& r : rows)
        EXPECT_EQ(average(r.ys, r.start, r.N), r.points) << r.what;
}

TEST(MovingAverage, ARunOfEmptyWindowsIsMarkedOnceAsAGap) {
    const double M = NoValue;
    const std::vector<double> ys{1, 2, M, M, M, 6, M, M, 9};
    std::vector<double> xs;
    for (size_t j = 0; j < ys.size(); ++j)
        xs.push_back(double(j + 1)); // line numbers
    struct Row {
        int N;
        Points points;
        std::vector<double> gaps;
    };
    for (const Row& r : {Row{2, {{3, 2}, {6, 6}, {7, 6}, {9, 9}}, {4, 8}},
                         Row{1, {{2, 2}, {6, 6}, {9, 9}}, {3, 7}}}) {
        Points points;
        std::vector<double> gaps;
        movingAverage(
            xs, ys, 0, int(ys.size()), r.N, [&](double x, double y) { points.emplace_back(x, y); },
            [&](double x) { gaps.push_back(x); });
        EXPECT_EQ(points, r.points) << r.N;
        EXPECT_EQ(gaps, r.gaps) << r.N;
    }
}

TEST(MovingAverage, TheLiveGraphTakesTheLatest3000Lines) {
    // A live log of 5000 lines: a newly plotted meter shows lines 2001 to 5000.
    std::vector<double> ys(5000);
    for (size_t j = 0; j < ys.size(); ++j)
        ys[j] = double(j + 1);
    const int start = firstPlottedIndex(5000, false);
    const Points p = average(ys, start, 1);
    ASSERT_EQ(p.size(), 3000u);
    EXPECT_EQ(p.front(), std::make_pair(2001.0, 2001.0));
    EXPECT_EQ(p.back(), std::make_pair(5000.0, 5000.0));

    // With 3001 lines or fewer, drawing starts at index 0.
    EXPECT_EQ(firstPlottedIndex(3000, false), 0);
    EXPECT_EQ(firstPlottedIndex(3001, false), 0);
    EXPECT_EQ(firstPlottedIndex(5000, true), 0); // old logs are drawn in full
}

TEST(GraphLimits, EqualLimitsAreDrawnApart) {
    struct Row {
        std::vector<double> limits;
        std::vector<double> drawn;
    };
    // Each repeat of a limit already seen is drawn 0.02 above the previous copy, negative limits
    // included. An empty list stays empty.
    for (const Row& r : {Row{{50, 50}, {50, 50.02}}, Row{{50, 60, 50, 50}, {50, 60, 50.02, 50.04}},
                         Row{{-10000, -10000}, {-10000, -9999.98}}, Row{{}, {}}}) {
        const std::vector<double> g = limitOffsets(r.limits);
        ASSERT_EQ(g.size(), r.drawn.size());
        for (size_t i = 0; i < g.size(); ++i)
            EXPECT_DOUBLE_EQ(g[i], r.drawn[i]);
    }
}

TEST(AxisTitle, NamesEveryParameterOnceJoinedByOr) {
    QString title;
    // The prefix is added once and the names are joined by "  or  ". Adding a name already there
    // leaves the title unchanged.
    title = withAxisTitle(title, "R: ", "Flow {scfm}");
    EXPECT_EQ(title, "R: Flow {scfm}");
    title = withAxisTitle(title, "R: ", "Flow {scfm}");
    EXPECT_EQ(title, "R: Flow {scfm}");
    title = withAxisTitle(title, "R: ", "Pressure {psi}");
    EXPECT_EQ(title, "R: Flow {scfm}  or  Pressure {psi}");
}

TEST(AxisRanges, MarginsAndDoubling) {
    // A margin of a tenth of the span of 10 is added on each side.
    EXPECT_EQ(withMargins(10, 20), std::make_pair(9.0, 21.0));
    // Double X on a view from 10:00 to 12:00 shows 09:00 to 13:00.
    const double day = 44713;
    // The two-hour view centred on 11:00 doubles to four hours around the same centre.
    const auto [lo, hi] = doubled(day + 10.0 / 24, day + 12.0 / 24);
    EXPECT_EQ(fromDaySerial(lo).time(), QTime(9, 0));
    EXPECT_EQ(fromDaySerial(hi).time(), QTime(13, 0));
}

TEST(Coordinates, TimeAndValueTexts) {
    const LocaleFormat point;
    const LocaleFormat comma(QChar(','), QChar('.'), QChar(':'));
    const double t = toDaySerial(QDateTime(QDate(2022, 6, 1), QTime(8, 30, 15)));
    // The date part is day and month, joined by '/' in the default format and by '.' in the comma
    // format.
    EXPECT_EQ(coordsTimeText(point, t), "01/06 08:30");
    EXPECT_EQ(coordsTimeText(comma, t), "01.06 08:30");
    struct Row {
        double v;
        QString text;
    };
    for (const Row& r :
         {Row{12.345, "12.35"}, Row{12.5, "12.5"}, Row{100, "100"}, Row{0.5, ".5"},
          Row{-0.25, "-.25"}, Row{0, "0"}, Row{-0.001, "0"}, Row{-1234.5, "-1234.5"}}) {
        EXPECT_EQ(coordsValueText(point, r.v), r.text) << r.v;
    }
    EXPECT_EQ(coordsValueText(comma, 12.5), "12,5");
}

TEST(AveragingLabel, SaysWhatIsDrawn) {
    const LocaleFormat fs;
    const double t = toDaySerial(QDateTime(QDate(2022, 6, 1), QTime(8, 30, 15)));
    // An N of 1 with the flag set says nothing is averaged. With the flag set and N of 5, the text
    // adds the full time t to the second.
    EXPECT_EQ(averagedOverText(fs, "1", 1, true, t), "Not averaged - all values");
    EXPECT_EQ(averagedOverText(fs, "5", 5, false, t), "Averaged Over 5");
    EXPECT_EQ(averagedOverText(fs, "5", 5, true, t), "Averaged Over 5 to 01/06/2022 08:30:15");
}

TEST(WholeNumbers, AsTyped) {
    struct Row {
        QString text;
        bool ok;
        int value;
    };
    for (const Row& r :
         {Row{"3", true, 3}, Row{" 12 ", true, 12}, Row{"-3", true, -3}, Row{"0", true, 0},
          Row{"2.5", false, 0}, Row{"abc", false, 0}, Row{"", false, 0}}) {
        int v = 0;
        EXPECT_EQ(parseWholeNumber(r.text, v), r.ok) << r.text.toStdString();
        if (r.ok) {
            EXPECT_EQ(v, r.value);
        }
    }
}
} // namespace

TEST(TimeTicks, TheLabelFormatFollowsTheTickSpacing) {
    constexpr double Day = 86400;
    // The start is fixed in UTC, so the spans do not depend on the local zone.
    const double june = QDateTime(QDate(2022, 6, 1), QTime(8, 0), Qt::UTC).toSecsSinceEpoch();
    const struct {
        double step, span;
        const char* format;
    } cases[] = {
        {5, 60, "hh:mm:ss"},
        {30, 600, "hh:mm:ss"},
        {60, 3600, "MMM dd hh:mm"},
        {6 * 3600, 2 * Day, "MMM dd hh:mm"},
        {Day, 10 * Day, "MMM dd"},
        {7 * Day, 120 * Day, "MMM dd"},       // June to September
        {14 * Day, 300 * Day, "MMM dd yyyy"}, // into the next year
        {90 * Day, 3 * 365 * Day, "MMM dd yyyy"},
    };
    // Steps under a minute show seconds, steps under a day show month, day and time, and longer
    // steps show month and day. The year is added once the span runs into the next year, as 300
    // days from June does.
    for (const auto& c : cases)
        EXPECT_EQ(timeTickFormat(c.step, june, june + c.span), c.format) << c.step << " " << c.span;
}
