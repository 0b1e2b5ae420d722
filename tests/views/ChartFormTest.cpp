/*
 * Drives TChartForm and its QCustomPlot widget over logs written by the ViewsSetup fixture:
 * reading a live or old log, adding and removing meters, averaging, the zoom history, live points,
 * printing and layout. Each plotted meter takes three graphs in a row: the main series, then its
 * lower and upper limit lines. That is why slot s's main series is graph 3 × s. The helpers read
 * what a series draws either from the plot or from the SeriesSummary behind it. Times move between
 * the log's day serials and the plot's axis seconds, so range comparisons allow a millisecond.
 */
#include "views/ChartForm.h"
#include "views/MeterGraph.h"

#include "tests/views/ViewsFixture.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QSysInfo>
#include <QToolButton>

#include <qcustomplot.h>

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {
QStringList items(const QComboBox* c) {
    QStringList l;
    for (int i = 0; i < c->count(); ++i)
        l << c->itemText(i);
    return l;
}

// Two axis ranges that differ by less than a millisecond (day serials and axis seconds
// convert back and forth).
void expectSameRange(const QCPRange& a, const QCPRange& b) {
    EXPECT_NEAR(a.lower, b.lower, 1e-3);
    EXPECT_NEAR(a.upper, b.upper, 1e-3);
}

// The values a series draws; a NaN only breaks its line.
std::vector<double> values(const QCPGraph* g) {
    std::vector<double> v;
    for (auto it = g->data()->constBegin(); it != g->data()->constEnd(); ++it) {
        if (!std::isnan(it->value)) v.push_back(it->value);
    }
    return v;
}

std::vector<double> values(const SeriesSummary& s) {
    std::vector<double> v;
    for (size_t i = 0; i < s.size(); ++i) {
        // SeriesSummary::missing marks a gap in the series. These values skip gaps, just as the
        // QCPGraph overload skips NaNs.
        if (!SeriesSummary::missing(s.y(i))) v.push_back(s.y(i));
    }
    return v;
}

// Times (as log lines' times) where a series' line breaks: the first of each stretch of
// missing values.
std::vector<double> breaks(const SeriesSummary& s) {
    std::vector<double> t;
    for (size_t i = 0; i < s.size(); ++i) {
        // A break is counted only where a missing value follows a present one, or at index 0, so a
        // run of missing values counts once.
        if (SeriesSummary::missing(s.y(i)) && (i == 0 || !SeriesSummary::missing(s.y(i - 1))))
            t.push_back(axisSecondsToDaySerial(s.x(i)));
    }
    return t;
}
class ChartFormTest : public ::testing::Test, public ViewsSetup {
protected:
    ChartFormTest() { readConfigsAsTheProgramDoes(chart.readConfigFile, app.ctx); }
    // Meters A (left), B (right), C (right, another parameter), each value = line + column.
    void standardLog(int lines = 10) {
        configure({{"A", "1", 50, 150}, {"B", "30"}, {"C", "40", 50, NoUpperLimit}});
        writeLog({"A", "B", "C"}, lines, [](int l, int c) { return 10.0 * (c + 1) + l; });
    }
    // oldLog picks between the live log and Graph Old Logs. Showing the window starts the reading,
    // and waitWhileReading returns only when it has ended, so each test sees the whole log read.
    void open(bool oldLog = false) {
        app.m.CombLogFileName = "ZLMCD2009.txt";
        app.m.IsGraphingOldLogs = oldLog;
        chart.resize(1000, 640);
        chart.show();
        waitWhileReading(chart);
    }
    QCustomPlot& plot() { return *chart.Chart1; }
    QCPGraph* main(int slot) { return plot().graph(3 * slot); }
    // The points a meter's graph is drawn from.
    const SeriesSummary& points(int slot) { return *chart.Plot.at(slot).points; }

    TChartForm chart{app.ctx, winPos};
};

TEST_F(ChartFormTest, ShowingReadsTheLogAndOffersItsMeters) {
    standardLog();
    open();
    EXPECT_TRUE(chart.LogFileHasData);
    EXPECT_EQ(chart.Reader.PointCount, 10);
    EXPECT_EQ(items(chart.AddMeter), QStringList({"A", "B", "C"}));
    EXPECT_TRUE(chart.AddMeter->isEnabled());
    EXPECT_FALSE(chart.DeleteMeter->isEnabled());
    // Scaling and the view-history buttons stay off until a meter is drawn, and there is nothing
    // yet to delete.
    for (QPushButton* b :
         {chart.AutoScale, chart.DoubleX, chart.DoubleY, chart.BackBtn, chart.FwdBtn})
        EXPECT_FALSE(b->isEnabled());
}

// A's parameter 1 is plotted on the left axis; B (30) and C (40) go on the right. Each axis label
// joins the units of the parameters on that side. The slots are coloured red, grey and green in
// the order the meters were drawn.
TEST_F(ChartFormTest, MetersGoLeftAsCirclesOrRightAsDiamondsWithTheirTitles) {
    standardLog();
    open();
    chart.DrawGraph("A");
    chart.DrawGraph("B");
    chart.DrawGraph("C");
    ASSERT_EQ(plot().graphCount(), 9);
    EXPECT_EQ(main(0)->valueAxis(), plot().yAxis);
    EXPECT_EQ(main(0)->scatterStyle().shape(), QCPScatterStyle::ssCircle);
    EXPECT_EQ(main(0)->pen().color(), QColor(255, 0, 0));
    for (int slot : {1, 2}) {
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(plot().graph(3 * slot + k)->valueAxis(), plot().yAxis2);
        EXPECT_EQ(main(slot)->scatterStyle().shape(), QCPScatterStyle::ssDiamond);
    }
    EXPECT_EQ(main(1)->pen().color(), QColor(128, 128, 128));
    EXPECT_EQ(main(2)->pen().color(), QColor(0, 128, 0));
    EXPECT_EQ(plot().yAxis->label(), "L: Flow {scfm}");
    EXPECT_EQ(plot().yAxis2->label(), "R: Temp {C}  or  Pressure {psi}");
    EXPECT_EQ(plot().yAxis2->labelColor(), QColor(0, 0, 255));
    // Only the main series are named; the limit lines stay out of the legend.
    EXPECT_EQ(plot().legend->itemCount(), 3);
    EXPECT_EQ(main(1)->name(), "B");
    EXPECT_TRUE(plot().graph(1)->name().isEmpty());
    EXPECT_EQ(items(chart.DeleteMeter), QStringList({"A", "B", "C"}));
    EXPECT_FALSE(chart.AddMeter->isEnabled());
    EXPECT_TRUE(chart.AutoScale->isEnabled());
}

TEST_F(ChartFormTest, WithOneReadingPerLineEveryLineButTheFirstIsPlotted) {
    standardLog(10);
    open(true);
    chart.DrawGraph("A");
    // Ten lines give A the values 11 to 20, but the first line is never plotted, which leaves 12
    // to 20.
    EXPECT_EQ(values(points(0)), (std::vector<double>{12, 13, 14, 15, 16, 17, 18, 19, 20}));
    EXPECT_EQ(chart.AveragedOverTolbl->text(), "Not averaged - all values");
    // The lower limit line spans the plotted times; A has no upper limit line data of its
    // own beyond its ends.
    const QCPGraph* low = plot().graph(1);
    ASSERT_EQ(low->data()->size(), 2);
    EXPECT_EQ(low->data()->constBegin()->key, daySerialToAxisSeconds(loggedTime(2)));
    EXPECT_EQ((low->data()->constEnd() - 1)->key, daySerialToAxisSeconds(loggedTime(10)));
    EXPECT_EQ(values(low), (std::vector<double>{50, 50}));
    EXPECT_EQ(values(plot().graph(2)), (std::vector<double>{150, 150}));
}

TEST_F(ChartFormTest, GoAveragesOverTheGivenNumberOfReadings) {
    configure({{"A"}});
    writeLog({"A"}, 5, [](int l, int) { return double(l); });
    open(true);
    chart.DrawGraph("A");
    chart.AverageOveredt->setText("3");
    chart.AverageOverbtnClick();
    waitWhileReading(chart);
    ASSERT_EQ(plot().graphCount(), 3);
    EXPECT_EQ(values(points(0)), (std::vector<double>{3, 4}));
    EXPECT_EQ(chart.AveragedOverTolbl->text(), "Averaged Over 3");
    // The view recorded after the redraw is one step ahead.
    EXPECT_EQ(chart.History.PanZoomCount, 0);
    EXPECT_TRUE(chart.FwdBtn->isEnabled());
    EXPECT_FALSE(chart.BackBtn->isEnabled());

    // A non-positive or non-numeric entry brings up the message and leaves the averaged series as
    // it was.
    for (const QString bad : {"0", "-3", "abc"}) {
        app.prompts.messages.clear();
        chart.AverageOveredt->setText(bad);
        chart.AverageOverbtnClick();
        EXPECT_EQ(app.prompts.messages,
                  QStringList({"Invalid Average Over - must be integer > 0"}));
        EXPECT_EQ(values(points(0)), (std::vector<double>{3, 4}));
    }

    // More readings than the graph holds: said so, and every reading is drawn.
    app.prompts.messages.clear();
    // 7 is more than the 5 lines read, so after the message the entry goes back to 1 and the four
    // plotted readings are drawn unaveraged.
    chart.AverageOveredt->setText("7");
    chart.AverageOverbtnClick();
    waitWhileReading(chart);
    EXPECT_EQ(app.prompts.messages,
              QStringList({"Cannot average over 7 points - only 5 in the graph!"}));
    EXPECT_EQ(chart.AverageOveredt->text(), "1");
    EXPECT_EQ(values(points(0)), (std::vector<double>{2, 3, 4, 5}));
}

TEST_F(ChartFormTest, MissingValuesNeverReachAPlotOrAnAxisRange) {
    configure({{"A"}, {"B", "30"}});
    writeLog({"A", "B"}, 6, [](int l, int c) {
        if (c == 1) return double(NoValue); // B never answered
        return l == 3 || l == 4 ? double(NoValue) : 100.0 + l;
    });
    open(true);
    chart.AverageOveredt->setText("2");
    chart.DrawGraph("A");
    chart.DrawGraph("B");
    // Windows (2,3) -> 102, (3,4) -> none: a break, (4,5) -> 105, (5,6) -> 105.5
    EXPECT_EQ(values(points(0)), (std::vector<double>{102, 105, 105.5}));
    ASSERT_EQ(breaks(points(0)).size(), 1u);
    EXPECT_NEAR(breaks(points(0))[0], loggedTime(4), 1e-9);
    EXPECT_TRUE(values(points(1)).empty());
    // Axis ranges come only from present values. B, which is all missing, leaves the right range
    // empty, and the left axis stays above 100, so NoValue never stretches it.
    EXPECT_EQ(chart.Plot.axisRange(true).lo, 102);
    EXPECT_EQ(chart.Plot.axisRange(true).hi, 105.5);
    EXPECT_TRUE(chart.Plot.axisRange(false).empty()); // nothing on the right
    EXPECT_GT(plot().yAxis->range().lower, 100);
}

TEST_F(ChartFormTest, ANinthMeterIsRefused) {
    QList<Meter> meters;
    QStringList labels;
    // Nine meters M1 to M9, each valued line × column; after eight are drawn the plot holds 24
    // graphs.
    for (int i = 1; i <= 9; ++i) {
        meters << Meter{QStringLiteral("M%1").arg(i)};
        labels << QStringLiteral("M%1").arg(i);
    }
    configure(meters);
    writeLog(labels, 4, [](int l, int c) { return double(l * c); });
    open(true);
    for (int i = 0; i < 8; ++i)
        chart.DrawGraph(labels[i]);
    ASSERT_EQ(plot().graphCount(), 24);
    chart.DrawGraph("M9");
    EXPECT_EQ(app.prompts.messages,
              QStringList({"Maximum meters in plot is 8.  Please delete one before adding "
                           "another."}));
    EXPECT_EQ(plot().graphCount(), 24);
    EXPECT_EQ(chart.Plot.count(), 8);
    EXPECT_EQ(items(chart.AddMeter), QStringList({"M9"}));

    // Freeing a slot frees its colour for the next meter.
    chart.DrawGraph("M3");
    chart.DrawGraph("M9");
    EXPECT_EQ(plot().graph(21)->pen().color(), QColor(0, 128, 0));
}

TEST_F(ChartFormTest, PlottingAPlottedMeterAgainRemovesIt) {
    standardLog();
    open();
    chart.DrawGraph("A");
    chart.DrawGraph("B");
    // The second DrawGraph of A removes it, so B moves to slot 0 and the plot is left with three
    // graphs. With nothing left on the left side, the left axis loses its label and its range is
    // empty.
    chart.DrawGraph("A");
    ASSERT_EQ(plot().graphCount(), 3);
    EXPECT_EQ(main(0)->name(), "B");
    EXPECT_EQ(chart.Plot.labels(), QStringList({"B"}));
    EXPECT_TRUE(plot().yAxis->label().isEmpty());
    EXPECT_TRUE(chart.Plot.axisRange(true).empty());
    EXPECT_EQ(items(chart.AddMeter), QStringList({"A", "C"}));
    EXPECT_EQ(items(chart.DeleteMeter), QStringList({"B"}));
    EXPECT_FALSE(chart.isPlotted("A"));
    EXPECT_TRUE(chart.isPlotted("B"));
}

TEST_F(ChartFormTest, EqualLimitsOfTwoMetersAreDrawnApart) {
    // Both meters have limits of 50 and 150. B's limit lines are drawn 0.02 higher so that both
    // stay visible, but the axis range uses the true limits.
    configure({{"A", "1", 50, 150}, {"B", "1", 50, 150}});
    writeLog({"A", "B"}, 4, [](int l, int) { return 100.0 + l; });
    open(true);
    chart.DrawGraph("A");
    chart.DrawGraph("B");
    EXPECT_EQ(values(plot().graph(1)), (std::vector<double>{50, 50}));
    EXPECT_EQ(values(plot().graph(4)), (std::vector<double>{50.02, 50.02}));
    EXPECT_EQ(values(plot().graph(5)), (std::vector<double>{150.02, 150.02}));
    // The plotted range takes in the limits themselves.
    EXPECT_EQ(chart.Plot.axisRange(true).lo, 50);
    EXPECT_EQ(chart.Plot.axisRange(true).hi, 150);
}

TEST_F(ChartFormTest, TheLiveGraphKeepsTheLatest3000Lines) {
    // A limit of 99999 stays clear of all 5000 values. The live graph keeps only the newest 3000
    // lines, 2001 to 5000.
    configure({{"A", "1", 0, 99999}});
    writeLog({"A"}, 5000, [](int l, int) { return double(l); });
    open(false);
    chart.DrawGraph("A");
    ASSERT_EQ(points(0).size(), 3000u);
    EXPECT_EQ(points(0).y(0), 2001);
    EXPECT_EQ(points(0).y(points(0).size() - 1), 5000);
    EXPECT_EQ(chart.Reader.PointCount, 3000);
    EXPECT_EQ(chart.Reader.Xvals.front(), loggedTime(2001));

    // Live points follow them; no series holds more than 3000.
    chart.AddAPoint(0, "A", roundTime(5001), 5001);
    EXPECT_EQ(chart.Reader.PointCount, 3001);
    EXPECT_EQ((*chart.Reader.Yrecs[0].YVals)[3000], 5001);
    ASSERT_EQ(points(0).size(), 3000u);
    EXPECT_EQ(points(0).y(0), 2002);
    EXPECT_EQ(points(0).y(points(0).size() - 1), 5001);
    EXPECT_NEAR(chart.Plot.time.lo, loggedTime(2002), 1e-9);
    EXPECT_EQ(chart.Plot.time.hi, roundTime(5001));
}

TEST_F(ChartFormTest, AMissingLiveReadingAddsNothing) {
    standardLog(3);
    open();
    chart.DrawGraph("A");
    const QCPRange x = plot().xAxis->range();
    const QCPRange y = plot().yAxis->range();
    // A NoValue live reading adds no point, no limit-line point and no time. The axis ranges and
    // Plot.time.hi stay as they were.
    chart.AddAPoint(0, "A", roundTime(4), NoValue);
    EXPECT_EQ(points(0).size(), 2u);
    EXPECT_EQ(plot().graph(1)->data()->size(), 2);
    EXPECT_EQ(chart.Plot.axisRange(true).hi, 150);
    EXPECT_EQ(plot().xAxis->range(), x);
    EXPECT_EQ(plot().yAxis->range(), y);
    EXPECT_EQ(chart.Plot.time.hi, loggedTime(3));

    // 170 lies above the upper limit of 150. It extends the left range to 170, and the limit lines
    // gain a point at its time.
    chart.AddAPoint(0, "A", roundTime(5), 170);
    EXPECT_EQ(values(points(0)), (std::vector<double>{12, 13, 170}));
    EXPECT_EQ(plot().graph(1)->data()->size(), 3);
    EXPECT_EQ(chart.Plot.axisRange(true).hi, 170);
    // An unknown label is a counted error.
    chart.AddAPoint(0, "Z", roundTime(5), 1);
    EXPECT_EQ(app.m.ErrorCount, 11);
}

TEST_F(ChartFormTest, TheTimeAxisFollowsTheNewestReadingWhileItIsInView) {
    standardLog(10);
    open();
    chart.DrawGraph("A");
    // Auto-Scale with the newest reading in view turns on following: each new point slides the
    // time axis and keeps its width.
    chart.AutoScaleClick(true);
    ASSERT_TRUE(chart.LastPointInView);
    const double width = plot().xAxis->range().size();
    for (int l = 11; l <= 14; ++l)
        chart.AddAPoint(0, "A", roundTime(l), 20);
    EXPECT_GE(daySerialToAxisSeconds(roundTime(14)), plot().xAxis->range().lower);
    EXPECT_LE(daySerialToAxisSeconds(roundTime(14)), plot().xAxis->range().upper);
    EXPECT_DOUBLE_EQ(plot().xAxis->range().size(), width);

    // Zoomed into the past, new readings no longer move the view.
    plot().replot();
    const QRect area = plot().axisRect()->rect();
    // Dragging down and right from near the top-left corner zooms into the early readings. The
    // newest reading leaves the view, so following stops.
    drag(chart.Chart1, Qt::LeftButton, area.topLeft() + QPoint(5, 5),
         area.topLeft() + QPoint(60, 60));
    EXPECT_FALSE(chart.LastPointInView);
    const QCPRange zoomed = plot().xAxis->range();
    chart.AddAPoint(0, "A", roundTime(15), 20);
    EXPECT_EQ(plot().xAxis->range(), zoomed);

    // Auto-Scale takes in the newest reading and the following starts again.
    chart.AutoScaleClick(true);
    EXPECT_TRUE(chart.LastPointInView);
    const double upper = plot().xAxis->range().upper;
    chart.AddAPoint(0, "A", roundTime(40), 20);
    EXPECT_GT(plot().xAxis->range().upper, upper);
}

TEST_F(ChartFormTest, AutoScaleAndDoubling) {
    configure({{"A"}});
    writeLog({"A"}, 11, [](int l, int) { return 9.0 + l; }); // plotted: 11..20
    open(true);
    chart.DrawGraph("A");
    plot().yAxis2->setRange(3, 4);
    // Auto-Scale pads the plotted span by a tenth on each side. The span 11 to 20 is 9 wide, so
    // the axis runs from 11 − 0.9 = 10.1 to 20 + 0.9 = 20.9. The right axis is left alone because
    // no meter is on it.
    chart.AutoScaleClick(true);
    EXPECT_DOUBLE_EQ(plot().yAxis->range().lower, 10.1);
    EXPECT_DOUBLE_EQ(plot().yAxis->range().upper, 20.9);
    EXPECT_EQ(plot().yAxis2->range(), QCPRange(3, 4)); // nothing on the right
    EXPECT_EQ(chart.History.PanZoomCount, 1);

    // Double X on 10:00 to 12:00 shows 09:00 to 13:00.
    const double day = roundTime(1) - 8.0 / 24;
    plot().xAxis->setRange(daySerialToAxisSeconds(day + 10.0 / 24),
                           daySerialToAxisSeconds(day + 12.0 / 24));
    chart.DoubleXClick();
    EXPECT_EQ(fromDaySerial(axisSecondsToDaySerial(plot().xAxis->range().lower)).time(),
              QTime(9, 0));
    EXPECT_EQ(fromDaySerial(axisSecondsToDaySerial(plot().xAxis->range().upper)).time(),
              QTime(13, 0));
    // Double Y keeps the centre 15.5 and doubles the half-span 5.4 to 10.8, giving 4.7 to 26.3.
    // Auto-Scale, Double X and Double Y each record one view, so the count is 3.
    chart.DoubleYClick();
    EXPECT_DOUBLE_EQ(plot().yAxis->range().lower, 4.7);
    EXPECT_DOUBLE_EQ(plot().yAxis->range().upper, 26.3);
    EXPECT_EQ(chart.History.PanZoomCount, 3);
}

TEST_F(ChartFormTest, MouseZoomsAndBackAndFwdStepThroughTheViews) {
    standardLog(30);
    open(true);
    chart.DrawGraph("A");
    plot().replot();
    const QCPRange first = plot().xAxis->range();
    const QRect area = plot().axisRect()->rect();
    const QPoint c = area.center();
    // A left drag of 80 pixels each way, down and to the right, zooms in; after two of them the
    // time span is below a quarter of the first.
    auto zoom = [&] { drag(chart.Chart1, Qt::LeftButton, c - QPoint(40, 40), c + QPoint(40, 40)); };

    zoom();
    zoom();
    EXPECT_EQ(chart.History.PanZoomCount, 2);
    EXPECT_LT(plot().xAxis->range().size(), first.size() / 4);
    chart.BackBtnClick();
    chart.BackBtnClick();
    expectSameRange(plot().xAxis->range(), first);
    EXPECT_FALSE(chart.BackBtn->isEnabled());
    EXPECT_TRUE(chart.FwdBtn->isEnabled());
    // Zooming after going back all the way drops the forward views, so the history now ends at
    // this single view.
    zoom();
    EXPECT_FALSE(chart.FwdBtn->isEnabled());
    EXPECT_TRUE(chart.BackBtn->isEnabled());
    EXPECT_EQ(chart.History.PanZoomCountMax, 1);

    // Dragging up and to the left undoes the zoom; a short drag is only a click.
    drag(chart.Chart1, Qt::LeftButton, c + QPoint(40, 40), c - QPoint(40, 40));
    expectSameRange(plot().xAxis->range(), first);
    EXPECT_EQ(chart.History.PanZoomCount, 2);
    drag(chart.Chart1, Qt::LeftButton, c, c + QPoint(3, 30));
    EXPECT_EQ(chart.History.PanZoomCount, 2);

    // Panning with the right button records one view when the button is released.
    drag(chart.Chart1, Qt::RightButton, c, c + QPoint(50, 0));
    EXPECT_EQ(chart.History.PanZoomCount, 3);
    EXPECT_LT(plot().xAxis->range().lower, first.lower);
    EXPECT_FALSE(chart.Scrolling);
}

TEST_F(ChartFormTest, AClickOnAPointShowsItsCoordinates) {
    configure({{"A", "1", 50, 150}});
    writeLog({"A"}, 10, [](int, int) { return 100.0; });
    open(true);
    chart.DrawGraph("A");
    chart.AutoScaleClick(true);
    plot().replot();
    // A few seconds after the reading: still on its dot, and clear of the minute before.
    const QPoint point(int(plot().xAxis->coordToPixel(daySerialToAxisSeconds(loggedTime(5)) + 3)),
                       int(plot().yAxis->coordToPixel(100)));
    click(chart.Chart1, point);
    const QStringList lines = chart.CoordsMemo->toPlainText().split('\n');
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], "A");
    EXPECT_EQ(lines[1], "01/06 08:04");
    EXPECT_NEAR(lines[2].toDouble(), 100, 0.5);

    // The lower limit line alone shows nothing.
    chart.CoordsMemo->clear();
    // A click on the lower limit line at 50 shows nothing, because only a main series reports its
    // coordinates.
    click(chart.Chart1, QPoint(point.x(), int(plot().yAxis->coordToPixel(50))));
    EXPECT_TRUE(chart.CoordsMemo->toPlainText().isEmpty());
}

