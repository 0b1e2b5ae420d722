// Opens a year of one-minute rounds (525,600 lines, 20 meters) in the graph window
// offscreen, as "Graph Old Logs" does, plots 8 meters and times the first drawn frame,
// against our log reader alone reading the same file into new arrays on a thread, as the
// window does.
// Then times a pan and a zoom of the whole year with the 8 meters, which is what the user
// feels while looking around, against the same frames drawn in full: a chart of the same
// size whose graphs hold every point, drawn as lines by QCustomPlot's own graph (its
// adaptive sampling visits every point, as the window's drawing did before its summaries).
//
//   bench_graph [--lines N]

#include "bench/LogGenerator.h"
#include "bench/Options.h"
#include "views/ChartForm.h"
#include "views/LogLoader.h"
#include "views/LogReader.h"

#include "base/DaySerial.h"
#include "base/WinPos.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QRadioButton>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include <qcustomplot.h>

namespace {
constexpr int Meters = 20;
constexpr int Plotted = 8;
constexpr int Rounds = 6;

double seconds(const QElapsedTimer& t) {
    return double(t.nsecsElapsed()) / 1e9;
}

struct Frames {
    double median = 0, worst = 0; // ms
};

Frames frames(std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms.back()};
}

// Our log reader alone on the thread of a loader, as the window reads an old log.
LogData readOnLoader(const QString& path, const LocaleFormat& fs, size_t columns) {
    LogLoader loader(path, fs, columns, nullptr);
    bool done = false;
    QObject::connect(&loader, &LogLoader::finished, [&] { done = true; });
    loader.start();
    while (!done)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return loader.take();
}

// How long `step` takes with what it leaves for the event loop (a queued redraw).
double timed(const std::function<void()>& step) {
    QElapsedTimer t;
    t.start();
    step();
    QApplication::processEvents();
    return seconds(t) * 1000;
}

