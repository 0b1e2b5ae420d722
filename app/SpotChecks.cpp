#include "app/SpotChecks.h"

#include "comms/ZLMLoggerCoreForm.h"
#include "logging/MeterStatus.h"

bool SpotChecks::SpotCheckSetup() {
    ctx_.m.P.keepOneSlotPerName();
    return ctx_.m.WriteUsage;
}

void SpotChecks::SpotCheck0Click() {
    const ParamTables& p = ctx_.m.P;
    ctx_.display(ctx_.m.CRLF + ctx_.m.CRLF + QStringLiteral("Spot Checks (Instantaneous)"));
    for (int i = 0; i < ParamSlots; ++i) {
        if (!p.ParamNames[i].isEmpty() && p.ParamInUse[i]) SpotCheck(true, p.ParamNames[i]);
    }
}

void SpotChecks::SpotCheckUsageClick() {
    const ParamTables& p = ctx_.m.P;
    ctx_.display(ctx_.m.CRLF + ctx_.m.CRLF + QStringLiteral("Spot Checks (Cumulative)"));
    for (int i = 0; i < ParamSlots; ++i) {
        if (!p.ParamCNames[i].isEmpty() && p.ParamCInUse[i]) {
            SpotCheck(false, p.ParamCNames[i]);
            return;
        }
    }
}

void SpotChecks::SpotCheck(bool IsInt, const QString& MyWhat) {
    Model& m = ctx_.m;
    const ParamTables& p = m.P;
    controls_.SpotChecksOnOff(false);
    for (int j = 0; j < m.AdCount; ++j) {
        // A copy: windows opened while events run may read the configuration again.
        const Ad ad = m.Ads[size_t(j)];
        if (ad.address() == QStringLiteral("DELETED")) continue;
        const std::unique_ptr<MeterLink> link = comms_.open(ad);
        for (int k = 0; k < ad.MeterCount; ++k) {
            const QString& label = ad.MLabel[k];
            const int n = m.firstParamRow(ad.MPType[k]);
            double value = NoValue;
            double factor = 1;
            if (!IsInt) {
                if (!m.WriteUsage || n < 0 || p.ParamCNames[n].isEmpty()) continue;
                factor = p.ParamCFactors[n];
                // Values from the other-meters file carry no totaliser.
                if (link->isOpen() && link->readsRegisters()) {
                    value = link->ask(totaliserRequest(p, n, ad.Number[size_t(k)])).reading;
                }
            } else {
                int s = -1;
                for (int r = 0; r < ParamSlots; ++r)
                    if (p.ParamNames[r] == MyWhat && p.ParamMPTypes[r] == ad.MPType[k]) s = r;
                if (s < 0) continue;
                factor = p.ParamFactors[s];
                if (link->isOpen()) {
                    value = link->ask(slotRequest(p, s, ad.Number[size_t(k)])).reading;
                }
            }
            if (value != NoValue)
                DisplayValues(ctx_, ctx_.now(), label, MyWhat, float(value * factor));
            else
                DisplayValues(ctx_, ctx_.now(), label, QStringLiteral("Invalid response"),
                              NoValueSingle);
        }
    }
    controls_.SpotChecksOnOff(true);
}