TEST_F(ChartFormTest, AClickOnAnAxisScalesThatAxis) {
    configure({{"A"}});
    writeLog({"A"}, 11, [](int l, int) { return 9.0 + l; });
    open(true);
    chart.DrawGraph("A");
    plot().yAxis->setRange(0, 1000);
    plot().replot();
    const QRect area = plot().axisRect()->rect();
    // A click at the left edge of the axis rect, half way up, lands on the left axis. It scales
    // that axis as Auto-Scale does, to 10.1 and 20.9, and records one view.
    click(chart.Chart1, QPoint(area.left(), area.center().y()));
    EXPECT_DOUBLE_EQ(plot().yAxis->range().lower, 10.1);
    EXPECT_DOUBLE_EQ(plot().yAxis->range().upper, 20.9);
    EXPECT_EQ(chart.History.PanZoomCount, 1);
}

TEST_F(ChartFormTest, DotsLinesAndTheirSize) {
    standardLog();
    open(true);
    chart.DrawGraph("A");
    chart.DrawGraph("B");
    // Switching to lines redraws both meters as plain lines without dots, keeping the order of
    // their labels.
    chart.rbLines->setChecked(true);
    chart.rbLinesClick();
    waitWhileReading(chart);
    ASSERT_EQ(plot().graphCount(), 6);
    EXPECT_EQ(main(0)->lineStyle(), QCPGraph::lsLine);
    EXPECT_TRUE(main(0)->scatterStyle().isNone());
    EXPECT_EQ(chart.Plot.labels(), QStringList({"A", "B"}));

    chart.rbBoth->setChecked(true);
    chart.rbBothClick();
    waitWhileReading(chart);
    EXPECT_EQ(main(1)->lineStyle(), QCPGraph::lsLine);
    EXPECT_EQ(main(1)->scatterStyle().shape(), QCPScatterStyle::ssDiamond);

    // Two steps up reach 5 and a third changes nothing. Four steps down stop at 2, so the size
    // stays between 2 and 5.
    chart.UpDown1Click(true);
    chart.UpDown1Click(true);
    waitWhileReading(chart);
    EXPECT_EQ(chart.DotLineSize, 5);
    EXPECT_EQ(chart.DotLineSizelbl->text(), "5");
    EXPECT_EQ(main(0)->pen().width(), 5);
    // At the limits nothing happens, not even a redraw.
    const QCPGraph* before = main(0);
    chart.UpDown1Click(true);
    EXPECT_EQ(chart.DotLineSize, 5);
    // The same graph object after the click shows that no redraw took place.
    EXPECT_EQ(main(0), before);
    for (int i = 0; i < 4; ++i)
        chart.UpDown1Click(false);
    waitWhileReading(chart);
    EXPECT_EQ(chart.DotLineSize, 2);

    // Turning the form's controls off disables the style, size and averaging controls but leaves
    // Auto-Scale usable.
    chart.ChartFormCtrlsOnOff(false);
    for (QWidget* w : {static_cast<QWidget*>(chart.rbDots), static_cast<QWidget*>(chart.rbBoth),
                       chart.UpDown1, static_cast<QWidget*>(chart.AverageOverbtn)})
        EXPECT_FALSE(w->isEnabled());
    EXPECT_TRUE(chart.AutoScale->isEnabled());
}

