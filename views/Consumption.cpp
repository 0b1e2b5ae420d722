#include "views/Consumption.h"

#include "base/LogFormat.h"
#include "base/NoValue.h"
#include "base/TextFile.h"
#include "views/LogReader.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
constexpr double SecondsPerDay = 86400.0;
constexpr double SecondsPerHour = 3600.0;
constexpr double HoursPerYear = 8760.0;
constexpr double UnixEpochSerial = 25569.0; // 1 January 1970 as a day serial
// A step between two readings longer than this many typical steps is a stretch without
// readings: the rounds' own jitter stays well below it.
constexpr double GapSteps = 1.5;
constexpr double Slack = 1.0; // seconds

qint64 localMs(QDate d, QTime t = QTime(0, 0)) {
    return QDateTime(d, t).toMSecsSinceEpoch();
}

// The period starts (and the last end) in ms since the epoch: whole periods of local time
// that touch from 00:00 .. to+1 00:00.
std::vector<qint64> periodBounds(QDate from, QDate to, ReportPeriod period,
                                 const ReportSettings& settings) {
    const qint64 begin = localMs(from);
    const qint64 end = localMs(to.addDays(1));
    std::vector<qint64> b;
    switch (period) {
    case ReportPeriod::Hour:
        // Hours run on the epoch, so the repeated hour of a clock change is an hour of its own.
        for (qint64 t = begin; t < end; t += 3600000)
            b.push_back(t);
        b.push_back(end);
        break;
    case ReportPeriod::Day:
        for (QDate d = from; d <= to.addDays(1); d = d.addDays(1))
            b.push_back(localMs(d));
        break;
    case ReportPeriod::Week: {
        QDate d = from.addDays(1 - from.dayOfWeek()); // the Monday of from's week
        for (; d <= to; d = d.addDays(7))
            b.push_back(localMs(d));
        b.push_back(localMs(d));
        break;
    }
    case ReportPeriod::Month: {
        QDate d(from.year(), from.month(), 1);
        for (; d <= to; d = d.addMonths(1))
            b.push_back(localMs(d));
        b.push_back(localMs(d));
        break;
    }
    case ReportPeriod::Shift: {
        std::vector<qint64> starts;
        for (QDate d = from.addDays(-1); d <= to.addDays(1); d = d.addDays(1))
            for (const QTime& s : settings.shiftStarts)
                starts.push_back(localMs(d, s));
        std::sort(starts.begin(), starts.end());
        for (size_t i = 0; i + 1 < starts.size(); ++i) {
            if (starts[i + 1] <= begin || starts[i] >= end) continue;
            if (b.empty()) b.push_back(starts[i]);
            b.push_back(starts[i + 1]);
        }
        break;
    }
    }
    return b;
}

// Non-production stretches [start, end) in ms from day first to day last.
std::vector<std::pair<qint64, qint64>> nonProduction(QDate first, QDate last,
                                                     const ReportSettings& s) {
    std::vector<std::pair<qint64, qint64>> spans;
    const QTime midnight(0, 0);
    for (QDate d = first; d <= last; d = d.addDays(1)) {
        const QDate next = d.addDays(1);
        if (s.weekendNonProduction && d.dayOfWeek() >= 6) {
            spans.emplace_back(localMs(d), localMs(next));
        } else if (s.nonProductionFrom < s.nonProductionTo) {
            spans.emplace_back(localMs(d, s.nonProductionFrom), localMs(d, s.nonProductionTo));
        } else if (s.nonProductionFrom > s.nonProductionTo) {
            if (s.nonProductionTo > midnight)
                spans.emplace_back(localMs(d), localMs(d, s.nonProductionTo));
            spans.emplace_back(localMs(d, s.nonProductionFrom), localMs(next));
        }
    }
    return spans;
}

int offsetAt(qint64 secs) {
    return QDateTime::fromSecsSinceEpoch(secs).offsetFromUtc();
}