void mouse(QWidget* w, QEvent::Type type, Qt::MouseButton button, QPoint at,
           Qt::MouseButtons held) {
    QMouseEvent e(type, QPointF(at), QPointF(w->mapToGlobal(at)), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// The user's gestures on the window's chart, from the whole year: a pan with the right
// button dragged a tenth of the plot at a time, five steps one way and five back, twice,
// each step a frame, and the frame when the button is let go; a zoom into the middle half
// by dragging a rectangle, and "Back" to the year again.
std::pair<Frames, Frames> timeGestures(TChartForm& chart) {
    QCustomPlot* plot = chart.Chart1;
    const QRect area = plot->axisRect()->rect();
    const QPoint centre = area.center();
    const int step = area.width() / 10;
    std::vector<double> pans, zooms;
    for (int round = 0; round < 2; ++round) {
        chart.AutoScaleClick(true);
        QApplication::processEvents();
        QPoint at = centre;
        mouse(plot, QEvent::MouseButtonPress, Qt::RightButton, at, Qt::RightButton);
        for (int i = 0; i < 10; ++i) {
            at += QPoint(i < 5 ? step : -step, 0);
            pans.push_back(
                timed([&] { mouse(plot, QEvent::MouseMove, Qt::NoButton, at, Qt::RightButton); }));
        }
        pans.push_back(timed(
            [&] { mouse(plot, QEvent::MouseButtonRelease, Qt::RightButton, at, Qt::NoButton); }));

        chart.AutoScaleClick(true);
        QApplication::processEvents();
        const QPoint from(area.left() + area.width() / 4, area.top() + 2);
        const QPoint to(area.left() + 3 * area.width() / 4, area.bottom() - 2);
        mouse(plot, QEvent::MouseButtonPress, Qt::LeftButton, from, Qt::LeftButton);
        mouse(plot, QEvent::MouseMove, Qt::NoButton, to, Qt::LeftButton);
        zooms.push_back(timed(
            [&] { mouse(plot, QEvent::MouseButtonRelease, Qt::LeftButton, to, Qt::NoButton); }));
        zooms.push_back(timed([&] { chart.BackBtnClick(); }));
    }
    return {frames(pans), frames(zooms)};
}

// The same on a chart of its own: its ranges changed as the gestures change them, each
// change drawn at once.
std::pair<Frames, Frames> timeRanges(QCustomPlot& plot) {
    QCPAxis* x = plot.xAxis;
    const QCPRange year = x->range();
    const double step = year.size() / 10;
    const QCPRange half(year.center() - year.size() / 4, year.center() + year.size() / 4);
    std::vector<double> pans, zooms;
    auto draw = [&] { return timed([&] { plot.replot(QCustomPlot::rpImmediateRefresh); }); };
    for (int round = 0; round < 2; ++round) {
        x->setRange(year);
        for (int i = 0; i < 10; ++i) {
            x->moveRange(i < 5 ? step : -step);
            pans.push_back(draw());
        }
        for (const QCPRange& r : {half, year}) {
            x->setRange(r);
            zooms.push_back(draw());
        }
    }
    return {frames(pans), frames(zooms)};
}

// The same 8 meters with every point in plain QCustomPlot graphs, in a chart of the same
// size and axes: the full draw the window's summaries stand in for.
std::unique_ptr<QCustomPlot> fullDraw(const TChartForm& chart, const LogReader& reader) {
    auto plot = std::make_unique<QCustomPlot>();
    plot->resize(chart.Chart1->size());
    plot->setPlottingHint(QCP::phFastPolylines, true);
    plot->yAxis2->setVisible(true);
    plot->xAxis->setRange(chart.Chart1->xAxis->range());
    plot->yAxis->setRange(chart.Chart1->yAxis->range());
    plot->yAxis2->setRange(chart.Chart1->yAxis2->range());
    for (int i = 0; i < Plotted; ++i) {
        const QCPGraph* shown = chart.Chart1->graph(PlotSeries::graphIndex(i, PlotSeries::Values));
        QCPGraph* g = plot->addGraph(plot->xAxis, i % 2 ? plot->yAxis2 : plot->yAxis);
        // Lines, its quickest way: QCustomPlot's dots draw a shape for each point they keep.
        g->setAdaptiveSampling(true);
        g->setPen(shown->pen());
        QVector<QCPGraphData> points;
        const LogValues& ys = *reader.Yrecs[size_t(i)].YVals;
        for (int j = 1; j < reader.PointCount; ++j) {
            const double y = ys[size_t(j)] == NoValue ? qQNaN() : ys[size_t(j)];
            points.append({daySerialToAxisSeconds(reader.Xvals[size_t(j)]), y});
        }
        g->data()->set(points, true);
    }
    plot->show();
    plot->replot();
    return plot;
}
} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    const auto lines = qint64(bench::option(qapp.arguments(), "--lines", 525600));

    TempDir dir;
    TestApp app(dir.path());
    bench::configure(app, Meters);
    const qint64 bytes = bench::writeLog(dir.file("ZLMCD2009.txt"), Meters, lines);
    std::printf("log: %lld lines, %.1f MB, %d meters\n", lines, double(bytes) / 1e6, Meters);

    // Each round reads the log with a new reader, as the window does when it opens: on this
    // thread, and on a loader's thread as the window reads it; then it opens a new window on
    // it. The rounds alternate, so a busy moment hits all three, and each read begins just
    // after the last one's memory has gone: on some machines memory the process has not had
    // before costs more than the reading (see the re-read, which holds the last arrays).
    // The first frame is set against the loader's read: new memory may cost a thread more or
    // less than this one, by the state the memory allocator is in, which is no work of the
    // window's.
    QElapsedTimer t;
    double readTime = 1e300, threadTime = 1e300, graphTime = 1e300, shown = 0, plotted = 0;
    std::unique_ptr<TChartForm> chart;
    LogReader reader(app.ctx);
    TWinPos winPos(app.prompts);
    app.m.CombLogFileName = "ZLMCD2009.txt";
    for (int round = 0; round < Rounds; ++round) {
        // Each read begins as the last one's memory has just gone.
        chart.reset();
        LogReader fresh(app.ctx);
        t.start();
        fresh.ReadLogFileHeaders("ZLMCD2009.txt");
        fresh.ReadLogFileData("ZLMCD2009.txt");
        readTime = std::min(readTime, seconds(t));
        const QString path = fresh.pathOf("ZLMCD2009.txt");
        const size_t columns = fresh.Yrecs.size(), points = size_t(fresh.PointCount);
        fresh.Yrecs.clear();
        fresh.Xvals = {};
        t.restart();
        if (readOnLoader(path, app.m.FS, columns).Xvals.size() != points) return 1;
        threadTime = std::min(threadTime, seconds(t));
        // "Graph Old Logs": the window reads the log on a thread once shown, the 8 meters
        // asked for meanwhile are plotted when it is read, and then the window is painted.
        app.m.IsGraphingOldLogs = true;
        t.restart();
        chart = std::make_unique<TChartForm>(app.ctx, winPos);
        chart->resize(1280, 800);
        chart->show();
        for (int i = 0; i < Plotted; ++i)
            chart->DrawGraph(bench::meterLabel(i));
        bool drawn = false; // the chart drawn with meters in it
        QCustomPlot* plot = chart->Chart1;
        const QMetaObject::Connection replotted = QObject::connect(
            plot, &QCustomPlot::afterReplot, [&] { drawn = drawn || plot->graphCount() > 0; });
        while (chart->isReading())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const double read = seconds(t);
        // The chart drawn with the meters and painted onto the window, as the screen shows
        // it. A grab would paint the whole window again into new memory, which a user never
        // waits for.
        QApplication::processEvents();
        plot->repaint();
        const double took = seconds(t);
        QObject::disconnect(replotted);
        if (!drawn || plot->graphCount() != 3 * Plotted) return 1;
        if (took < graphTime) {
            graphTime = took;
            shown = read;
            plotted = took - read;
        }
    }
    reader.ReadLogFileHeaders("ZLMCD2009.txt");
    reader.ReadLogFileData("ZLMCD2009.txt");
    t.restart();
    reader.ReadLogFileData("ZLMCD2009.txt");
    const double rereadTime = seconds(t);

    // Both sides hold the same values: the plotted points are the log's (the first is
    // only the start, as the graph always has it).
    const SeriesSummary& first = *chart->Plot.at(0).points;
    const qsizetype points = qsizetype(first.size());
    bool same = chart->Chart1->graphCount() == 3 * Plotted && points == reader.PointCount - 1;
    for (qsizetype i = 0; same && i < points; i += 997)
        same = SeriesSummary::missing(first.y(size_t(i)))
                   ? SeriesSummary::missing((*reader.Yrecs[0].YVals)[size_t(i) + 1])
                   : first.y(size_t(i)) == (*reader.Yrecs[0].YVals)[size_t(i) + 1];
    std::printf("reader alone, new arrays: %.3f s on this thread, %.3f s on a loader's (a re-read "
                "holding the last arrays: %.3f s)\n",
                readTime, threadTime, rereadTime);
    std::printf("window shown and log read: %.3f s\n", shown);
    std::printf("%d meters plotted and the window painted: %.3f s\n", Plotted, plotted);
    std::printf("first frame drawn: %.3f s (%d meters, %lld points each)\n", graphTime, Plotted,
                qint64(points));
    if (!same) {
        std::printf("the graph does not hold the log's values\n");
        return 1;
    }

    // Looking around the whole year, in dots (as the window starts) and in lines.
    const auto [pan, zoom] = timeGestures(*chart);
    chart->rbLines->setChecked(true);
    chart->rbLinesClick();
    while (chart->isReading())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const auto [linePan, lineZoom] = timeGestures(*chart);
    chart->AutoScaleClick(true);
    const std::unique_ptr<QCustomPlot> full = fullDraw(*chart, reader);
    const auto [fullPan, fullZoom] = timeRanges(*full);
    auto show = [](const char* what, const Frames& f) {
        std::printf("%-38s %5.1f ms a frame, worst %5.1f\n", what, f.median, f.worst);
    };
    show("pan of the year, dots:", pan);
    show("pan of the year, lines:", linePan);
    show("pan of the year, every point as lines:", fullPan);
    show("zoom of the year, dots:", zoom);
    show("zoom of the year, lines:", lineZoom);
    show("zoom of the year, every point as lines:", fullZoom);
    std::printf("ratios: first frame / reader on a loader %.3f (on this thread %.3f), pan / full "
                "draw %.3f (lines %.3f), zoom / full draw %.3f (lines %.3f)\n",
                graphTime / threadTime, graphTime / readTime, pan.median / fullPan.median,
                linePan.median / fullPan.median, zoom.median / fullZoom.median,
                lineZoom.median / fullZoom.median);
    return 0;
}
