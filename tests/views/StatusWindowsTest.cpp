/*
 * Drives the meter status form, the chart form and the bar graph through the views of an app
 * context, on meters configured by the fixture with a short live log in a temporary directory.
 * Each test installs LoggingWindows as the context's views. It then calls view methods such as
 * ShowMeterStatus, roundTaken and DrawGraph, or sends mouse and key events to the grid, and checks
 * visibility, model fields, hints, pixels and chart data. The last test builds a whole WindowSet,
 * checks the wiring it installs, and checks that the context no longer reaches those windows once
 * the set is gone.
 */
#include "views/AllMeters.h"
#include "views/ChartForm.h"
#include "views/LoggingWindows.h"
#include "views/MeterStatusForm.h"

#include "app/WindowSet.h"
#include "base/DaySerial.h"
#include "logging/MeterStatus.h"
#include "tests/views/ViewsFixture.h"
#include "warnings/SMSFrm.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTest>

#include <qcustomplot.h>

#include <gtest/gtest.h>

#include <cmath>

namespace {
// The three windows as the program wires them, on a configuration of `meters` meters
// M1, M2, … with a short live log.
class StatusWindowsTest : public ::testing::Test, public ViewsSetup {
protected:
    // The configuration files are read the way the program reads them, through the chart's reader,
    // before any test body runs.
    StatusWindowsTest() { readConfigsAsTheProgramDoes(chart.readConfigFile, app.ctx); }
    // Meters M1..Mn are all of type "1" with limits 10 and 90, and the log gets five rows with
    // value 20 + row + column. The views are installed last, so every later app.ctx.views() call
    // reaches these three windows.
    void setUpMeters(int meters) {
        QList<Meter> list;
        QStringList labels;
        for (int i = 1; i <= meters; ++i) {
            list << Meter{QStringLiteral("M%1").arg(i), "1", 10, 90};
            labels << QStringLiteral("M%1").arg(i);
        }
        configure(list);
        writeLog(labels, 5, [](int l, int c) { return 20.0 + l + c; });
        status.ChartForm = &chart;
        app.ctx.setViews(&views);
    }
    // A cell without an item, such as one past the last meter, reads as an empty string.
    QString cell(int row, int col) const {
        const QTableWidgetItem* item = status.MeterGrid->item(row, col);
        return item ? item->text() : QString();
    }
    // A round at `when` with these values in which the meters `read` were read (the others'
    // types not selected).
    RoundRecord round(double when, const std::vector<std::optional<double>>& values,
                      const std::vector<int>& read) const {
        RoundRecord r{{when, 0}, {}};
        for (const std::optional<double>& v : values)
            r.meters.push_back({v, std::nullopt, std::nullopt});
        // Only the meters read get a state: Ok when they carry a value, NoData when they do not.
        // The others keep the state they were built with.
        for (int i : read)
            r.meters[size_t(i)].state =
                r.meters[size_t(i)].value ? LimitState::Ok : LimitState::NoData;
        return r;
    }
    // The rectangle is in viewport coordinates, which is where the clicks below are sent.
    QRect cellRect(int row, int col) const {
        return status.MeterGrid->visualRect(status.MeterGrid->model()->index(row, col));
    }

