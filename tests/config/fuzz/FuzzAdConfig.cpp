// AdConfig.txt (and an archived copy) from the fuzzer, read by the main window's reader and
// by the configuration window. A file the configuration window accepts and writes back must
// read back the same.

#include "config/AdConfigEditor.h"
#include "logging/ConfigReader.h"

#include "FuzzHarness.h"

namespace {
void checkModel(const Model& m) {
    int total = 0;
    for (const Ad& ad : m.Ads) {
        FUZZ_CHECK(ad.MeterCount >= 0);
        FUZZ_CHECK(ad.MPType.size() == ad.MeterCount && ad.MLabel.size() == ad.MeterCount &&
                   ad.MeterStatus.size() == ad.MeterCount);
        FUZZ_CHECK(ad.Number.size() == size_t(ad.MeterCount) &&
                   ad.LLim.size() == size_t(ad.MeterCount) &&
                   ad.ULim.size() == size_t(ad.MeterCount));
        total += ad.MeterCount;
    }
    const auto n = size_t(m.MeterCount);
    FUZZ_CHECK(m.AdCount == int(m.Ads.size()) && m.MeterCount == total);
    FUZZ_CHECK(m.AdMeters.size() == n && m.MeterLLim.size() == n && m.MeterULim.size() == n &&
               m.MeterStatusArray.size() == n);
    for (size_t i = 0; i < n; ++i) {
        const auto [j, k] = m.AdMeters[i].IJ;
        FUZZ_CHECK(j >= 0 && j < m.AdCount && k >= 0 && k < m.Ads[size_t(j)].MeterCount);
        FUZZ_CHECK(m.AdMeters[i].MLabel == m.Ads[size_t(j)].MLabel[k]);
    }
    FUZZ_CHECK(m.MeterCount == 0 || m.LogIntervalVal != 0);
}

bool sameAdapters(const std::vector<Ad>& a, const std::vector<Ad>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const Ad& x = a[i];
        const Ad& y = b[i];
        if (x.AdType != y.AdType || x.LocalPublic != y.LocalPublic ||
            x.AdConfigured != y.AdConfigured || x.AddressEntry != y.AddressEntry ||
            x.MeterCount != y.MeterCount || x.MPType != y.MPType || x.Number != y.Number ||
            x.LLim != y.LLim || x.ULim != y.ULim || x.MLabel != y.MLabel)
            return false;
    }
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzEnv env(size % 2 == 1);
    const QByteArray input = fuzzInput(data, size);
    env.m.P.ParamUnitsLoggeds[0] = QStringLiteral("NM3Min");
    env.m.P.ParamMPTypes[0] = QStringLiteral("1");
    env.m.P.ParamNames[0] = QStringLiteral("Flow {NM3Min}");
    env.write(QStringLiteral("AdConfig.txt"), input);
    env.write(QStringLiteral("adCONFIG7.txt"), input);

    if (ReadConfigFile(env.app.ctx, QStringLiteral("AdConfig.txt"))) {
        checkModel(env.m);
    } else {
        FUZZ_CHECK(env.m.MeterCount == 0 && env.m.Ads.empty() && !env.m.ConfigBeenRead);
    }

    AdConfigEditor ed(env.app.ctx);
    const QByteArray beforeEditor = env.read(QStringLiteral("AdConfig.txt"));
    if (!ed.ReadConfigFile()) {
        // Refused: the file is as it was, or converted from the old layout and then refused.
        const QByteArray after = env.read(QStringLiteral("AdConfig.txt"));
        FUZZ_CHECK(after == beforeEditor || after.startsWith("Ad2.nn"));
        return 0;
    }
    FUZZ_CHECK(ed.CAdCount() > 0 && ed.SelectAdItems.size() == ed.CAdCount());
    env.app.prompts.messages.clear();
    const QByteArray previous = env.read(QStringLiteral("AdConfig.txt"));
    if (!ed.WriteConfigFile()) {
        // With every validity flag set, only these two checks can refuse what was read: all
        // adapters deleted, or an interval beyond what the file's integer code can hold.
        for (const QString& message : env.app.prompts.messages)
            FUZZ_CHECK(message == QLatin1String("No valid adapters - all DELETED!") ||
                       message == QLatin1String("Log interval invalid"));
        FUZZ_CHECK(env.read(QStringLiteral("AdConfig.txt")) == previous);
        return 0;
    }
    FUZZ_CHECK(env.read(QStringLiteral("AdConfigOldFromCV.txt")) == previous);
    AdConfigEditor again(env.app.ctx);
    FUZZ_CHECK(again.ReadConfigFile());
    FUZZ_CHECK(sameAdapters(ed.CAds, again.CAds));
    FUZZ_CHECK(again.LogInterval == ed.LogInterval && again.LogIntUnits == ed.LogIntUnits);
    FUZZ_CHECK(again.LogEcon == ed.LogEcon);
    FUZZ_CHECK(ReadConfigFile(env.app.ctx, QStringLiteral("AdConfig.txt")));
    checkModel(env.m);
    return 0;
}