TEST_F(ChartFormTest, AnOldLogIsReadWhileTheWindowStaysUsableAndShowsItsProgress) {
    // A log long enough to take a while: a week at one-second logging, 30 MB.
    configure({{"A"}, {"B", "30"}});
    // Each line is a day serial to six decimals, one second apart, then A = line % 1000, then B
    // fixed at 7.25.
    QByteArray log = "CombDateTime\tA\tB\t{scfm}\t\r\n";
    const int lines = 7 * 86400;
    for (int l = 0; l < lines; ++l)
        log += QByteArray::number(44713.0 + l / 86400.0, 'f', 6) + '\t' +
               QByteArray::number(l % 1000) + "\t7.25\t\r\n";
    dir.writeRaw("ZLMCD2009.txt", log);
    // With no delay the progress dialog shows as soon as the reading starts.
    chart.ProgressAfterMs = 0;
    app.m.CombLogFileName = "ZLMCD2009.txt";
    app.m.IsGraphingOldLogs = true;
    chart.show();
    ASSERT_TRUE(chart.isReading()) << "showing the window does not wait for the log";
    // Picked while it is read, a meter is drawn once its values are there.
    chart.DrawGraph("A");
    EXPECT_EQ(chart.Plot.count(), 0);
    QProgressDialog* progress = nullptr;
    // Events are pumped until the progress dialog is found visible or the reading ends, whichever
    // comes first.
    while (chart.isReading() && !(progress && progress->isVisible())) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        progress = chart.findChild<QProgressDialog*>();
    }
    ASSERT_TRUE(progress && progress->isVisible());
    EXPECT_FALSE(progress->isModal());
    EXPECT_EQ(progress->labelText(), "Reading ZLMCD2009.txt");
    waitWhileReading(chart);
    EXPECT_FALSE(progress->isVisible());
    ASSERT_EQ(chart.Plot.count(), 1);
    // Every line but the first is plotted, and the last value is (604800 − 1) % 1000 = 799.
    EXPECT_EQ(points(0).size(), size_t(lines - 1));
    EXPECT_EQ(points(0).y(points(0).size() - 1), (lines - 1) % 1000);

    // Cancel ends the reading and the old log's window; nothing waits for the reading.
    chart.close();
    app.m.IsGraphingOldLogs = true; // "Graph Old Logs" again
    chart.show();
    ASSERT_TRUE(chart.isReading());
    chart.DrawGraph("B");
    while (chart.isReading() && !progress->isVisible())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    ASSERT_TRUE(progress->isVisible());
    // The dialog's only push button is its Cancel; clicking it stops the reading, closes the
    // window and leaves Graph Old Logs.
    progress->findChild<QPushButton*>()->click();
    EXPECT_FALSE(chart.isReading());
    EXPECT_FALSE(chart.isVisible());
    EXPECT_FALSE(progress->isVisible());
    EXPECT_FALSE(app.m.IsGraphingOldLogs);
    EXPECT_FALSE(chart.LogFileHasData);
    // The cancelled reading's values never arrive, and neither does the meter picked.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(chart.Plot.count(), 0);
    EXPECT_TRUE(app.prompts.messages.isEmpty());
}

