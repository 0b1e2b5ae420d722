/*
 * Reads the adapter configuration through AdConfigFile::read and rejects a missing, old-layout or
 * damaged file before the model is touched. It then copies the adapters into the model and
 * rebuilds the flat per-meter lists and the parameter-in-use flags from them. Finally it derives
 * the log interval fields. Ads must be set before listMeters and markParametersInUse, since both
 * read m.Ads.
 */
#include "logging/ConfigReader.h"

#include "config/AdConfigFile.h"
#include "config/LogIntervalCode.h"

#include <algorithm>
#include <limits>

namespace {
void markParametersInUse(Model& m) {
    ParamTables& p = m.P;
    // Clears the flags so that only the types of the current adapters mark slots.
    p.ParamInUse.fill(false);
    for (const Ad& ad : m.Ads)
        for (const QString& type : ad.MPType)
            for (int slot = 0; slot < ParamSlots; ++slot)
                if (p.ParamMPTypes[slot] == type) p.ParamInUse[slot] = p.ParamCInUse[slot] = true;
    p.keepOneSlotPerName();
}

// Flattens meters in adapter order. With adapters of 2 and 3 meters, the lists hold 5 entries, and
// adapter 1's meter 0 sits at index 2 with pair {1, 0}.
void listMeters(Model& m) {
    m.AdMeters.clear();
    m.MeterLLim.clear();
    m.MeterULim.clear();
    for (int j = 0; j < int(m.Ads.size()); ++j) {
        Ad& ad = m.Ads[j];
        ad.MeterStatus.fill(QStringLiteral("OK"));
        for (int k = 0; k < ad.MeterCount; ++k) {
            m.AdMeters.push_back(AdMeter{ad.MLabel[k], {j, k}});
            // MaxLabelLength only grows here; it is not reset between reads.
            m.MaxLabelLength = std::max(m.MaxLabelLength, int(ad.MLabel[k].size()));
            m.MeterLLim.push_back(ad.LLim[k]);
            m.MeterULim.push_back(ad.ULim[k]);
        }
    }
    const auto count = m.AdMeters.size();
    m.MeterCount = static_cast<int>(count);
    // Every meter starts at StatusWhite, one entry per listed meter.
    m.MeterStatusArray.assign(count, StatusWhite);
}
} // namespace

bool ReadConfigFile(AppContext& ctx, const QString& AdConfigFileName) {
    Model& m = ctx.m;
    using Found = AdConfigFile::Reading::Found;
    const AdConfigFile::Reading reading =
        AdConfigFile::read(m.userFile(AdConfigFileName), m.FS, m.P.ParamUnitsLoggeds[0]);
    // A missing file returns with no message.
    if (reading.found == Found::Missing) return false;
    if (reading.found == Found::Empty || reading.found == Found::OldLayout) {
        ctx.prompts.showMessage(QStringLiteral("Your config files are in the old format - ") +
                                m.CRLF +
                                QStringLiteral("Go to Options: Adapter / Meter Config and they "
                                               "will be reformatted"));
        return false;
    }
    // Contents are used only for the current layout; any other result falls into the error message
    // below.
    const AdConfigFile::Contents* c = reading.found == Found::Current ? &reading.contents : nullptr;
    const qint64 interval = c ? c->logInterval() : 0;
    // Rejects an interval below int's range before it is narrowed for LogIntervalVal.
    if (!c || interval < std::numeric_limits<int>::min()) {
        ctx.prompts.showMessage(QStringLiteral("Config File error - Please use  Options: Adapter "
                                               "/ Meter Config  to correct"));
        return false;
    }

    // Nothing in the model changes until both checks pass.
    m.LogIntervalVal = static_cast<int>(interval);
    m.Interval = decodeLogInterval(interval);
    m.LogEconDisplay = c->LogEcon;
    m.COMRTO = c->COMRTO;
    m.Ads = c->Ads;
    m.AdCount = static_cast<int>(m.Ads.size());
    listMeters(m);
    markParametersInUse(m);

    const LogIntervalShown shown = showLogInterval(m.LogIntervalVal);
    m.LogIntervalLabelText = QStringLiteral("Log Interval (") + shown.unit + QChar(')');
    m.LogIntervalText = QString::number(shown.value);
    m.ConfigBeenRead = true;
    return true;
}