    // The members are built in the order they are declared, so the three windows exist before
    // views takes references to them.
    TMeterStatusForm status{app.ctx, winPos};
    TChartForm chart{app.ctx, winPos};
    TAllMeters bars{app.ctx, winPos};
    LoggingWindows views{app.ctx, status, chart, bars};
};

TEST_F(StatusWindowsTest, MeterStatusPreparesTheWindowsOnce) {
    setUpMeters(12);
    app.m.CombLogFileName = "ZLMCD20091.txt";
    app.m.IsGraphingOldLogs = true;
    app.m.WritingLogs = true;
    // While WritingLogs is set the call returns early, leaving StatusSet false and every window
    // hidden.
    app.ctx.views().ShowMeterStatus(); // a round is being written: nothing yet
    EXPECT_FALSE(app.m.StatusSet);
    EXPECT_FALSE(status.isVisible());

    app.m.WritingLogs = false;
    app.ctx.views().ShowMeterStatus();
    EXPECT_TRUE(app.m.StatusSet);
    // Preparing strips the "1" before the extension from the combined log name, so
    // "ZLMCD20091.txt" becomes "ZLMCD2009.txt".
    EXPECT_EQ(app.m.CombLogFileName, "ZLMCD2009.txt");
    EXPECT_FALSE(app.m.IsGraphingOldLogs);
    EXPECT_EQ(chart.windowTitle(), "Corvane Graph");
    EXPECT_EQ(chart.Reader.YRecCount, 12);
    EXPECT_TRUE(status.isVisible());
    EXPECT_TRUE(bars.isVisible());
    EXPECT_FALSE(chart.isVisible());

    // 12 meters: 10 columns, 2 rows, labels row by row.
    EXPECT_EQ(status.MeterGrid->columnCount(), 10);
    // Twelve meters in ten columns leave M11 and M12 in the second row, at columns 0 and 1, and
    // the rest of that row empty.
    EXPECT_EQ(status.MeterGrid->rowCount(), 2);
    EXPECT_EQ(cell(0, 0), "M1");
    EXPECT_EQ(cell(0, 9), "M10");
    EXPECT_EQ(cell(1, 1), "M12");
    EXPECT_EQ(cell(1, 2), "");

    status.hide();
    bars.hide();
    // Once prepared, a further call only shows the hidden status and bar windows again.
    app.ctx.views().ShowMeterStatus();
    EXPECT_TRUE(status.isVisible());
    EXPECT_TRUE(bars.isVisible());
    EXPECT_EQ(bars.Data.MIBGC, 12);
}

// Labels of different lengths are checked at the window's own width, at 900 and at 300. Events are
// processed after each resize so the grid lays out its columns before they are measured.
TEST_F(StatusWindowsTest, EveryLabelFitsItsColumnAndTheColumnsFillTheGrid) {
    const QStringList labels{"Comp1 Flow", "Header Pres", "Dryer DewPt",
                             "Air Temp",   "Comp3 Flow",  "Comp2 Flow"};
    QList<Meter> meters;
    for (const QString& l : labels)
        meters << Meter{l, "1"};
    configure(meters);
    writeLog(labels, 3, [](int l, int c) { return 20.0 + l + c; });
    status.ChartForm = &chart;
    app.ctx.setViews(&views);
    app.ctx.views().ShowMeterStatus();
    QTableWidget* grid = status.MeterGrid;
    for (const int width : {status.width(), 900, 300}) {
        status.resize(width, status.height());
        QApplication::processEvents();
        int sum = 0;
        for (int c = 0; c < grid->columnCount(); ++c) {
            sum += grid->columnWidth(c);
            for (int r = 0; r < grid->rowCount(); ++r) {
                const QTableWidgetItem* item = grid->item(r, c);
                if (!item) continue;
                // Each column must be at least 8 pixels wider than the text of every label in it.
                EXPECT_GE(grid->columnWidth(c),
                          grid->fontMetrics().horizontalAdvance(item->text()) + 8)
                    << qPrintable(item->text()) << " at width " << width;
            }
        }
        // No empty column: the columns take the grid's whole width when there is room.
        EXPECT_GE(sum, grid->viewport()->width()) << width;
    }
}

// Clicking a meter's cell marks it as looked at (yellow becomes white), shows the chart and plots
// that meter. Clicking it again removes it, and a click on a cell with no meter does nothing and
// raises no prompt.
TEST_F(StatusWindowsTest, AClickPlotsAMeterAndASecondClickRemovesIt) {
    setUpMeters(3);
    app.ctx.views().ShowMeterStatus();
    EXPECT_EQ(status.MeterGrid->columnCount(), 5);
    EXPECT_EQ(status.MeterGrid->rowCount(), 1);
    app.m.MeterStatusArray[1] = StatusYellow;

    click(status.MeterGrid->viewport(), cellRect(0, 1).center());
    EXPECT_EQ(app.m.MeterStatusArray[1], StatusWhite); // looked at
    EXPECT_TRUE(chart.isVisible());
    EXPECT_TRUE(chart.isPlotted("M2"));
    EXPECT_TRUE(app.ctx.views().isGraphShowing("M2"));

    // Back within its limits while plotted and shown, a meter is white at once.
    app.m.MeterStatusArray[1] = StatusRed;
    // 50 lies inside the limits 10 and 90, so a red meter that is plotted and shown turns white
    // straight away.
    SetStatus(app.ctx, 1, 50.0); // M2
    EXPECT_EQ(app.m.MeterStatusArray[1], StatusWhite);

    click(status.MeterGrid->viewport(), cellRect(0, 1).center());
    EXPECT_FALSE(chart.isPlotted("M2"));
    // With three meters in five columns, column 4 of row 0 holds no meter.
    click(status.MeterGrid->viewport(), cellRect(0, 4).center()); // an empty cell
    EXPECT_EQ(chart.Plot.count(), 0);
    EXPECT_TRUE(app.prompts.messages.isEmpty());
}

// While a round is being written a click only stores the label in GraphNeedsDrawing and the chart
// stays hidden. The DrawGraph call made at the round's end plots the meter and clears the stored
// label.
TEST_F(StatusWindowsTest, AClickDuringARoundIsDrawnWhenTheRoundEnds) {
    setUpMeters(3);
    app.ctx.views().ShowMeterStatus();
    app.m.WritingLogs = true;
    click(status.MeterGrid->viewport(), cellRect(0, 2).center());
    EXPECT_EQ(app.m.GraphNeedsDrawing, "M3");
    EXPECT_FALSE(chart.isVisible());

    app.m.WritingLogs = false;
    app.ctx.views().DrawGraph(app.m.GraphNeedsDrawing); // what the round does at its end
    EXPECT_TRUE(chart.isPlotted("M3"));
    EXPECT_TRUE(app.m.GraphNeedsDrawing.isEmpty());
}

// Pressing the right button puts the full label into the grid's hint and keeps the old hint in
// OldHint. Releasing it puts the old hint back.
TEST_F(StatusWindowsTest, TheRightButtonShowsTheFullLabel) {
    setUpMeters(3);
    app.ctx.views().ShowMeterStatus();
    const QString hint = status.MeterGrid->toolTip();
    sendMouse(status.MeterGrid->viewport(), QEvent::MouseButtonPress, Qt::RightButton,
              cellRect(0, 0).center(), Qt::RightButton);
    EXPECT_EQ(status.MeterGrid->toolTip(), "M1");
    EXPECT_EQ(status.OldHint, hint);
    sendMouse(status.MeterGrid->viewport(), QEvent::MouseButtonRelease, Qt::RightButton,
              cellRect(0, 0).center(), Qt::NoButton);
    EXPECT_EQ(status.MeterGrid->toolTip(), hint);
    EXPECT_FALSE(chart.isVisible()); // the right button plots nothing
}

// The rounds are one minute apart (1/1440 of a day). M2 is read in both rounds, so its hint shows
// the later value with the unit of type "1" and the later time. M3 is read only in the second
// round, without a value, and M1 never has a reading, so its hint stays empty.
TEST_F(StatusWindowsTest, EachCellShowsItsMetersLastValueWithItsUnitAndItsTimeInTheHint) {
    setUpMeters(3);
    app.ctx.views().ShowMeterStatus();
    app.m.P.ParamUnitsLoggeds[size_t(app.m.firstParamRow("1"))] = "scfm";
    const double first = toDaySerial(QDateTime(QDate(2024, 3, 4), QTime(6, 0, 15)));
    const double next = first + 1.0 / 1440;
    app.ctx.views().roundTaken(round(first, {std::nullopt, 12.5, std::nullopt}, {1}));
    app.ctx.views().roundTaken(round(next, {std::nullopt, 41.25, std::nullopt}, {1, 2}));
    const QString at = " at " + app.m.FS.timestamp(fromDaySerial(next));
    EXPECT_EQ(status.MeterGrid->item(0, 1)->toolTip(), "M2: 41.25 scfm" + at);
    EXPECT_EQ(status.MeterGrid->item(0, 2)->toolTip(), "M3: no value" + at);
    EXPECT_TRUE(status.MeterGrid->item(0, 0)->toolTip().isEmpty()) << "no reading yet";

    // The value is drawn under the label, inside its cell, whose row has room for both.
    const QImage grid = status.MeterGrid->viewport()->grab().toImage();
    // Counts the dark pixels (grey below 128) inside a rectangle of the grabbed viewport.
    auto inked = [&](const QRect& r) {
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                n += qGray(grid.pixel(x, y)) < 128;
        return n;
    };
    auto lowerHalf = [&](int col) {
        const QRect c = cellRect(0, col);
        // The lower half of the cell, one pixel short, so the count stays inside the cell and
        // leaves out its border.
        return QRect(c.left(), c.top() + c.height() / 2, c.width(), c.height() / 2 - 1);
    };
    EXPECT_GE(cellRect(0, 1).height(), 2 * status.MeterGrid->fontMetrics().height());
    // M2's value inks its cell's lower half, while M1, which has no reading, leaves its own blank.
    EXPECT_GT(inked(lowerHalf(1)), 20);
    EXPECT_EQ(inked(lowerHalf(0)), 0);
}

// Showing the status and bar windows must not take activation or keyboard focus away from the
// window that had it. Events are processed several times so any pending activation can take effect
// before the check.
TEST_F(StatusWindowsTest, TheWindowsShownOnGoingOnlineLeaveTheKeyboardWhereItWas) {
    setUpMeters(3);
    QWidget main;
    auto* typing = new QLineEdit(&main);
    main.show();
    main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    typing->setFocus();
    app.ctx.views().ShowMeterStatus(); // as going online does
    ASSERT_TRUE(bars.isVisible() && status.isVisible());
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), &main);
    EXPECT_EQ(QApplication::focusWidget(), typing);
}

