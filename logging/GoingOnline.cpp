#include "logging/GoingOnline.h"

#include "base/DaySerial.h"
#include "base/ErrorAccounting.h"
#include "comms/ZLMLoggerCoreForm.h"
#include "logging/ConfigReader.h"
#include "logging/LogFiles.h"
#include "logging/MeterStatus.h"
#include "logging/RoundTiming.h"

#include <QDir>
#include <QFileInfo>

int flowUnitsOfType(const QString& MPType) {
    static const QStringList kinds[] = {
        {QStringLiteral("1"), QStringLiteral("6"), QStringLiteral("21"), QStringLiteral("25")},
        {QStringLiteral("2"), QStringLiteral("7"), QStringLiteral("22"), QStringLiteral("26")},
        {QStringLiteral("3"), QStringLiteral("8"), QStringLiteral("23"), QStringLiteral("27")}};
    for (int units = 0; units < 3; ++units) {
        if (kinds[units].contains(MPType)) return units;
    }
    return -1;
}

namespace {
// The connection test: each adapter opened once and closed again.
bool testConnections(AppContext& ctx, TZLMLoggerCoreForm& comms, const QDateTime& stamp) {
    Model& m = ctx.m;
    const QString when = m.CRLF + m.FS.timestamp(stamp);
    m.NoAdsConnected = true;
    const std::vector<Ad> ads = m.Ads; // the connection test lets events run
    for (const Ad& ad : ads) {
        if (ad.isDeleted()) continue;
        const std::unique_ptr<MeterLink> link = comms.open(ad);
        const bool ok = link->isOpen();
        if (ok) m.NoAdsConnected = false;
        // A type the program has no adapter for was taken for the other-meters file once.
        if (link->error() == CommsError::UnknownAdapter)
            WriteErrors(ctx, QStringLiteral("Unknown adapter type in AdConfig.txt: ") + ad.AdType,
                        ad.AddressEntry, ErrorLevel::Shown);
        ctx.display(when + (ok ? QStringLiteral(" Connected OK to ") + ad.AddressEntry
                               : QStringLiteral(" Could not connect to ") + ad.AddressEntry +
                                     link->address().triedHint(ctx.site)));
    }
    return !m.NoAdsConnected;
}

enum class MeterCheck { Done, OtherMetersMissing };

// A flow meter that sends other units than are logged.
struct WrongUnits {
    QString label, reported, logged;
    int units; // as the meter reported them
};

// The meter check: every meter read once; flow meters must send the units being logged.
MeterCheck checkMeters(AppContext& ctx, TZLMLoggerCoreForm& comms, LoggerControls& controls,
                       const QDateTime& stamp, bool& allOk, int& reads,
                       std::vector<WrongUnits>& wrongUnits) {
    Model& m = ctx.m;
    int meters = 0; // AdMeters lists every adapter's meters in turn
    for (int j = 0; j < m.AdCount; ++j) {
        // A copy: windows opened while events run may read the configuration again.
        const Ad ad = m.Ads[size_t(j)];
        const int first = meters; // the index in AdMeters of the adapter's first meter
        meters += ad.MeterCount;
        if (ad.isDeleted()) continue;
        std::unique_ptr<MeterLink> link = comms.open(ad);
        if (!link->isOpen()) {
            if (!link->readsRegisters()) return MeterCheck::OtherMetersMissing;
            ctx.displayEvent(QStringLiteral(" Could Not connect to ") + ad.AddressEntry);
            for (int k = 0; k < ad.MeterCount; ++k)
                SetStatus(ctx, first + k, -1);
            allOk = false;
            continue;
        }
        for (int k = 0; k < ad.MeterCount; ++k) {
            const QString& label = ad.MLabel[k];
            const int number = ad.Number[size_t(k)];
            for (int n = 0; n < m.Sel.CVMLConfigCount && n < ParamSlots; ++n) {
                if (m.P.ParamMPTypes[n] != ad.MPType[k]) continue;
                double value = link->ask(slotRequest(m.P, n, number)).reading;
                if (value == NoValue) {
                    allOk = false;
                    ctx.displayEvent(QStringLiteral(" No value returned from ") + label);
                    continue;
                }
                m.CVUnits = flowUnitsOfType(ad.MPType[k]);
                if (m.CVUnits >= 0) {
                    // The units the meter reports are kept with the selection.
                    m.UnitsSelection = comms.CheckForUS(*link, number);
                    m.FlowUnitsFromMeter = m.UnitsSelection;
                    if (m.FlowUnitsFromMeter < 0) m.FlowUnitsFromMeter = m.CVUnits;
                    const QString& reported = m.CVUnitsLabels[size_t(m.FlowUnitsFromMeter)];
                    const QString& logged = m.CVUnitsLabels[size_t(m.CVUnits)];
                    if (m.FlowUnitsFromMeter != m.CVUnits) {
                        // Every meter is checked, so that one look names all to change.
                        wrongUnits.push_back({label, reported, logged, m.FlowUnitsFromMeter});
                        continue;
                    }
                    m.ZLMFlowUnits = logged;
                    controls.showFlowUnits();
                }
                value = loggedValue(value * m.P.ParamFactors[n]);
                DisplayValues(ctx, stamp, label, QStringLiteral("  "), float(value));
                SetStatus(ctx, first + k, value);
                ++reads;
            }
        }
    }
    return MeterCheck::Done;
}
} // namespace