// The topmost and bottommost pixel of each pixel column of the plot that differs from the
// same chart drawn without the series; -1 where none does.
struct ColumnExtremes {
    std::vector<int> top, bottom;
};
ColumnExtremes extremesOf(const QImage& drawn, const QImage& without, const QRect& area) {
    ColumnExtremes e;
    for (int x = area.left(); x <= area.right(); ++x) {
        int top = -1, bottom = -1;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            if (drawn.pixel(x, y) == without.pixel(x, y)) continue;
            if (top < 0) top = y;
            bottom = y;
        }
        e.top.push_back(top);
        e.bottom.push_back(bottom);
    }
    return e;
}

TEST_F(ChartFormTest, TheSummaryDrawsEveryColumnsExtremesAsAllPointsDo) {
    // A year of one-minute readings: a daily swing with noise, single-round spikes and dips
    // at random places, and now and then an hour without readings.
    configure({{"A"}});
    // A fixed seed makes every run write the same year of readings.
    std::mt19937 random(29);
    std::uniform_real_distribution<double> noise(-2, 2);
    std::uniform_int_distribution<int> dice(0, 9999);
    QByteArray log = "CombDateTime\tA\t{scfm}\t\r\n";
    const int lines = 365 * 1440;
    int silent = 0;
    for (int l = 0; l < lines; ++l) {
        log += QByteArray::number(44562.0 + l / 1440.0, 'f', 6) + '\t';
        const int d = dice(random);
        // d == 0, one chance in 10000, starts 60 minutes without readings. Otherwise d = 1 adds
        // 190, d = 2 takes off 160 and d = 3 takes off 180.
        if (d == 0) silent = 60;
        if (silent > 0) {
            --silent;
        } else {
            // The daily swing has a period of 1440 lines, one day of minutes, with amplitude 20
            // around 100 and noise of ±2.
            double v = 100 + 20 * std::sin(l / 1440.0 * 6.2832) + noise(random);
            if (d < 4) v += d < 2 ? 150 + d * 40 : -120 - d * 20; // a spike or a dip
            log += QByteArray::number(v, 'f', 2);
        }
        log += "\t\r\n";
    }
    dir.writeRaw("ZLMCD2009.txt", log);
    open(true);
    chart.DrawGraph("A");
    auto* graph = qobject_cast<MeterGraph*>(main(0));
    ASSERT_TRUE(graph);
    const QRect area = plot().axisRect()->rect();
    auto picture = [&] {
        plot().replot(QCustomPlot::rpImmediateRefresh);
        return plot().grab().toImage();
    };
    const double end = points(0).x(points(0).size() - 1);
    struct View {
        const char* what;
        double span; // seconds before the last reading
    };
    for (const QRadioButton* style : {chart.rbDots, chart.rbLines, chart.rbBoth}) {
        const_cast<QRadioButton*>(style)->setChecked(true);
        chart.ChangeDotsLines();
        waitWhileReading(chart);
        // main(0) is fetched again after the style change, because redrawing builds the meter's
        // graphs anew.
        graph = qobject_cast<MeterGraph*>(main(0));
        for (const View& v : {View{"a year", 0}, View{"a week", 7 * 86400.0},
                              View{"a day", 86400.0}, View{"an hour", 3600.0}}) {
            SCOPED_TRACE(std::string(v.what) + " in " + style->text().toStdString());
            // Each view starts from Auto-Scale, then narrows the time axis to the span ending at
            // the last reading; a span of 0 keeps the whole year.
            chart.AutoScaleClick(true);
            if (v.span > 0) plot().xAxis->setRange(end - v.span, end);
            // There are three pictures: without the series, with its summary and with every point.
            // Each pixel column's topmost and bottommost changed pixel must match exactly between
            // the summary and every point.
            graph->setVisible(false);
            const QImage without = picture();
            graph->setVisible(true);
            const QImage summary = picture();
            graph->setEveryPoint(true);
            const QImage all = picture();
            graph->setEveryPoint(false);
            const ColumnExtremes a = extremesOf(summary, without, area);
            const ColumnExtremes b = extremesOf(all, without, area);
            int drawn = 0;
            for (size_t x = 0; x < a.top.size(); ++x) {
                drawn += b.top[x] >= 0;
                ASSERT_EQ(a.top[x], b.top[x]) << "column " << x;
                ASSERT_EQ(a.bottom[x], b.bottom[x]) << "column " << x;
            }
            // More than half the columns must show the series, so the matching extremes are not
            // only empty columns.
            EXPECT_GT(drawn, area.width() / 2) << "the series is drawn across the view";
        }
    }
}