// The log stamps rounds with the local wall clock: its serials step back an hour when the
// clocks go back. Turned into seconds since the epoch here, the repeated hour's second pass
// is told from its first by the order of the readings.
class WallClock {
public:
    double epochOf(double serial) {
        const double wall = (serial - UnixEpochSerial) * SecondsPerDay;
        // Most days have one offset all day: they cost two look-ups of the time zone, not
        // two an hour (each look-up may read the zone's file).
        const auto day = static_cast<qint64>(std::floor(wall / SecondsPerDay));
        if (day != day_) {
            day_ = day;
            const int before = offsetAt(day * 86400 - 86400);
            dayOffset_ = offsetAt(day * 86400 + 2 * 86400) == before ? before : NoOffset;
        }
        if (dayOffset_ != NoOffset) {
            last_ = std::max(last_, wall - dayOffset_);
            return wall - dayOffset_;
        }
        const auto hour = static_cast<qint64>(std::floor(wall / SecondsPerHour));
        if (hour != hour_) offsetsOf(hour);
        double t = wall - offsets_[0];
        if (kind_ == Hour::Repeated && t < last_) t = wall - offsets_[1];
        // The skipped hour holds only the serials of rounds next to its edges (a serial is
        // rounded to a tenth of a second): each belongs to the nearer edge.
        if (kind_ == Hour::Skipped && wall - double(hour) * SecondsPerHour > SecondsPerHour / 2)
            t = wall - offsets_[1];
        last_ = std::max(last_, t);
        return t;
    }

private:
    enum class Hour { Plain, Repeated, Skipped };
    // The offsets in effect a day before and after; those that give this hour of the wall
    // clock back are its readings (two in the repeated hour, none in the skipped one).
    void offsetsOf(qint64 hour) {
        hour_ = hour;
        const qint64 mid = hour * 3600 + 1800;
        const int before = offsetAt(mid - 86400);
        const int after = offsetAt(mid + 86400);
        const bool beforeFits = offsetAt(mid - before) == before;
        const bool afterFits = after != before && offsetAt(mid - after) == after;
        kind_ = beforeFits && afterFits   ? Hour::Repeated
                : beforeFits || afterFits ? Hour::Plain
                                          : Hour::Skipped;
        offsets_[0] = kind_ == Hour::Plain && afterFits ? after : before;
        offsets_[1] = after;
        // The earlier instant first.
        if (kind_ == Hour::Repeated && offsets_[1] > offsets_[0])
            std::swap(offsets_[0], offsets_[1]);
    }

    static constexpr int NoOffset = std::numeric_limits<int>::min();
    qint64 day_ = std::numeric_limits<qint64>::min();
    int dayOffset_ = NoOffset; // the day's one offset, or NoOffset on a day of a clock change
    qint64 hour_ = std::numeric_limits<qint64>::min();
    int offsets_[2] = {0, 0};
    Hour kind_ = Hour::Plain;
    double last_ = -std::numeric_limits<double>::infinity();
};

struct UsageFile {
    QString path;
    QStringList labels; // the header's meter columns
    QString flowUnit;   // from the header's braced units field
    double firstTime = 0;
};

// The usage log and its generations with their meter columns, oldest first.
std::vector<UsageFile> usageFiles(const QString& dir, const LocaleFormat& fs) {
    const QString base = UsageLogName.left(UsageLogName.indexOf(QChar('.')));
    const QRegularExpression name(QStringLiteral("^%1\\d*\\.txt$").arg(base),
                                  QRegularExpression::CaseInsensitiveOption);
    std::vector<UsageFile> files;
    const QDir d(dir);
    for (const QString& entry : d.entryList(QDir::Files)) {
        if (!name.match(entry).hasMatch()) continue;
        UsageFile f{d.filePath(entry), {}, {}, 0};
        const auto columns = headerColumns(TextFile::readFirstLine(f.path).value_or(QString()));
        if (!columns) continue;
        for (const QString& c : *columns) {
            if (isUnitsField(c)) {
                f.flowUnit = c.mid(1).chopped(c.endsWith(QChar('}')) ? 1 : 0);
                break;
            }
            f.labels << c;
        }
        // The first round's time orders the generations (their numbers may be reused).
        QFile file(f.path);
        if (!file.open(QIODevice::ReadOnly)) continue;
        const QByteArray head = file.read(1 << 16);
        LogTextReader reader(fs, 0);
        reader.read(head.constBegin(), head.constEnd());
        if (reader.data().Xvals.empty()) continue; // no rounds yet
        f.firstTime = reader.data().Xvals.front();
        files.push_back(std::move(f));
    }
    std::sort(files.begin(), files.end(),
              [](const UsageFile& a, const UsageFile& b) { return a.firstTime < b.firstTime; });
    return files;
}

// Time is cut into segments at every period bound and every edge of non-production time;
// each reading-to-reading step spreads its rise over the segments it spans, in proportion
// to the time it spends in each (the straight line between the readings).
class Spreader {
public:
    Spreader(std::vector<double> cuts, std::vector<size_t> period, std::vector<char> idle,
             size_t periods)
        : cuts_(std::move(cuts)), period_(std::move(period)), idle_(std::move(idle)),
          periods_(periods) {}

