#pragma once
// Large combined logs for the log reading benchmarks, written the way the logging run
// writes them: round times with 6 decimals, values with 2, every field followed by a TAB,
// CR LF line ends, a missing reading now and then as an empty field.

#include "config/AdConfigFile.h"
#include "logging/ConfigReader.h"
#include "support/ModelBuilder.h"
#include "support/TestPlatform.h"

#include <QDir>
#include <QFile>

#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

namespace bench {

inline QString meterLabel(int i) {
    return QStringLiteral("Meter%1").arg(i + 1, 2, 10, QChar('0'));
}

// `meters` meters on one adapter; odd ones measure a right-axis parameter. The same
// configuration goes to the user directory's AdConfig.txt.
inline void configure(TestApp& app, int meters) {
    Model m;
    const int a = addAdapter(m, "TCP", " A : 127.0.0.5");
    for (int i = 0; i < meters; ++i)
        addMeter(m, a, meterLabel(i), i % 2 ? "30" : "1", i + 1, 20, 180);
    QFile f(app.m.userFile("AdConfig.txt"));
    f.open(QIODevice::WriteOnly);
    f.write(AdConfigFile::format("1", "0", 200, 200, m.Ads, app.m.FS).join("\r\n").toUtf8() +
            "\r\n");
    f.close();
    selectParams(app.m, {{"1", ""}, {"30", ""}});
    app.m.P.ParamNames[0] = "Flow {scfm}";
    app.m.P.ParamNames[1] = "Pressure {psi}";
    // The log's columns are looked up in the configuration the program has read.
    if (!ReadConfigFile(app.ctx, QStringLiteral("AdConfig.txt")))
        std::fprintf(stderr, "the benchmark's configuration was not read\n");
}

// AdConfig.txt's lines for network adapters of `metersPerAdapter` flow meters each (numbers
// 1 up, labels meterLabel(0) up), logged every intervalMs.
inline QStringList networkConfig(const QStringList& adapters, int metersPerAdapter,
                                 int intervalMs) {
    QStringList config{"Ad2.nn", QString::number(-intervalMs),    "0", "200",
                       "200",    QString::number(adapters.size())};
    int number = 0;
    for (qsizetype a = 0; a < adapters.size(); ++a) {
        config << "TCP"
               << "Local"
               << "TRUE" << QString(" %1 : ").arg(QChar(char('A' + a))) + adapters[a]
               << QString::number(metersPerAdapter);
        for (int k = 1; k <= metersPerAdapter; ++k)
            config << "1" << QString::number(k) << "-10000"
                   << "10000" << meterLabel(number++);
    }
    return config;
}

// A new log file with its header line (the date-time field's name, the meters' labels, the
// flow unit), or null when it cannot be made.
inline FILE* openWithHeader(const QString& path, const char* dateField, int meters) {
    FILE* f = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!f) return nullptr;
    std::string header = std::string(dateField) + "\t";
    for (int i = 0; i < meters; ++i)
        header += meterLabel(i).toStdString() + "\t";
    header += "{scfm}\t\r\n";
    std::fputs(header.c_str(), f);
    return f;
}

// `lines` lines of `meters` values, one every stepDays from the day serial `start`, after
// the header; value(l, t, i) gives meter i's value on line l at day serial t, or nothing for
// an empty field. Returns the file's size in bytes.
template <class Value>
qint64 writeRows(const QString& path, const char* dateField, int meters, double start, qint64 lines,
                 double stepDays, Value value) {
    FILE* f = openWithHeader(path, dateField, meters);
    if (!f) return -1;
    std::string line;
    char cell[64];
    for (qint64 l = 0; l < lines; ++l) {
        const double t = start + double(l) * stepDays;
        std::snprintf(cell, sizeof cell, "%.6f\t", t);
        line = cell;
        for (int i = 0; i < meters; ++i) {
            if (const std::optional<double> v = value(l, t, i)) {
                std::snprintf(cell, sizeof cell, "%.2f\t", *v);
                line += cell;
            } else {
                line += '\t';
            }
        }
        line += "\r\n";
        std::fputs(line.c_str(), f);
    }
    std::fclose(f);
    return QFile(path).size();
}

// One line every stepDays (a minute unless told) from 1 January 2022 onwards; returns the
// file's size in bytes.
inline qint64 writeLog(const QString& path, int meters, qint64 lines,
                       double stepDays = 1.0 / 1440.0) {
    return writeRows(path, "CombDateTime", meters, 44562.0 /* 1 January 2022 */, lines, stepDays,
                     [](qint64 l, double, int i) -> std::optional<double> {
                         // Slow daily swings around a level per meter, a gap in one reading
                         // of 500.
                         if ((l * 7 + i * 13) % 500 == 0) return std::nullopt;
                         return 100.0 + 10.0 * i + 40.0 * std::sin(double(l) / 1440.0 * 6.283 + i);
                     });
}

// A usage log of `meters` totalisers, one line every stepDays for `lines` lines from the day
// serial `start`; each meter rises unevenly by day and night. Returns the file's size.
inline qint64 writeUsageLog(const QString& path, int meters, double start, qint64 lines,
                            double stepDays = 1.0 / 1440.0) {
    return writeRows(path, "UsageDateTime", meters, start, lines, stepDays,
                     [](qint64, double t, int i) -> std::optional<double> {
                         const double level = 10.0 * (i + 1);
                         return level * (t - 44000.0) * 1440.0 + 2.0 * level * std::sin(t * 6.283);
                     });
}

} // namespace bench