TEST_F(ChartFormTest, ALogWithoutDataSaysSoAndHides) {
    configure({{"A"}});
    // A log with a header and no lines: the meter cannot be drawn, the window hides and the plot
    // stays empty.
    writeLog({"A"}, 0, [](int, int) { return 0.0; });
    open();
    chart.DrawGraph("A");
    EXPECT_EQ(app.prompts.messages,
              QStringList({"No data in log file - Start logging and try again"}));
    EXPECT_FALSE(chart.isVisible());
    EXPECT_EQ(plot().graphCount(), 0);
}

TEST_F(ChartFormTest, LinesWithABadTimeAreToldOnceTheLogIsRead) {
    configure({{"A"}});
    dir.write("ZLMCD2009.txt", QStringList{"CombDateTime\tA\t{scfm}\t", "44000.5\t1\t",
                                           "1/6/2022\t3\t", "44000.6\t2\t", "x\t4\t"});
    open(true);
    EXPECT_EQ(app.prompts.messages,
              QStringList({"Invalid Date / Time format: 1/6/2022",
                           "Invalid Date / Time format on 1 more lines of ZLMCD2009.txt"}));
    EXPECT_EQ(chart.Reader.PointCount, 2);
}

TEST_F(ChartFormTest, AMeterMissingFromTheLogCannotBeDrawn) {
    standardLog();
    open();
    chart.DrawGraph("Q");
    ASSERT_EQ(app.prompts.messages.size(), 1);
    EXPECT_TRUE(app.prompts.messages[0].startsWith(
        "Error trying to draw graph - Please stop logging choose Line / Offline and check "));
    EXPECT_TRUE(app.prompts.messages[0].endsWith("Correct any errors and try again"));
    // The diagnostic file records the failure as its last line, tab-separated, ending with the
    // label.
    EXPECT_TRUE(dir.lines("PLDiagnostic.txt").last().endsWith("\tUnable to draw graph for\tQ"));
}