    struct Meter {
        bool seen = false;
        double t = 0;
        double v = 0;
        double pending = 0; // a rise at a time that went backwards, counted with the next step
        size_t cursor = 0;
        // The segment the last reading lies in, whose steps are summed here first: most
        // steps begin and end in one segment, and these sums cost them no search.
        size_t held = 0;
        double heldFrom = std::numeric_limits<double>::infinity();
        double heldTo = -std::numeric_limits<double>::infinity();
        double heldVolume = 0, heldTime = 0;
        std::vector<double> volume, covered;
        std::vector<char> estimated;
        double idleVolume = 0, idleTime = 0, busyVolume = 0, busyTime = 0;
    };

    Meter meter() const {
        Meter m;
        m.volume.assign(periods_, 0.0);
        m.covered.assign(periods_, 0.0);
        m.estimated.assign(periods_, 0);
        return m;
    }

    double end() const { return cuts_.back(); }

    void reading(Meter& m, double t, double v, double gapLength) const {
        if (!m.seen) {
            m.seen = true;
            m.t = t;
            m.v = v;
            return;
        }
        // A totaliser that went down restarted from zero: the step counts its new value.
        const double rise = std::max(v >= m.v ? v - m.v : v, 0.0) + m.pending;
        m.v = v;
        if (t <= m.t) {
            m.pending = rise;
            return;
        }
        m.pending = 0;
        const double t0 = m.t;
        m.t = t;
        if (t0 >= m.heldFrom && t <= m.heldTo && t - t0 <= gapLength) {
            m.heldVolume += rise;
            m.heldTime += t - t0;
            return;
        }
        if (t <= cuts_.front() || t0 >= cuts_.back()) return;
        finish(m);
        const bool gap = t - t0 > gapLength;
        const double rate = rise / (t - t0);
        size_t j = m.cursor;
        while (j + 1 < cuts_.size() && cuts_[j + 1] <= t0)
            ++j;
        for (; j + 1 < cuts_.size() && cuts_[j] < t; ++j) {
            const double span = std::min(t, cuts_[j + 1]) - std::max(t0, cuts_[j]);
            if (span <= 0) continue;
            add(m, j, rate * span, span);
            // The tenth of a second a serial is rounded by does not make a period estimated.
            if (gap && span > Slack) m.estimated[period_[j]] = 1;
        }
        m.cursor = j > 0 ? j - 1 : 0;
        // The segment the step ended in holds the steps that follow inside it.
        const size_t last = j > 0 && cuts_[j] > t ? j - 1 : j;
        if (last + 1 < cuts_.size() && cuts_[last] <= t) {
            m.held = last;
            m.heldFrom = cuts_[last];
            m.heldTo = cuts_[last + 1];
        }
    }

    // Hands the steps held for the last segment over to its period.
    void finish(Meter& m) const {
        if (m.heldTime > 0) add(m, m.held, m.heldVolume, m.heldTime);
        m.heldVolume = m.heldTime = 0;
        m.heldFrom = std::numeric_limits<double>::infinity();
        m.heldTo = -std::numeric_limits<double>::infinity();
    }

private:
    void add(Meter& m, size_t segment, double volume, double time) const {
        const size_t k = period_[segment];
        m.volume[k] += volume;
        m.covered[k] += time;
        (idle_[segment] ? m.idleVolume : m.busyVolume) += volume;
        (idle_[segment] ? m.idleTime : m.busyTime) += time;
    }

    std::vector<double> cuts_;   // seconds since the epoch
    std::vector<size_t> period_; // per segment
    std::vector<char> idle_;     // per segment: non-production time
    size_t periods_;
};