namespace {
// Meters whose type has no selected parameter get an empty column; the user hears of it
// once, here, instead of finding values under the wrong labels.
void reportUnselectedTypes(AppContext& ctx) {
    const Model& m = ctx.m;
    for (const Ad& ad : m.Ads) {
        if (ad.isDeleted()) continue;
        for (int k = 0; k < ad.MeterCount; ++k) {
            if (m.firstParamRow(ad.MPType[k]) >= 0) continue;
            WriteErrors(ctx,
                        QStringLiteral("Meter ") + ad.MLabel[k] + QStringLiteral(" (type ") +
                            ad.MPType[k] + QStringLiteral(") is not among the selected parameters"),
                        QStringLiteral("Options / Meter / Param Selection"), ErrorLevel::Shown);
        }
    }
}

bool fail(Model& m, const QString& why) {
    m.OnlineFailure = why;
    return false;
}

// One box and one message-area line per meter name every meter to change at once.
bool refuseWrongUnits(AppContext& ctx, const std::vector<WrongUnits>& wrong) {
    Model& m = ctx.m;
    // The first one's units are kept with the selection, as a check that stopped there kept them.
    m.UnitsSelection = m.FlowUnitsFromMeter = wrong.front().units;
    QString box;
    QStringList labels;
    for (const WrongUnits& w : wrong) {
        box += QStringLiteral("Error - Meter ") + w.label +
               QStringLiteral(" is reporting flow units of: ") + w.reported + m.CRLF +
               QStringLiteral(" Corvane is logging flows in: ") + w.logged + m.CRLF;
        ctx.displayEvent(QStringLiteral(" Meter ") + w.label +
                         QStringLiteral(" is reporting flow units of ") + w.reported +
                         QStringLiteral(", Corvane is logging ") + w.logged);
        labels << w.label;
    }
    box += QStringLiteral("Please change the units the meter") +
           (wrong.size() > 1 ? QStringLiteral("s are") : QStringLiteral(" is")) +
           QStringLiteral(" sending to ") + wrong.front().logged;
    ctx.prompts.showMessage(box);
    const QString why = QStringLiteral("Flow units to change on meter") +
                        (wrong.size() > 1 ? QStringLiteral("s ") : QStringLiteral(" ")) +
                        labels.join(QStringLiteral(", "));
    ctx.displayEvent(QStringLiteral(" Not online: ") + why);
    return fail(m, why);
}
} // namespace