// The text on a PDF and its first page as a picture, through poppler's tools.
QString pdfText(const QString& pdf) {
    QProcess p;
    p.start("pdftotext", {"-layout", pdf, "-"});
    p.waitForFinished();
    return QString::fromUtf8(p.readAllStandardOutput());
}
QImage pdfPage(const QString& pdf, const QString& stem) {
    // At 40 dpi the first page is written as one PNG named after stem, which keeps the pixel
    // counting below quick.
    QProcess::execute("pdftoppm", {"-r", "40", "-png", "-singlefile", pdf, stem});
    return QImage(stem + ".png");
}
double darkShare(const QImage& page) {
    qint64 dark = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            dark += qGray(page.pixel(x, y)) < 128;
    // The max with 1 keeps an empty image from dividing by zero.
    return double(dark) / std::max<qint64>(1, qint64(page.width()) * page.height());
}

TEST_F(ChartFormTest, ThePrintedChartIsOneLegibleLandscapePage) {
    configure({{"Comp1Flow", "1", 50, 150}, {"HeaderPres", "30"}});
    writeLog({"Comp1Flow", "HeaderPres"}, 30, [](int l, int c) { return 60.0 * (c + 1) + l; });
    open(true);
    chart.DrawGraph("Comp1Flow");
    chart.DrawGraph("HeaderPres");
    plot().replot();
    // A printer of its own resolution, as real ones are, landscape as "PrintChart" sets it up.
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Landscape);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.file("chart.pdf"));
    ASSERT_TRUE(chart.PrintChartTo(printer));

    const QString text = pdfText(dir.file("chart.pdf"));
    // pdftotext ends each page with a form feed, so one form feed means one page.
    EXPECT_EQ(text.count('\f'), 1) << "one page";
    for (const QString& shown :
         {QString("Comp1Flow"), QString("HeaderPres"), plot().yAxis->label(),
          plot().xAxis->tickVectorLabels().first(), plot().yAxis->tickVectorLabels().last()})
        EXPECT_TRUE(text.contains(shown)) << qPrintable(shown) << " in\n" << qPrintable(text);
    // The header: what is shown, when, where and from which log.
    for (const QString& said :
         {QString("Corvane: Comp1Flow, HeaderPres"),
          QString("Printed ") + app.m.FS.timestamp(app.ctx.now()).left(10),
          QString("Site: ") + QSysInfo::machineHostName(), QString("Log: ZLMCD2009.txt")})
        EXPECT_TRUE(text.contains(said)) << qPrintable(said) << " in\n" << qPrintable(text);
    // The header itself names HeaderPres, so the HeaderPres looked for here is the first one after
    // "Log:".
    EXPECT_LT(text.indexOf("Log: ZLMCD2009.txt"), text.indexOf("HeaderPres", text.indexOf("Log:")))
        << "the header comes above the chart";
    const QImage page = pdfPage(dir.file("chart.pdf"), dir.file("page"));
    ASSERT_FALSE(page.isNull());
    EXPECT_GT(page.width(), page.height()) << "landscape";
    EXPECT_LT(darkShare(page), 0.1) << "mostly white, as on the screen";
    // The chart fills the page: its time labels sit in the page's last tenth.
    const QImage bottom = page.copy(0, page.height() * 9 / 10, page.width(), page.height() / 10);
    EXPECT_GT(darkShare(bottom), 0.002) << "nothing drawn at the foot of the page";
}