// Tab only moves the focus, and a key press is not read as a click on the current cell.
TEST_F(StatusWindowsTest, TabLeavesTheGridWithoutPlottingMeters) {
    setUpMeters(3);
    app.ctx.views().ShowMeterStatus();
    status.MeterGrid->setFocus();
    QTest::keyClick(status.MeterGrid, Qt::Key_Tab);
    QTest::keyClick(status.MeterGrid, Qt::Key_Tab);
    EXPECT_EQ(chart.Plot.count(), 0) << "Tab is no click on a cell";
}

// Made as small as it goes, a window still shows every caption whole and its chart or grid
// at a size that can be read.
TEST_F(StatusWindowsTest, MadeSmallTheWindowsStayReadable) {
    // Resizing to 1x1 leaves each window at its minimum size. Every visible, non-empty label that
    // does not wrap must then be at least as wide as its minimum size hint, and the charts and
    // grid keep the sizes checked below. The time to the next round is set so that label has text
    // to measure.
    setUpMeters(12);
    app.ctx.views().ShowMeterStatus();
    chart.show();
    app.ctx.views().SetTimeToNextRound("37");
    for (QWidget* w : {static_cast<QWidget*>(&status), static_cast<QWidget*>(&bars),
                       static_cast<QWidget*>(&chart)}) {
        w->resize(1, 1);
        QApplication::processEvents();
        for (const QLabel* l : w->findChildren<QLabel*>()) {
            if (!l->isVisibleTo(w) || l->text().isEmpty() || l->wordWrap()) continue;
            EXPECT_GE(l->width(), l->minimumSizeHint().width())
                << qPrintable(w->windowTitle() + ": " + l->text());
        }
    }
    EXPECT_GE(chart.Chart1->width(), 480);
    EXPECT_GE(chart.Chart1->height(), 420);
    EXPECT_GE(bars.Chart1->width(), 300);
    EXPECT_GE(bars.Chart1->height(), 240);
    EXPECT_GE(status.MeterGrid->viewport()->height(), status.MeterGrid->rowHeight(0));
}

