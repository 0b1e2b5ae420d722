#pragma once
// Consumption from the usage logs (ZLMUD2009.txt and its numbered generations): each
// meter's totaliser rise per hour, shift, day, week or month of local time, the base load
// of non-production time and what the air costs. The logs are only read, so a running log
// is never disturbed; they are read through the log reader, each generation with its header.

#include "base/LocaleFormat.h"
#include "base/SiteSettings.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <atomic>
#include <optional>
#include <vector>

enum class ReportPeriod { Hour, Shift, Day, Week, Month };

// "hour", "shift", "day", "week", "month".
std::optional<ReportPeriod> reportPeriodNamed(const QString& name);

struct ConsumptionPeriod {
    QDateTime start; // local time
    QDateTime end;
    // Per meter, in the log's volume unit; none where the period has no readings on either
    // side (before a meter's first reading or after its last).
    std::vector<std::optional<double>> volume;
    std::optional<double> total; // of the meters that have a volume; none when none has
    // A stretch without readings was bridged (or a meter's readings begin or end inside).
    bool estimated = false;
    std::optional<double> cost; // of the total, with a price only
};

// Mean flows in volume units per hour, each none where the logs have no reading in such
// time (no non-production time set, or a meter that was not read then).
struct BaseLoad {
    std::optional<double> nonProductionFlow;
    std::optional<double> productionFlow;
    std::optional<double> percent;      // of the production flow, when there is one
    std::optional<double> yearlyVolume; // the non-production flow all year round
    std::optional<double> yearlyCost;
};

struct ConsumptionReport {
    QStringList meters; // every label the logs name, in the order first found
    QString unit;       // the volume unit of the newest log read ("scf"); empty when unknown
    std::vector<ConsumptionPeriod> periods;
    std::vector<BaseLoad> baseLoad; // per meter, then the total
    bool priced = false;
    QString error; // why no report could be made; empty when it was
};

// The volume a flow unit of the log's header adds up to: "scfm" gives "scf", "NM3Hr"
// "NM3", "kg/Hr" "kg", "kW" "kWh".
QString volumeUnit(const QString& flowUnit);

// Periods of local time that touch the days from..to (to included), whole. It may run on a
// thread of its own: once stop is set it ends early with an error.
ConsumptionReport consumptionReport(const QString& userDirectory, const LocaleFormat& fs,
                                    QDate from, QDate to, ReportPeriod period,
                                    const ReportSettings& settings,
                                    const std::atomic<bool>* stop = nullptr);

// UTF-8, "," between fields, "." decimals: start,end,<meters>,total,estimated[,cost].
QByteArray consumptionCsv(const ConsumptionReport& report);