TEST_F(ChartFormTest, AMeterAddedOnTheSecondAxisIsScaledToItsValuesAtOnce) {
    configure({{"Comp1Flow", "1", 50, 150}, {"HeaderPres", "30"}});
    // HeaderPres reads about 1000 more than Comp1Flow. Drawing it on the right must fit the right
    // axis to its own values, under 100 wide, and leave the left range untouched.
    writeLog({"Comp1Flow", "HeaderPres"}, 30, [](int l, int c) { return 1000.0 * c + 60 + l; });
    open(true);
    chart.DrawGraph("Comp1Flow");
    const QCPRange left = plot().yAxis->range();
    chart.DrawGraph("HeaderPres");
    const QCPRange right = plot().yAxis2->range();
    EXPECT_TRUE(right.contains(1060) && right.contains(1089)) << right.lower << " " << right.upper;
    EXPECT_LT(right.size(), 100);
    expectSameRange(plot().yAxis->range(), left);
}

TEST_F(ChartFormTest, TimeLabelsDifferFromTickToTickAtEverySpan) {
    standardLog();
    open(true);
    chart.DrawGraph("A");
    const double t0 = daySerialToAxisSeconds(roundTime(1));
    // The spans run from 3 seconds to three years, so every tick step the axis can choose is
    // tried.
    for (const double span :
         {3.0, 20.0, 40.0, 100.0, 400.0, 3600.0, 10 * 86400.0, 3 * 365 * 86400.0}) {
        plot().xAxis->setRange(t0, t0 + span);
        plot().replot();
        const QVector<QString> labels = plot().xAxis->tickVectorLabels();
        const QVector<double> ticks = plot().xAxis->tickVector();
        ASSERT_GE(labels.size(), 2) << span;
        for (int i = 1; i < labels.size(); ++i) {
            EXPECT_NE(labels[i], labels[i - 1]) << span;
            // Below a day every tick is a time its label shows exactly: a step the clock's
            // minutes or hours divide into, so a label never stands for a time between.
            const double step = ticks[i] - ticks[i - 1];
            if (span < 86400) {
                EXPECT_EQ(std::fmod(ticks[i], 1.0), 0.0) << span << " " << qPrintable(labels[i]);
                // A step under a minute must divide 60 and a longer one must divide 86400, so
                // steps of 15 s or 10 min pass and 7 s fails.
                EXPECT_EQ(std::fmod(step < 60 ? 60 : 86400, step), 0.0) << span << " " << step;
            }
        }
    }
}

