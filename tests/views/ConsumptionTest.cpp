// The consumption report over real usage logs written into a temporary user directory, on
// the local time of Europe/London (its clock changes make 23- and 25-hour days).
#include "views/Consumption.h"

#include "base/DaySerial.h"
#include "support/TempDir.h"

#include <QFile>

#include <cstdlib>
#include <ctime>
#include <functional>

#include <gtest/gtest.h>

namespace {
// Set before any local time is worked out in this program.
const bool kLondonTime = [] {
    // setenv with overwrite 1 replaces any TZ the environment gave, and tzset makes the C library
    // take it up at once, so the wall-clock conversions in at() and UsageLog::write follow the
    // London rules.
    setenv("TZ", "Europe/London", 1);
    tzset();
    return true;
}();

// Turns a London wall-clock time into seconds since the epoch. Across a clock change, two local
// midnights one day apart are 23 or 25 hours apart, and the clock-change cases depend on that.
qint64 at(int y, int mo, int d, int h = 0, int mi = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi)).toSecsSinceEpoch();
}

// One usage log: its header's labels and its rounds (instant, each meter's value or none).
struct UsageLog {
    // Cases that write several logs give the extra ones a trailing number, as in ZLMUD20091.txt.
    QString name = "ZLMUD2009.txt";
    QStringList labels{"F1"};
    // Each round's vector has one entry per label, in label order. An empty optional is written as
    // an empty cell.
    std::vector<std::pair<qint64, std::vector<std::optional<double>>>> rounds;

    // A round every `minutes` from `from` up to `to` (inclusive), values from value(t).
    void every(qint64 from, qint64 to, int minutes,
               const std::function<std::vector<std::optional<double>>(qint64)>& value) {
        // The step is minutes × 60 seconds and `to` is included when a step lands on it, so two
        // days at 10 minutes give 289 rounds, the last one on the closing midnight.
        for (qint64 t = from; t <= to; t += minutes * 60)
            rounds.emplace_back(t, value(t));
    }
    // Written as the logging run writes it: wall-clock serials, the locale's separator.
    void write(const TempDir& dir, QChar decimal = QChar('.')) const {
        // The header ends with the flow unit column {scfm}, which the units test shows becomes the
        // report's unit, scf.
        QString text = "UsageDateTime\t" + labels.join('\t') + "\t{scfm}\t\r\n";
        // Both numbers are formatted with 'f', which writes no group separators, so replacing
        // every '.' changes only the decimal point.
        auto local = [decimal](QString s) { return s.replace('.', decimal); };
        for (const auto& [t, values] : rounds) {
            // The instant is written as the day serial of its local time. Six decimals of a day
            // resolve about 0.09 s, which is ample for rounds minutes apart.
            text += local(QString::number(toDaySerial(QDateTime::fromSecsSinceEpoch(t)), 'f', 6)) +
                    '\t';
            for (const auto& v : values)
                text += (v ? local(QString::number(*v, 'f', 2)) : QString()) + '\t';
            text += "\r\n";
        }
        // The UTF-8 bytes are stored as built here, CR LF line ends included.
        dir.writeRaw(name, text.toUtf8());
    }
};

// A totaliser rising by `perMinute` from `from`.
std::function<std::vector<std::optional<double>>(qint64)> rising(qint64 from, double perMinute,
                                                                 double start = 0) {
    // Captured by value, so the function stays usable after rising returns. At t = from + 600,
    // with perMinute 1 and start 1000, it gives 1010.
    return [=](qint64 t) {
        return std::vector<std::optional<double>>{start + perMinute * double(t - from) / 60.0};
    };
}

// What one report period should hold for the chosen meter. No volume means the meter had nothing
// to tell there, and estimated marks a period whose volume comes partly from bridging a gap.
struct Expected {
    std::optional<double> volume;
    bool estimated = false;
};

// One scenario: the logs to write, the report's date range and period length, the meter checked,
// and the decimal separator used both to write the logs and in the LocaleFormat given to the
// report.
struct Case {
    const char* name;
    std::function<std::vector<UsageLog>()> logs;
    QDate from, to;
    ReportPeriod period;
    std::vector<Expected> periods; // the first periods of the report, for meter `meter`
    QString meter = "F1";
    QChar decimal = QChar('.');
};