// The polling labels start as "(None)" and "0" and take whatever text the views pass them.
TEST_F(StatusWindowsTest, PollingLabelsAndTheGridFollowTheRound) {
    setUpMeters(3);
    EXPECT_EQ(status.MeterNow->text(), "(None)");
    EXPECT_EQ(status.TTNPR->text(), "0");
    app.ctx.views().SetPollingMeter("M2");
    app.ctx.views().SetTimeToNextRound("42");
    EXPECT_EQ(status.MeterNow->text(), "M2");
    EXPECT_EQ(status.TTNPR->text(), "42");
}

TEST_F(StatusWindowsTest, AChangeWaitingToBeWarnedOfIsShownUntilItIsGone) {
    setUpMeters(3);
    // The grid is set up directly, without ShowMeterStatus, so the warning label is checked on a
    // prepared form that is not shown.
    status.SetGrid();
    EXPECT_FALSE(status.PendingWarning->isVisible());
    const QString waiting = "2 meters out of limits for 3 of 5 rounds";
    // A non-empty text shows the label with that text, and an empty text hides it again.
    app.ctx.views().ShowPendingWarning(waiting);
    EXPECT_TRUE(status.PendingWarning->isVisible());
    EXPECT_EQ(status.PendingWarning->text(), waiting);
    app.ctx.views().ShowPendingWarning("");
    EXPECT_FALSE(status.PendingWarning->isVisible());
}