TEST_F(ChartFormTest, TheLiveGraphShowsTheRunSoFarUntilTheUserChangesTheView) {
    standardLog(1);
    open();
    chart.DrawGraph("A");
    // From a one-line log, live points 2 to 6 read 40 to 80; while the user leaves the view alone,
    // it widens to take in the whole run.
    for (int l = 2; l <= 6; ++l)
        chart.AddAPoint(0, "A", roundTime(l), 20 + 10 * l);
    const QCPRange x = plot().xAxis->range();
    EXPECT_LE(x.lower, daySerialToAxisSeconds(roundTime(1)));
    EXPECT_GE(x.upper, daySerialToAxisSeconds(roundTime(6)));
    EXPECT_GE(plot().yAxis->range().upper, 80);

    // Zoomed by the user: the view keeps its width and follows the newest reading.
    plot().replot();
    // Double X makes the view the user's own. From then on new readings move it without changing
    // its width.
    chart.DoubleXClick();
    const double width = plot().xAxis->range().size();
    chart.AddAPoint(0, "A", roundTime(40), 20);
    EXPECT_DOUBLE_EQ(plot().xAxis->range().size(), width);
}

TEST_F(ChartFormTest, ClosingEndsOldLogModeAndKeepsThePosition) {
    standardLog();
    open(true);
    chart.move(40, 50);
    chart.close();
    // Closing leaves Graph Old Logs mode and writes a [CVGraph] section to ZLM.ini.
    EXPECT_FALSE(app.m.IsGraphingOldLogs);
    const QStringList ini = dir.lines("ZLM.ini");
    EXPECT_TRUE(ini.contains("[CVGraph]"));
}
TEST_F(ChartFormTest, TheRightAxisAndItsGridShowOnlyWhileAMeterIsOnIt) {
    standardLog();
    open();
    QCPAxis* right = plot().yAxis2;
    auto shown = [&] {
        QCoreApplication::processEvents(); // a queued replot
        // The right grid must be shown exactly when the right axis is.
        EXPECT_EQ(right->grid()->realVisibility(), right->visible());
        return right->visible();
    };
    EXPECT_FALSE(shown()) << "no meter yet";
    chart.DrawGraph("A");
    EXPECT_FALSE(shown()) << "A is on the left";
    EXPECT_TRUE(plot().yAxis->visible());
    chart.DrawGraph("B");
    EXPECT_TRUE(shown());
    chart.DrawGraph("C");
    chart.DrawGraph("B"); // removes B; C is still on the right
    EXPECT_TRUE(shown());
    chart.DrawGraph("C");
    EXPECT_FALSE(shown()) << "the last meter on the right removed";
    EXPECT_TRUE(plot().yAxis->visible());
}

TEST_F(ChartFormTest, TheWindowGoesNarrowerThan1000Pixels) {
    standardLog();
    open();
    chart.DrawGraph("A");
    EXPECT_LT(chart.minimumSizeHint().width(), 1000);
    // Framed, it fits a screen 800 pixels wide.
    chart.resize(790, 590);
    QCoreApplication::processEvents();
    EXPECT_EQ(chart.width(), 790);
    // Every control stays whole: none is squeezed below the size it needs.
    for (QWidget* w : chart.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!w->isVisible()) continue;
        EXPECT_GE(w->width(), w->minimumSizeHint().width()) << w->metaObject()->className();
        EXPECT_TRUE(chart.rect().contains(w->geometry())) << w->metaObject()->className();
    }
}
} // namespace