std::vector<Case> cases() {
    // `day` is the local midnight that starts jan5; in January London time equals UTC.
    const QDate jan5(2026, 1, 5);
    const qint64 day = at(2026, 1, 5);
    std::vector<Case> c;
    // The total rises 1 per minute over two whole days, so each daily period covers 1440 minutes
    // and gets 1440, whatever the starting reading of 1000.
    c.push_back({"steady",
                 [=] {
                     UsageLog l;
                     l.every(day, day + 2 * 86400, 10, rising(day, 1, 1000));
                     return std::vector{l};
                 },
                 jan5,
                 jan5.addDays(1),
                 ReportPeriod::Day,
                 {{1440}, {1440}}});
    c.push_back({"restart from zero",
                 [=] {
                     UsageLog l;
                     l.every(day, day + 86400, 10, [=](qint64 t) {
                         // i counts the rounds 0 to 144 from midnight.
                         const qint64 i = (t - day) / 600;
                         // Up to i = 72 (noon) the total climbs 10 per round to 1720, which gives
                         // 720. At i = 73 it restarts at 5, and that 5 counts in full as the rise
                         // since the restart. From 5 to 715 at the closing midnight adds 710.
                         return std::vector<std::optional<double>>{i <= 72 ? 1000.0 + 10 * i
                                                                           : 5.0 + 10 * (i - 73)};
                     });
                     return std::vector{l};
                 },
                 jan5,
                 jan5,
                 ReportPeriod::Day,
                 {{720 + 5 + 710}}});
    // First day: 1200 read from midnight to 20:00, plus 4 of the 8 bridged hours at 100 each, 400.
    // Second day: the other 4 bridged hours (400) plus 20 hours read from 04:00 at 1 per minute
    // (1200). Both periods are estimated.
    c.push_back({"gap across a period boundary",
                 [=] {
                     UsageLog l;
                     l.every(day, day + 20 * 3600, 10, rising(day, 1));
                     // 800 more over the 8 hours without readings, 100 an hour bridged.
                     l.every(day + 28 * 3600, day + 2 * 86400, 10,
                             rising(day + 28 * 3600, 1, 2000));
                     return std::vector{l};
                 },
                 jan5,
                 jan5.addDays(1),
                 ReportPeriod::Day,
                 {{1200 + 400, true}, {400 + 1200, true}}});
    // Readings give 60 for hours 0 and 1. The total goes from 120 at 02:00 to 420 at 05:00, so
    // hours 2, 3 and 4 each get 100 and are estimated, and hour 5 is read again.
    c.push_back({"hours with no readings",
                 [=] {
                     UsageLog l;
                     l.every(day, day + 2 * 3600, 10, rising(day, 1));
                     l.every(day + 5 * 3600, day + 86400, 10, rising(day + 5 * 3600, 1, 420));
                     return std::vector{l};
                 },
                 jan5,
                 jan5,
                 ReportPeriod::Hour,
                 {{60}, {60}, {100, true}, {100, true}, {100, true}, {60}}});
    // The spring change takes an hour from the middle local day. The totaliser rises per real
    // minute, so that day gets 23 × 60 = 1380 while its neighbours get 1440.
    c.push_back({"the 23-hour day",
                 [] {
                     UsageLog l;
                     l.every(at(2026, 3, 28), at(2026, 3, 31), 10, rising(at(2026, 3, 28), 1));
                     return std::vector{l};
                 },
                 QDate(2026, 3, 28),
                 QDate(2026, 3, 30),
                 ReportPeriod::Day,
                 {{1440}, {1380}, {1440}}});
    // The autumn change gives the middle day 25 hours, and so 1500 minutes.
    c.push_back({"the 25-hour day",
                 [] {
                     UsageLog l;
                     l.every(at(2026, 10, 24), at(2026, 10, 27), 10, rising(at(2026, 10, 24), 1));
                     return std::vector{l};
                 },
                 QDate(2026, 10, 24),
                 QDate(2026, 10, 26),
                 ReportPeriod::Day,
                 {{1440}, {1500}, {1440}}});
    // The same log split hourly over that day must give 25 periods of 60 each. The loop below also
    // requires exactly 25 periods for this case.
    c.push_back({"the 25 hours of the 25-hour day",
                 [] {
                     UsageLog l;
                     l.every(at(2026, 10, 24), at(2026, 10, 27), 10, rising(at(2026, 10, 24), 1));
                     return std::vector{l};
                 },
                 QDate(2026, 10, 25), QDate(2026, 10, 25), ReportPeriod::Hour,
                 std::vector<Expected>(25, Expected{60})});
    // F2 exists only in the current log, which covers the second day. There F2 = 2 × (m − 1440)
    // climbs from 0 to 2880, while the first day must have no F2 volume at all rather than 0. The
    // logs are returned current first.
    c.push_back({"a meter only in the later generation",
                 [=] {
                     UsageLog older;
                     older.name = "ZLMUD20091.txt";
                     older.every(day, day + 86400, 10, rising(day, 1));
                     UsageLog current;
                     current.labels = QStringList{"F1", "F2"};
                     current.every(day + 86400, day + 2 * 86400, 10, [=](qint64 t) {
                         const double m = double(t - day) / 60.0;
                         return std::vector<std::optional<double>>{m, 2 * (m - 1440)};
                     });
                     return std::vector{current, older};
                 },
                 jan5,
                 jan5.addDays(1),
                 ReportPeriod::Day,
                 {{}, {2880}},
                 "F2"});
    // F2 reads 1440 at the end of the first log. The middle log has no F2 column, and the last
    // log's first round, ten minutes into the third day, reads m = 2890. The bridge spreads 1450
    // over 1450 minutes, so the second day gets 1440, estimated, and the third gets 10 bridged
    // plus 1430 read, also estimated.
    c.push_back({"a meter missing from the middle generation",
                 [=] {
                     UsageLog first, middle, last;
                     first.name = "ZLMUD20091.txt";
                     middle.name = "ZLMUD20092.txt";
                     first.labels = last.labels = QStringList{"F1", "F2"};
                     auto both = [=](qint64 t) {
                         const double m = double(t - day) / 60.0;
                         return std::vector<std::optional<double>>{m, m};
                     };
                     first.every(day, day + 86400, 10, both);
                     middle.every(day + 86400 + 600, day + 2 * 86400, 10, rising(day, 1));
                     last.every(day + 2 * 86400 + 600, day + 3 * 86400, 10, both);
                     return std::vector{last, first, middle};
                 },
                 jan5,
                 jan5.addDays(2),
                 ReportPeriod::Day,
                 {{1440}, {1440, true}, {1440, true}},
                 "F2"});
    // 0.75 per minute over 1440 minutes gives 1080. The log is written with commas and read with a
    // comma LocaleFormat.
    c.push_back({"decimal comma",
                 [=] {
                     UsageLog l;
                     l.every(day, day + 86400, 10, rising(day, 0.75, 1234.5));
                     return std::vector{l};
                 },
                 jan5,
                 jan5,
                 ReportPeriod::Day,
                 {{1080}},
                 "F1",
                 QChar(',')});
    return c;
}

