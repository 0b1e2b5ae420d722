// Reads a combined log of at least 100 MB (20 meters) with our log reader and counts its
// lines with `wc -l`, both from the page cache, and prints both throughputs and their
// ratio. A reader of this kind reaches roughly a sixth of `wc -l`; one that grew its arrays
// an entry at a time, or allocated per cell, would reach a small fraction.
//
//   bench_logread [--megabytes N]

#include "bench/LogGenerator.h"
#include "bench/Options.h"
#include "bench/Timing.h"
#include "views/LogReader.h"

#include "support/TempDir.h"

#include <QCoreApplication>
#include <QProcess>

#include <algorithm>

namespace {
constexpr int Meters = 20;
constexpr int Repeats = 5;
} // namespace

int main(int argc, char** argv) {
    QCoreApplication qapp(argc, argv);
    const auto megabytes = qint64(bench::option(qapp.arguments(), "--megabytes", 110));

    TempDir dir;
    TestApp app(dir.path());
    bench::configure(app, Meters);
    const QString log = dir.file("ZLMCD2009.txt");
    // About 153 bytes a line with 20 meters.
    const qint64 bytes = bench::writeLog(log, Meters, megabytes * 1000000 / 153 + 1);
    std::printf("log: %.1f MB, %d meters\n", double(bytes) / 1e6, Meters);

    LogReader reader(app.ctx);
    if (!reader.ReadLogFileHeaders("ZLMCD2009.txt")) {
        std::printf("the header was not read\n");
        return 1;
    }
    reader.ReadLogFileData("ZLMCD2009.txt"); // fills the page cache
    // The two sides take turns, so that a busy moment of the machine hits both; the best
    // run of each counts.
    bool ok = true;
    QString wcOut;
    double ours = 1e300, wc = 1e300;
    for (int round = 0; round < Repeats; ++round) {
        ours = std::min(
            ours, bench::seconds([&] { ok = reader.ReadLogFileData("ZLMCD2009.txt") && ok; }));
        wc = std::min(wc, bench::seconds([&] {
                          QProcess p;
                          p.start("wc", {"-l", log});
                          p.waitForFinished(-1);
                          wcOut = QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
                      }));
    }
    const qint64 wcLines = wcOut.section(' ', 0, 0).toLongLong();
    std::printf("lines: ours %d data lines, wc -l %lld lines\n", reader.PointCount, wcLines);
    if (!ok || wcLines != reader.PointCount + 1) {
        std::printf("the reader and wc -l disagree\n");
        return 1;
    }
    const double mb = double(bytes) / 1e6;
    std::printf("ours:  %.3f s, %.0f MB/s\n", ours, mb / ours);
    std::printf("wc -l: %.3f s, %.0f MB/s\n", wc, mb / wc);
    std::printf("ratio: %.3f\n", wc / ours);
    return 0;
}