bool GoOnline(AppContext& ctx, TZLMLoggerCoreForm& comms, LoggerControls& controls) {
    Model& m = ctx.m;
    if (m.Logging || m.InLoggingLoop || m.ToolBusy)
        return fail(m, QStringLiteral("Logging in progress"));
    m.ConfigBeenRead = false;
    if (!ReadConfigFile(ctx, QStringLiteral("AdConfig.txt")))
        return fail(m, QStringLiteral("AdConfig.txt could not be read"));
    if (m.MeterCount == 0) {
        const QString nothing = QStringLiteral("Nothing to log: AdConfig.txt has no meters");
        WriteErrors(ctx, nothing, QStringLiteral("Options / Adapter / Meter Config"),
                    ErrorLevel::Shown);
        return fail(m, nothing);
    }
    reportUnselectedTypes(ctx);

    bool unconfigured = false;
    for (const Ad& ad : m.Ads) {
        if (ad.AdConfigured || ad.isDeleted()) continue;
        ctx.prompts.showMessage(
            QStringLiteral("New Adapter ") + ad.AddressEntry +
            QStringLiteral(" has not been configured.  ") +
            QStringLiteral("Please return to the Config Form and run Test Connections"));
        unconfigured = true;
    }
    if (unconfigured) return fail(m, QStringLiteral("An adapter has not been configured"));

    const OnlineTimeouts t = onlineTimeouts(m.Interval.length, m.AdCount, m.MeterCount);
    m.ConnectTO = t.ConnectTO;
    m.RTOLI = t.RTOLI;
    WriteErrors(ctx, QStringLiteral("OnLine: ConnectTO"), QString::number(m.ConnectTO),
                ErrorLevel::Logged);
    WriteErrors(ctx, QStringLiteral("OnLine: RTOLI   "), QString::number(m.RTOLI),
                ErrorLevel::Logged);

    // What failed before (a tool's requests, to numbers that may be no meters) is no outage
    // of this run: told now it would read as a healthy meter's repeats, or as outages of
    // meters that are not configured when the run ends.
    comms.forgetOutages();
    const QDateTime stamp = ctx.now();
    if (!testConnections(ctx, comms, stamp)) {
        ctx.displayEvent(QStringLiteral(" No Adapters connected!"));
        return fail(m, QStringLiteral("No Adapters connected!"));
    }

    bool allOk = true;
    int reads = 0;
    std::vector<WrongUnits> wrongUnits;
    ctx.displayEvent(QStringLiteral(" Checking Meters"));
    switch (checkMeters(ctx, comms, controls, stamp, allOk, reads, wrongUnits)) {
    case MeterCheck::OtherMetersMissing:
        ctx.prompts.showMessage(
            QStringLiteral("Cannot open file \"OtherMeters.txt\". No such file or directory"));
        return fail(m, QStringLiteral("OtherMeters.txt missing"));
    case MeterCheck::Done:
        break;
    }
    if (!wrongUnits.empty()) return refuseWrongUnits(ctx, wrongUnits);
    if (reads == 0) {
        ctx.prompts.showMessage(
            QStringLiteral("Could not read any meters!  Please check") + m.CRLF +
            QStringLiteral("Meter / Param Selection and Adapter / Meter Config.") + m.CRLF +
            QStringLiteral("Correct any errors and try again"));
        return fail(m, QStringLiteral("Could not read any meters!"));
    }
    if (!InitialiseLogFiles(ctx))
        return fail(m, QStringLiteral("Log files not ready: ") + m.LastFileInitError);
    m.OnlineFailure.clear();
    controls.prepareStatusWindows();
    ctx.display(
        m.CRLF + m.FS.timestamp(stamp) +
        (allOk ? QStringLiteral(" Meters OK")
               : QStringLiteral(" Meters NOT OK!  Either: Go offline and sort out the meters, "
                                "or carry on regardless!")));
    ctx.displayEvent(QStringLiteral("  Corvane Online"));

    QDir(m.UsersDirectory).mkpath(QStringLiteral("Export"));
    CountExportFiles(ctx);
    const qint64 kb = FileSize(m.userFile(CombinedLogName)) / 1000;
    if (kb > 4999) {
        WriteErrors(
            ctx,
            QStringLiteral(
                "Warning - Consider Start New Log Files - Current Log File is large (KB) -   "),
            QString::number(kb), ErrorLevel::Shown);
    }
    return true;
}