// Three rounds read M2 as 5, 3 and 8. The bar keeps the latest value (8), the highest (8) and the
// lowest (3), and M1, never read, stays at 0. Each of the three positions also carries the meter's
// limit lines, 90 and 10.
TEST_F(StatusWindowsTest, TheBarGraphKeepsLatestHighestAndLowest) {
    setUpMeters(3);
    app.ctx.views().ShowMeterStatus();
    auto valueAt = [](const QCPGraph* g, int p) { return (g->data()->constBegin() + p)->value; };
    for (double v : {5.0, 3.0, 8.0})
        app.ctx.views().roundTaken(round(0, {std::nullopt, v, std::nullopt}, {1}));
    EXPECT_EQ(valueAt(bars.MySeries, 1), 8);
    EXPECT_EQ(valueAt(bars.MaxSeries, 1), 8);
    EXPECT_EQ(valueAt(bars.MinSeries, 1), 3);
    EXPECT_EQ(valueAt(bars.MySeries, 0), 0);
    EXPECT_EQ(bars.HiSeries->data()->size(), 3);
    EXPECT_EQ(valueAt(bars.HiSeries, 2), 90);
    EXPECT_EQ(valueAt(bars.LoSeries, 2), 10);
    // The automatic value axis takes in the limits and every value.
    EXPECT_LT(bars.Chart1->yAxis->range().lower, 0);
    EXPECT_GT(bars.Chart1->yAxis->range().upper, 90);
    const int errors = app.m.ErrorCount;
    // With three meters the positions are 0..2, so position 3 counts an error and writes a
    // diagnostic line naming SetBar.
    bars.SetBar(3, 1); // a position the graph does not have
    EXPECT_EQ(app.m.ErrorCount, errors + 1);
    EXPECT_TRUE(dir.lines("PLDiagnostic.txt").last().contains("Error in: SetBar: "));
}