Spreader spreaderFor(const std::vector<qint64>& bounds, const ReportSettings& settings) {
    const QDate first = QDateTime::fromMSecsSinceEpoch(bounds.front()).date().addDays(-1);
    const QDate last = QDateTime::fromMSecsSinceEpoch(bounds.back()).date();
    const auto idle = nonProduction(first, last, settings);
    std::vector<qint64> cuts = bounds;
    for (const auto& [a, b] : idle)
        for (const qint64 t : {a, b})
            if (t > bounds.front() && t < bounds.back()) cuts.push_back(t);
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    std::vector<size_t> period;
    std::vector<char> idleSegment;
    size_t k = 0;
    for (size_t j = 0; j + 1 < cuts.size(); ++j) {
        while (bounds[k + 1] <= cuts[j])
            ++k;
        period.push_back(k);
        const qint64 mid = cuts[j] + (cuts[j + 1] - cuts[j]) / 2;
        idleSegment.push_back(std::any_of(idle.begin(), idle.end(), [mid](const auto& s) {
            return s.first <= mid && mid < s.second;
        }));
    }
    std::vector<double> seconds;
    for (const qint64 t : cuts)
        seconds.push_back(double(t) / 1000.0);
    return Spreader(std::move(seconds), std::move(period), std::move(idleSegment),
                    bounds.size() - 1);
}

// The typical time between rounds of a file: the median step.
double typicalStep(const std::vector<double>& times) {
    std::vector<double> steps;
    steps.reserve(times.size());
    for (size_t i = 1; i < times.size(); ++i)
        if (times[i] > times[i - 1]) steps.push_back(times[i] - times[i - 1]);
    if (steps.empty()) return 0;
    auto mid = steps.begin() + std::ptrdiff_t(steps.size() / 2);
    std::nth_element(steps.begin(), mid, steps.end());
    return *mid;
}

QString isoTime(const QDateTime& t) {
    const int offset = t.offsetFromUtc();
    const int minutes = std::abs(offset) / 60;
    return t.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")) +
           (offset < 0 ? QChar('-') : QChar('+')) +
           QStringLiteral("%1:%2")
               .arg(minutes / 60, 2, 10, QChar('0'))
               .arg(minutes % 60, 2, 10, QChar('0'));
}

QString csvField(const QString& text) {
    if (!text.contains(QChar(',')) && !text.contains(QChar('"')) && !text.contains(QChar('\n')))
        return text;
    QString quoted = text;
    quoted.replace(QChar('"'), QStringLiteral("\"\""));
    return QChar('"') + quoted + QChar('"');
}
} // namespace

std::optional<ReportPeriod> reportPeriodNamed(const QString& name) {
    static const std::pair<const char*, ReportPeriod> kNames[] = {{"hour", ReportPeriod::Hour},
                                                                  {"shift", ReportPeriod::Shift},
                                                                  {"day", ReportPeriod::Day},
                                                                  {"week", ReportPeriod::Week},
                                                                  {"month", ReportPeriod::Month}};
    for (const auto& [text, period] : kNames)
        if (name == QLatin1String(text)) return period;
    return std::nullopt;
}

QString volumeUnit(const QString& flowUnit) {
    const QString unit = flowUnit.trimmed();
    if (const qsizetype slash = unit.indexOf(QChar('/')); slash > 0) return unit.left(slash);
    for (const QLatin1String per : {QLatin1String("Min"), QLatin1String("Hr")})
        if (unit.size() > per.size() && unit.endsWith(per, Qt::CaseInsensitive))
            return unit.chopped(per.size());
    // scfm, SCFH, CFM: cubic feet a minute or an hour.
    if (unit.size() > 2 && unit.at(unit.size() - 2).toLower() == QChar('f') &&
        QStringLiteral("mh").contains(unit.back().toLower()))
        return unit.chopped(1);
    if (unit.compare(QStringLiteral("kW"), Qt::CaseInsensitive) == 0) return unit + QChar('h');
    return unit;
}

