// Soak run of the logger: 40 meters on two network adapters of meter-sim, logged every
// 200 ms for several minutes with the real logging run. Prints how late rounds started
// against their due times and the resident memory at the start and at the end.
//
//   bench_soak [--seconds S] [--interval-ms MS]

#include "bench/OnlineLogger.h"
#include "bench/Options.h"
#include "logging/LogFiles.h"

#include "support/TempDir.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cstdio>

namespace {
const QStringList kAdapters{"127.0.0.71", "127.0.0.72"};
constexpr int MetersPerAdapter = 20;

long residentKb() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return -1;
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int seconds = int(bench::option(args, "--seconds", 180));
    const int intervalMs = int(bench::option(args, "--interval-ms", 200));

    TempDir user;
    const auto sim = bench::startNetwork(user, kAdapters, MetersPerAdapter, intervalMs);
    if (!sim) return 1;

    bench::OnlineLogger run(user.path(), *sim, kAdapters);
    if (!run.online()) return 1;
    DataLogger& logger = run.logger;
    bench::StopAfter& stop = run.stop;
    stop.limitMs = qint64(seconds) * 1000;

    const long rssStart = residentKb();
    stop.clock.start();
    logger.StartLogClick();
    const long rssEnd = residentKb();

    // Round n is due at the first round's start + n intervals.
    std::vector<double> delays;
    for (size_t n = 0; n < stop.roundTimes.size(); ++n) {
        delays.push_back((stop.roundTimes[n] - stop.roundTimes[0]) * 86400000.0 -
                         double(n) * intervalMs);
    }
    const QStringList lines = user.lines(CombinedLogName);
    double sum = 0;
    for (double d : delays)
        sum += d;
    const double worst = delays.empty() ? 0 : *std::max_element(delays.begin(), delays.end());
    int emptyFields = 0;
    for (qsizetype n = 1; n < lines.size(); ++n)
        emptyFields += int(lines[n].count("\t\t"));

    std::printf("meters: %d  interval: %d ms  run: %d s\n",
                int(kAdapters.size()) * MetersPerAdapter, intervalMs, seconds);
    std::printf("rounds: %zu  (expected about %d)\n", delays.size(), seconds * 1000 / intervalMs);
    std::printf("empty fields: %d\n", emptyFields);
    std::printf("mean start delay: %.1f ms\n", delays.empty() ? 0.0 : sum / double(delays.size()));
    std::printf("worst start delay: %.1f ms\n", worst);
    std::printf("resident memory: start %ld kB, end %ld kB\n", rssStart, rssEnd);
    std::printf("rss ratio: %.3f\n", rssStart > 0 ? double(rssEnd) / double(rssStart) : 0.0);
    std::printf("worst delay / interval: %.3f\n", worst / intervalMs);
    return 0;
}