TEST(Consumption, TotaliserSequencesGiveEachPeriodItsRise) {
    // Reading kLondonTime here keeps its initialiser in the program. It would be zero-initialised
    // false if that initialiser had not run.
    ASSERT_TRUE(kLondonTime);
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh directory, so no case reads another case's logs.
        TempDir user;
        for (const UsageLog& l : c.logs())
            l.write(user, c.decimal);
        const ConsumptionReport r =
            consumptionReport(user.path(), LocaleFormat(c.decimal), c.from, c.to, c.period, {});
        ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString();
        // indexOf gives −1 for an absent meter, which becomes the largest size_t and fails the
        // ASSERT_LT below.
        const auto meter = size_t(r.meters.indexOf(c.meter));
        ASSERT_LT(meter, size_t(r.meters.size()));
        // Only the leading periods a case lists are checked; the report may hold more.
        ASSERT_GE(r.periods.size(), c.periods.size());
        // Only the 25-hour-day case lists 25 hourly periods, and there the report must have
        // exactly 25.
        if (c.period == ReportPeriod::Hour && c.periods.size() == 25) {
            EXPECT_EQ(r.periods.size(), 25u);
        }
        for (size_t k = 0; k < c.periods.size(); ++k) {
            SCOPED_TRACE(k);
            const auto& got = r.periods[k].volume[meter];
            // Presence is compared before the value, so a missing volume is never taken as 0.
            ASSERT_EQ(got.has_value(), c.periods[k].volume.has_value());
            if (got) {
                EXPECT_NEAR(*got, *c.periods[k].volume, 0.01);
            }
            EXPECT_EQ(r.periods[k].estimated, c.periods[k].estimated);
            // Every meter's volume in every checked period must be at least 0, restarts included.
            for (const auto& v : r.periods[k].volume) {
                if (v) {
                    EXPECT_GE(*v, 0);
                }
            }
        }
    }
}
} // namespace