ConsumptionReport consumptionReport(const QString& userDirectory, const LocaleFormat& fs,
                                    QDate from, QDate to, ReportPeriod period,
                                    const ReportSettings& settings, const std::atomic<bool>* stop) {
    ConsumptionReport report;
    if (!from.isValid() || !to.isValid() || to < from) {
        report.error = QStringLiteral("the last day comes before the first");
        return report;
    }
    const std::vector<qint64> bounds = periodBounds(from, to, period, settings);
    const Spreader spreader = spreaderFor(bounds, settings);
    std::vector<Spreader::Meter> meters;
    WallClock clock;
    double gapLength = 0;
    for (const UsageFile& file : usageFiles(userDirectory, fs)) {
        // Once every meter has a reading past the last period, older files have told all.
        const bool done = !meters.empty() &&
                          std::all_of(meters.begin(), meters.end(), [&](const Spreader::Meter& m) {
                              return m.t >= spreader.end();
                          });
        if (done) break;
        LogData data = readLogData(file.path, fs, size_t(file.labels.size()), 0, stop);
        if (stop && *stop) {
            report.error = QStringLiteral("stopped");
            return report;
        }
        if (!file.flowUnit.isEmpty()) report.unit = volumeUnit(file.flowUnit);
        if (!data.error.isEmpty()) {
            report.error = QDir::toNativeSeparators(file.path) +
                           QStringLiteral(" could not be read: ") + data.error;
            return report;
        }
        std::vector<double> times(data.Xvals.size());
        for (size_t i = 0; i < times.size(); ++i)
            times[i] = clock.epochOf(data.Xvals[i]);
        if (const double step = typicalStep(times); step > 0) gapLength = GapSteps * step;
        for (qsizetype c = 0; c < file.labels.size(); ++c) {
            qsizetype index = report.meters.indexOf(file.labels[c]);
            if (index < 0) {
                index = report.meters.size();
                report.meters << file.labels[c];
                meters.push_back(spreader.meter());
            } else if (file.labels.indexOf(file.labels[c]) != c) {
                continue; // a label twice in one header: its first column counts
            }
            Spreader::Meter& m = meters[size_t(index)];
            const LogValues& values = data.columns[size_t(c)];
            for (size_t i = 0; i < times.size(); ++i)
                if (values[i] != NoValue) spreader.reading(m, times[i], values[i], gapLength);
        }
    }

    for (Spreader::Meter& m : meters)
        spreader.finish(m);
    const double cost = settings.costPer1000();
    report.priced = cost > 0;
    for (size_t k = 0; k + 1 < bounds.size(); ++k) {
        ConsumptionPeriod p;
        p.start = QDateTime::fromMSecsSinceEpoch(bounds[k]);
        p.end = QDateTime::fromMSecsSinceEpoch(bounds[k + 1]);
        const double length = double(bounds[k + 1] - bounds[k]) / 1000.0;
        for (const Spreader::Meter& m : meters) {
            if (m.covered[k] <= 0) {
                p.volume.emplace_back();
                continue;
            }
            p.volume.emplace_back(m.volume[k]);
            p.total = p.total.value_or(0) + m.volume[k];
            // Readings that begin or end inside the period leave part of it unknown.
            if (m.estimated[k] || m.covered[k] < length - Slack) p.estimated = true;
        }
        if (report.priced && p.total) p.cost = *p.total * cost / 1000.0;
        report.periods.push_back(std::move(p));
    }
    BaseLoad total;
    auto finish = [&](BaseLoad& b) {
        if (b.nonProductionFlow && b.productionFlow > 0)
            b.percent = 100.0 * *b.nonProductionFlow / *b.productionFlow;
        if (b.nonProductionFlow) b.yearlyVolume = *b.nonProductionFlow * HoursPerYear;
        if (report.priced && b.yearlyVolume) b.yearlyCost = *b.yearlyVolume * cost / 1000.0;
    };
    auto add = [](std::optional<double>& sum, const std::optional<double>& v) {
        if (v) sum = sum.value_or(0) + *v;
    };
    for (const Spreader::Meter& m : meters) {
        BaseLoad b;
        if (m.idleTime > 0) b.nonProductionFlow = m.idleVolume / (m.idleTime / SecondsPerHour);
        if (m.busyTime > 0) b.productionFlow = m.busyVolume / (m.busyTime / SecondsPerHour);
        finish(b);
        add(total.nonProductionFlow, b.nonProductionFlow);
        add(total.productionFlow, b.productionFlow);
        report.baseLoad.push_back(b);
    }
    finish(total);
    report.baseLoad.push_back(total);
    return report;
}

QByteArray consumptionCsv(const ConsumptionReport& report) {
    QStringList header{QStringLiteral("start"), QStringLiteral("end")};
    for (const QString& label : report.meters)
        header << csvField(label);
    header << QStringLiteral("total") << QStringLiteral("estimated");
    if (report.priced) header << QStringLiteral("cost");
    QString text = header.join(QChar(',')) + QChar('\n');
    auto number = [](double v, int decimals) { return QString::number(v, 'f', decimals); };
    for (const ConsumptionPeriod& p : report.periods) {
        QStringList row{isoTime(p.start), isoTime(p.end)};
        for (const auto& v : p.volume)
            row << (v ? number(*v, 3) : QString());
        row << (p.total ? number(*p.total, 3) : QString())
            << QString(p.estimated ? QChar('1') : QChar('0'));
        if (report.priced) row << (p.cost ? number(*p.cost, 2) : QString());
        text += row.join(QChar(',')) + QChar('\n');
    }
    return text.toUtf8();
}
