// Opens a year of one-minute rounds (525,600 lines, 20 meters) in the graph window
// offscreen, plots 8 meters and times the first drawn frame, against our log reader alone
// on the same file. Also times a redraw after a pan, which is what the user feels while
// looking around the year.
//
//   bench_graph [--lines N]

#include "bench/LogGenerator.h"
#include "views/ChartForm.h"
#include "views/LogReader.h"

#include "base/WinPos.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>

#include <algorithm>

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
    qint64 lines = 525600;
    const QStringList args = qapp.arguments();
    const qsizetype at = args.indexOf("--lines");
    if (at >= 0 && at + 1 < args.size()) lines = args[at + 1].toLongLong();

    TempDir dir;
    TestApp app(dir.path());
    bench::configure(app, Meters);
    const qint64 bytes = bench::writeLog(dir.file("ZLMCD2009.txt"), Meters, lines);
    std::printf("log: %lld lines, %.1f MB, %d meters\n", lines, double(bytes) / 1e6, Meters);

    // The reader alone, cache warm.
    LogReader reader(app.ctx);
    reader.ReadLogFileHeaders("ZLMCD2009.txt");
    reader.ReadLogFileData("ZLMCD2009.txt");
    QElapsedTimer t;
    t.start();
    reader.ReadLogFileHeaders("ZLMCD2009.txt");
    reader.ReadLogFileData("ZLMCD2009.txt");
    const double readTime = seconds(t);
    std::printf("reader alone: %.3f s\n", readTime);

    // "Graph Old Logs": the window reads the log when shown, then 8 meters are plotted.
    TWinPos winPos(app.prompts);
    TChartForm chart(app.ctx, winPos);
    chart.resize(1280, 800);
    app.m.CombLogFileName = "ZLMCD2009.txt";
    app.m.IsGraphingOldLogs = true;
    t.restart();
    chart.show();
    const double shown = seconds(t);
    double slowest = 0;
    for (int i = 0; i < Plotted; ++i) {
        QElapsedTimer one;
        one.start();
        chart.DrawGraph(bench::meterLabel(i));
        slowest = std::max(slowest, seconds(one));
    }
    const QPixmap frame = chart.grab(); // the window painted, chart included
    const double graphTime = seconds(t);
    const qsizetype points = chart.Chart1->graph(0)->data()->size();
    std::printf("window shown (log read): %.3f s\n", shown);
    std::printf("slowest of %d meters plotted: %.3f s\n", Plotted, slowest);
    std::printf("first frame drawn: %.3f s (%d meters, %lld points each)\n", graphTime, Plotted,
                qint64(points));
    if (chart.Chart1->graphCount() != 3 * Plotted || points < (lines - 1) * 99 / 100 ||
        frame.isNull()) {
        std::printf("the graph is not complete\n");
        return 1;
    }

    // Looking around: pan by a tenth of the view and draw again.
    t.restart();
    for (int i = 0; i < 10; ++i) {
        chart.Chart1->xAxis->moveRange(chart.Chart1->xAxis->range().size() / 10);
        chart.Chart1->replot(QCustomPlot::rpImmediateRefresh);
    }
    std::printf("redraw after a pan: %.1f ms\n", seconds(t) * 100);
    std::printf("ratio: %.3f\n", graphTime / readTime);
    return 0;
}