namespace {
// A month of five-minute rounds of three meters rising by uneven steps, one of them
// restarting from zero, checked against each day's rise summed here round by round.
TEST(Consumption, MonthCsvMatchesTheRoundsSummedDayByDay) {
    TempDir user;
    UsageLog log;
    log.labels = QStringList{"Main", "Line 2", "Dryer"};
    // Rounds run every 5 minutes from 23:00 the day before the month to 01:00 after it. Each
    // January midnight therefore has a round, and the first and last days have readings on both
    // sides.
    const qint64 first = at(2025, 12, 31, 23), last = at(2026, 2, 1, 1);
    std::vector<double> totals{5000, 0, 70};
    quint32 seed = 7;
    for (qint64 t = first; t <= last; t += 300) {
        std::vector<std::optional<double>> values;
        for (double& v : totals) {
            // A linear congruential step with a fixed seed makes the run repeatable. seed >> 24 is
            // 0 to 255, so each step adds 0 to 25.5.
            seed = seed * 1664525u + 1013904223u;
            v += double(seed >> 24) / 10.0;
            values.emplace_back(v);
        }
        if (t == at(2026, 1, 17, 9, 35)) values[1] = totals[1] = 3.5; // restarted
        log.rounds.emplace_back(t, values);
    }
    log.write(user);
    // Rounds fall on every midnight, so a day's rise is the sum of its own steps.
    std::vector<std::vector<double>> expected(31, std::vector<double>(3, 0.0));
    // Each step is credited to the day of its earlier round, so the step from 23:55 on the 31st,
    // which ends on the next midnight, counts for the 31st. A fall counts the new reading in full,
    // as a restart from zero.
    for (size_t i = 1; i < log.rounds.size(); ++i) {
        const auto& [t0, v0] = log.rounds[i - 1];
        const auto& [t1, v1] = log.rounds[i];
        const QDate d = QDateTime::fromSecsSinceEpoch(t0).date();
        // Steps that start before or after January are dropped, including those of the extra hours
        // on each side.
        if (d.year() != 2026 || d.month() != 1) continue;
        for (size_t m = 0; m < 3; ++m)
            expected[size_t(d.day() - 1)][m] += *v1[m] >= *v0[m] ? *v1[m] - *v0[m] : *v1[m];
    }
    ReportSettings prices;
    prices.energyPrice = 0.2;
    prices.specificPower = 110; // 22 per 1000
    const QByteArray csv =
        consumptionCsv(consumptionReport(user.path(), LocaleFormat(), QDate(2026, 1, 1),
                                         QDate(2026, 1, 31), ReportPeriod::Day, prices));
    // 32 lines: the column header and one row per day.
    const QStringList lines = QString::fromUtf8(csv).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 32);
    EXPECT_EQ(lines[0], "start,end,Main,Line 2,Dryer,total,estimated,cost");
    for (int day = 1; day <= 31; ++day) {
        SCOPED_TRACE(day);
        const QStringList f = lines[day].split(',');
        ASSERT_EQ(f.size(), 8);
        // London is on UTC in January, so every day starts at +00:00.
        EXPECT_EQ(f[0], QDate(2026, 1, day).toString("yyyy-MM-dd") + "T00:00:00+00:00");
        EXPECT_EQ(f[1], QDate(2026, 1, day).addDays(1).toString("yyyy-MM-dd") + "T00:00:00+00:00");
        double sum = 0;
        for (int m = 0; m < 3; ++m) {
            EXPECT_NEAR(f[2 + m].toDouble(), expected[size_t(day - 1)][size_t(m)], 0.002);
            sum += expected[size_t(day - 1)][size_t(m)];
        }
        EXPECT_NEAR(f[5].toDouble(), sum, 0.005);
        // Every day is fully covered by readings, so none is estimated.
        EXPECT_EQ(f[6], "0");
        // The cost is the day's total × 22 / 1000.
        EXPECT_NEAR(f[7].toDouble(), sum * 22 / 1000, 0.006);
    }
}

// Twice the flow in production as in the night and at the weekend: the base load is half.
TEST(Consumption, BaseLoadIsTheNonProductionFlow) {
    TempDir user;
    UsageLog log;
    ReportSettings s;
    s.nonProductionFrom = QTime(22, 0);
    s.nonProductionTo = QTime(6, 0);
    s.weekendNonProduction = true;
    s.pricePer1000 = 30;
    double v = 0;
    // Rounds every 10 minutes from the day before the range to the day after it, so each step
    // inside the range has readings at both ends.
    for (qint64 t = at(2026, 1, 4); t <= at(2026, 1, 19); t += 600) {
        const QDateTime local = QDateTime::fromSecsSinceEpoch(t + 300); // the step that follows
        const bool idle =
            local.date().dayOfWeek() >= 6 || local.time().hour() >= 22 || local.time().hour() < 6;
        log.rounds.push_back({t, {v}});
        // 100 per ten minutes is 600 an hour when idle and 1200 in production, so the
        // non-production flow is half: 50 %.
        v += idle ? 100 : 200; // per ten minutes
    }
    log.write(user);
    const ConsumptionReport r = consumptionReport(user.path(), LocaleFormat(), QDate(2026, 1, 5),
                                                  QDate(2026, 1, 18), ReportPeriod::Week, s);
    // The range is two whole weeks, and two base-load entries are expected.
    ASSERT_EQ(r.baseLoad.size(), 2u);
    for (const BaseLoad& b : r.baseLoad) {
        EXPECT_NEAR(b.nonProductionFlow.value_or(-1), 600, 0.01);
        EXPECT_NEAR(b.productionFlow.value_or(-1), 1200, 0.01);
        EXPECT_NEAR(b.percent.value_or(0), 50, 0.001);
        // 8760 hours in a 365-day year: 600 × 8760 = 5 256 000.
        EXPECT_NEAR(b.yearlyVolume.value_or(-1), 600 * 8760, 50);
        // pricePer1000 of 30 is 0.03 per unit, giving 157 680.
        EXPECT_NEAR(b.yearlyCost.value_or(0), 600 * 8760 * 0.03, 1.5);
    }
}
} // namespace