// A reading without data turns the meter's bar to NaN and moves its last value, 55, to
// NoDataSeries. A new reading swaps them back. The unit set for the first parameter is used as the
// value axis label.
TEST_F(StatusWindowsTest, AMeterWithoutDataIsNotDrawnAsAReading) {
    app.m.P.ParamMPUnits[0] = "scfm";
    setUpMeters(3);
    app.ctx.views().ShowMeterStatus();
    bars.SetBar(1, 55); // M2
    bars.SetBar(1, std::nullopt);
    auto at = [](QCPGraph* g, int p) { return (g->data()->constBegin() + p)->value; };
    EXPECT_TRUE(std::isnan(at(bars.MySeries, 1)));
    EXPECT_EQ(at(bars.NoDataSeries, 1), 55);
    bars.SetBar(1, 60);
    EXPECT_EQ(at(bars.MySeries, 1), 60);
    EXPECT_TRUE(std::isnan(at(bars.NoDataSeries, 1)));
    EXPECT_EQ(bars.Chart1->yAxis->label(), "scfm");
}

// YMinInput is enabled only once YMaxInput has text. Equal limits are refused with a prompt. A
// valid pair fixes the axis at -20..100, even when a later reading of 500 falls outside it.
// Setting the maximum to "0" resets and disables the minimum, and pressing the button again gives
// back an automatic axis that takes in the 500.
TEST_F(StatusWindowsTest, TheValueAxisIsSetFromTheInputs) {
    setUpMeters(3);
    app.ctx.views().ShowMeterStatus();
    EXPECT_FALSE(bars.YMinInput->isEnabled());
    bars.YMaxInput->setText("100");
    EXPECT_TRUE(bars.YMinInput->isEnabled());
    bars.YMinInput->setText("100");
    bars.YMaxBtnClick();
    EXPECT_EQ(app.prompts.messages, QStringList({"Maximum must be greater than Minimum"}));
    bars.YMinInput->setText("-20");
    bars.YMaxBtnClick();
    EXPECT_EQ(bars.Chart1->yAxis->range(), QCPRange(-20, 100));
    app.ctx.views().roundTaken(
        round(0, {500, std::nullopt, std::nullopt}, {0})); // a fixed axis stays fixed
    EXPECT_EQ(bars.Chart1->yAxis->range(), QCPRange(-20, 100));

    bars.YMaxInput->setText("0");
    EXPECT_EQ(bars.YMinInput->text(), "0");
    EXPECT_FALSE(bars.YMinInput->isEnabled());
    bars.YMaxBtnClick();
    EXPECT_GT(bars.Chart1->yAxis->range().upper, 500);
}

TEST_F(StatusWindowsTest, AHundredMetersShowSixtyPositionsAtATime) {
    setUpMeters(100);
    app.ctx.views().ShowMeterStatus();
    EXPECT_EQ(bars.width(), 970);
    EXPECT_EQ(bars.Chart1->xAxis->range(), QCPRange(-1, 60));
}

