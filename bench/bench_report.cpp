// The consumption report of a year of one-minute usage logs of 20 meters, in four
// generations, against reading the same files with the log reader alone: the report adds
// its arithmetic to a read, so it should take no more than about 1.5 times as long.
//
//   bench_report [--days N]

#include "bench/LogGenerator.h"
#include "bench/Options.h"
#include "bench/Timing.h"
#include "views/Consumption.h"
#include "views/LogReader.h"

#include "support/TempDir.h"

#include <QCoreApplication>

#include <algorithm>

namespace {
constexpr int Meters = 20;
constexpr int Repeats = 3;
constexpr int Generations = 4;
} // namespace

int main(int argc, char** argv) {
    QCoreApplication qapp(argc, argv);
    const int days = int(bench::option(qapp.arguments(), "--days", 365));
    TempDir dir;
    const double first = 44562.0; // 1 January 2022
    const qint64 lines = qint64(days) * 1440 / Generations;
    QStringList files;
    qint64 bytes = 0;
    for (int g = 0; g < Generations; ++g) {
        // The oldest is generation 1, the newest the current log.
        const QString name = g + 1 < Generations ? QStringLiteral("ZLMUD2009%1.txt").arg(g + 1)
                                                 : QStringLiteral("ZLMUD2009.txt");
        files << dir.file(name);
        bytes +=
            bench::writeUsageLog(files.last(), Meters, first + double(g * lines) / 1440.0, lines);
    }
    std::printf("usage logs: %.1f MB in %d generations, %d meters, %d days\n", double(bytes) / 1e6,
                Generations, Meters, days);

    const LocaleFormat fs;
    ReportSettings settings;
    settings.nonProductionFrom = QTime(22, 0);
    settings.nonProductionTo = QTime(6, 0);
    settings.weekendNonProduction = true;
    settings.pricePer1000 = 25;
    const QDate from(2022, 1, 1);
    const QDate to = from.addDays(days - 1);
    size_t read = 0;
    size_t periods = 0;
    double reading = 1e300, report = 1e300;
    for (int round = 0; round < Repeats; ++round) {
        reading = std::min(reading, bench::seconds([&] {
                               read = 0;
                               for (const QString& f : files)
                                   read += readLogData(f, fs, Meters).Xvals.size();
                           }));
        report = std::min(report, bench::seconds([&] {
                              const ConsumptionReport r = consumptionReport(
                                  dir.path(), fs, from, to, ReportPeriod::Day, settings);
                              periods = r.periods.size();
                              if (!r.error.isEmpty())
                                  std::printf("report: %s\n", qPrintable(r.error));
                          }));
    }
    std::printf("rounds read: %zu; report: %zu days\n", read, periods);
    std::printf("reading alone: %.3f s\n", reading);
    std::printf("report:        %.3f s\n", report);
    std::printf("ratio: %.3f (target <= 1.5)\n", report / reading);
    return report / reading <= 1.5 ? 0 : 1;
}