namespace {
// The unit the report is given in comes from the flow unit of the log's header.
TEST(Consumption, VolumeUnitsFollowTheFlowUnits) {
    // Each flow unit drops its per-time part to name the volume. kW becomes kWh, and m3, already a
    // volume, stays as it is.
    const std::pair<const char*, const char*> units[] = {
        {"scfm", "scf"},  {"SCFH", "SCF"}, {"CFM", "CF"},   {"NM3Min", "NM3"},
        {"NM3Hr", "NM3"}, {"M3Hr", "M3"},  {"NLMin", "NL"}, {"kg/Hr", "kg"},
        {"lb/Hr", "lb"},  {"kW", "kWh"},   {"m3", "m3"}};
    for (const auto& [flow, volume] : units)
        EXPECT_EQ(volumeUnit(flow), volume) << flow;

    TempDir user;
    UsageLog log; // its header says {scfm}
    // Hourly rounds over one day, with F1 rising 1 per minute.
    log.every(at(2026, 1, 5), at(2026, 1, 6), 60, rising(at(2026, 1, 5), 1));
    log.write(user);
    EXPECT_EQ(consumptionReport(user.path(), LocaleFormat(), QDate(2026, 1, 5), QDate(2026, 1, 5),
                                ReportPeriod::Day, {})
                  .unit,
              "scf");
}
} // namespace

namespace {
// Readings on the 6th only: the 5th and 7th have no consumption to tell, not a zero, and
// their priced rows keep every column. With no non-production time there is no base load.
TEST(Consumption, APeriodWithoutReadingsHasNoTotalAndNoBaseLoadWithoutItsTime) {
    TempDir user;
    UsageLog log;
    // F1 rises 2 per minute, on the 6th only, which gives 2880 for that day.
    log.every(at(2026, 1, 6), at(2026, 1, 7), 10, rising(at(2026, 1, 6), 2));
    log.write(user);
    ReportSettings priced;
    priced.pricePer1000 = 10;
    const ConsumptionReport r = consumptionReport(user.path(), LocaleFormat(), QDate(2026, 1, 5),
                                                  QDate(2026, 1, 7), ReportPeriod::Day, priced);
    ASSERT_EQ(r.periods.size(), 3u);
    // A day without readings has empty optionals for both total and cost, not 0.
    EXPECT_FALSE(r.periods[0].total);
    EXPECT_FALSE(r.periods[0].cost);
    EXPECT_NEAR(r.periods[1].total.value_or(0), 2880, 0.01);
    // Empty fields stand for the missing values, while estimated still shows 0. 2880 at 10 per
    // 1000 costs 28.80, and the last empty string is what follows the CSV's closing newline.
    EXPECT_EQ(QString::fromUtf8(consumptionCsv(r)).split('\n'),
              QStringList({"start,end,F1,total,estimated,cost",
                           "2026-01-05T00:00:00+00:00,2026-01-06T00:00:00+00:00,,,0,",
                           "2026-01-06T00:00:00+00:00,2026-01-07T00:00:00+00:00,2880.000,"
                           "2880.000,0,28.80",
                           "2026-01-07T00:00:00+00:00,2026-01-08T00:00:00+00:00,,,0,", ""}));
    // No non-production time is set, so only the production flow, 2 × 60 = 120 an hour, has a
    // value.
    for (const BaseLoad& b : r.baseLoad) {
        EXPECT_FALSE(b.nonProductionFlow);
        EXPECT_FALSE(b.percent);
        EXPECT_FALSE(b.yearlyVolume);
        EXPECT_NEAR(b.productionFlow.value_or(0), 120, 0.01);
    }
}
} // namespace
