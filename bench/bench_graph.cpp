// Opens a year of one-minute rounds (525,600 lines, 20 meters) in the graph window
// offscreen, plots 8 meters and times the first drawn frame, against our log reader alone
// reading the same file into new arrays, as the window does. Also times a redraw after a pan, which
// is what the user feels while looking around the year.
//
//   bench_graph [--lines N]

#include "bench/LogGenerator.h"
#include "bench/Options.h"
#include "views/ChartForm.h"
#include "views/LogReader.h"

#include "base/WinPos.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>

#include <algorithm>
#include <cmath>
#include <memory>

#include <qcustomplot.h>

namespace {
constexpr int Meters = 20;
constexpr int Plotted = 8;

double seconds(const QElapsedTimer& t) {
    return double(t.nsecsElapsed()) / 1e9;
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

    // Each round reads the log with a new reader, as the window does when it opens, and then
    // opens a new window on it; three rounds, alternating, so a busy moment hits both. A
    // re-read into a reader's arrays (no new memory) is shown for comparison.
    QElapsedTimer t;
    double readTime = 1e300, graphTime = 1e300, shown = 0, slowest = 0;
    std::unique_ptr<TChartForm> chart;
    LogReader reader(app.ctx);
    TWinPos winPos(app.prompts);
    app.m.CombLogFileName = "ZLMCD2009.txt";
    app.m.IsGraphingOldLogs = true;
    for (int round = 0; round < 3; ++round) {
        {
            LogReader fresh(app.ctx);
            t.start();
            fresh.ReadLogFileHeaders("ZLMCD2009.txt");
            fresh.ReadLogFileData("ZLMCD2009.txt");
            readTime = std::min(readTime, seconds(t));
        }
        chart.reset(); // the last round's window and its memory go first
        // "Graph Old Logs": the window reads the log when shown, then 8 meters are plotted.
        t.restart();
        chart = std::make_unique<TChartForm>(app.ctx, winPos);
        chart->resize(1280, 800);
        chart->show();
        const double show = seconds(t);
        double slow = 0;
        for (int i = 0; i < Plotted; ++i) {
            QElapsedTimer one;
            one.start();
            chart->DrawGraph(bench::meterLabel(i));
            slow = std::max(slow, seconds(one));
        }
        QApplication::processEvents();       // what a shown window does before it paints
        const QPixmap frame = chart->grab(); // the window painted, chart included
        const double took = seconds(t);
        if (frame.isNull()) return 1;
        if (took < graphTime) {
            graphTime = took;
            shown = show;
            slowest = slow;
        }
    }
    reader.ReadLogFileHeaders("ZLMCD2009.txt");
    reader.ReadLogFileData("ZLMCD2009.txt");
    t.restart();
    reader.ReadLogFileData("ZLMCD2009.txt");
    const double rereadTime = seconds(t);

    // Both sides hold the same values: the plotted points are the log's (the first is
    // dropped, as the graph always does).
    QCPGraph* first = chart->Chart1->graph(0);
    const qsizetype points = first->data()->size();
    bool same = chart->Chart1->graphCount() == 3 * Plotted && points == reader.PointCount - 1;
    for (qsizetype i = 0; same && i < points; i += 997) {
        const double want = reader.Yrecs[0].YVals[size_t(i) + 1];
        const double got = first->data()->at(int(i))->value;
        same = want == NoValue ? std::isnan(got) : got == want;
    }
    std::printf("reader alone, new arrays: %.3f s (into arrays it had: %.3f s)\n", readTime,
                rereadTime);
    std::printf("window shown (log read): %.3f s\n", shown);
    std::printf("slowest of %d meters plotted: %.3f s\n", Plotted, slowest);
    std::printf("first frame drawn: %.3f s (%d meters, %lld points each)\n", graphTime, Plotted,
                qint64(points));
    if (!same) {
        std::printf("the graph does not hold the log's values\n");
        return 1;
    }

    // Looking around: pan by a tenth of the view and draw again.
    t.restart();
    for (int i = 0; i < 10; ++i) {
        chart->Chart1->xAxis->moveRange(chart->Chart1->xAxis->range().size() / 10);
        chart->Chart1->replot(QCustomPlot::rpImmediateRefresh);
    }
    std::printf("redraw after a pan: %.1f ms\n", seconds(t) * 100);
    std::printf("ratio: %.3f\n", graphTime / readTime);
    return 0;
}