// Going offline hides the status and bar windows and writes their sections to ZLM.ini. An old log
// with M1 and M2 over three rows (values 0, 1, 2) then opens in the chart with its own title. The
// missing AdConfig1.txt is reported once per opening, and averaging reads the log again without a
// second report. Opening the log again resets the averaging to 1, clears the coordinates and
// reports once more.
TEST_F(StatusWindowsTest, GoingOfflineClosesTheWindowsAndAnOldLogOpensInTheGraph) {
    setUpMeters(3);
    app.ctx.views().ShowMeterStatus();
    app.ctx.views().CloseViewWindows();
    EXPECT_FALSE(status.isVisible());
    EXPECT_FALSE(bars.isVisible());
    EXPECT_TRUE(dir.lines("ZLM.ini").contains("[CVStatus]"));
    EXPECT_TRUE(dir.lines("ZLM.ini").contains("[BarGraph]"));

    writeLog(
        {"M1", "M2"}, 3, [](int l, int) { return double(l); }, "ZLMCD20091.txt");
    app.ctx.views().GraphOldLog(dir.file("ZLMCD20091.txt"));
    waitWhileReading(chart);
    EXPECT_TRUE(chart.isVisible());
    EXPECT_EQ(chart.windowTitle(), "Values From ZLMCD20091.txt");
    EXPECT_TRUE(app.m.IsGraphingOldLogs);
    EXPECT_EQ(chart.Reader.PointCount, 3);
    const QStringList told{"Config File " + QDir::toNativeSeparators(dir.file("AdConfig1.txt")) +
                           " not found - using current config values"};
    EXPECT_EQ(app.prompts.messages, told);
    // It opens with the log's first meter drawn and scaled to its values; with nothing
    // drawn the chart says what to do. "Go" does not repeat the message.
    auto inviting = [&] {
        // The chart is replotted first so that the visibility of the "Add Meter" hint is up to
        // date.
        chart.Chart1->replot();
        for (int i = 0; i < chart.Chart1->itemCount(); ++i) {
            const auto* text = qobject_cast<QCPItemText*>(chart.Chart1->item(i));
            if (text && text->visible() && text->text().contains("Add Meter")) return true;
        }
        return false;
    };
    EXPECT_EQ(chart.Plot.labels(), QStringList{"M1"});
    EXPECT_FALSE(inviting());
    const QCPRange values = chart.Chart1->yAxis->range();
    // Its values (0 to 2) and its limits (10, 90), not the empty chart's 0 to 5.
    EXPECT_TRUE(values.contains(0) && values.contains(90)) << values.lower << " " << values.upper;
    EXPECT_LT(values.size(), 200);
    // DrawGraph on a meter already plotted removes it, and a second call plots it again.
    chart.DrawGraph("M1"); // removed again
    EXPECT_TRUE(inviting());
    chart.DrawGraph("M1");
    EXPECT_FALSE(inviting());
    chart.AverageOveredt->setText("2");
    chart.AverageOverbtnClick();
    waitWhileReading(chart);
    EXPECT_EQ(app.prompts.messages, told);
    // Another log starts clean: no averaging, no coordinates from the last one.
    chart.CoordsMemo->setPlainText("M1\n01/06 08:00\n3");
    app.ctx.views().GraphOldLog(dir.file("ZLMCD20091.txt"));
    waitWhileReading(chart);
    EXPECT_EQ(chart.AverageOveredt->text(), "1");
    EXPECT_TRUE(chart.CoordsMemo->toPlainText().isEmpty());
    EXPECT_EQ(app.prompts.messages.size(), 2) << "told again for a log opened again";
    app.ctx.views().HideGraphWindow();
    EXPECT_FALSE(chart.isVisible());
}

// A whole WindowSet installs its views in the context and links the status form to its own chart
// form. roundsBeforeWarning follows HoldOffRounds in the warnings window, 1 at first and 4 once it
// is set to "4".
TEST(WindowSetViews, TheWindowsServeTheLoggingSide) {
    TempDir root;
    Model m;
    TestPrompts prompts;
    FakeClock clock;
    TestEventLoop events;
    PlainTextArea memo;
    AppContext ctx(m, prompts, clock, events, memo);
    {
        WindowSet windows(ctx, memo, {root.file("all"), root.file("docs"), root.file("data")}, {});
        EXPECT_EQ(&ctx.views(), windows.Views.get());
        EXPECT_EQ(windows.MeterStatusForm->ChartForm, windows.ChartForm.get());
        EXPECT_EQ(ctx.views().roundsBeforeWarning(), 1);
        windows.SMSFrm->settings().HoldOffRounds = "4";
        EXPECT_EQ(ctx.views().roundsBeforeWarning(), 4) << "as the warnings window has it";
    }
    // Once the WindowSet is destroyed the context no longer hands out its views, and the views it
    // hands out report the graph window as not visible.
    EXPECT_FALSE(ctx.views().isGraphWindowVisible()); // the no-op views again
}
} // namespace
