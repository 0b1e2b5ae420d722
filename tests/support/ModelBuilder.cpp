/*
 * Fills a Model by hand: adapters first, then meters appended both to their adapter's parallel
 * lists and to the model's column order, then parameter slots.
 */
#include "support/ModelBuilder.h"

int addAdapter(Model& m, const QString& type, const QString& entry) {
    Ad ad;
    ad.AdType = type;
    ad.AddressEntry = entry;
    ad.LocalPublic = QStringLiteral("Local");
    ad.AdConfigured = true;
    m.Ads.push_back(ad);
    m.AdCount = static_cast<int>(m.Ads.size());
    // The first adapter gets index 0.
    return m.AdCount - 1;
}

void addMeter(Model& m, int adapter, const QString& label, const QString& mpType, int number,
              double lLim, double uLim) {
    // adapter must be an index that addAdapter returned.
    Ad& ad = m.Ads[static_cast<size_t>(adapter)];
    ad.MPType << mpType;
    ad.MeterStatus << QStringLiteral("OK");
    ad.Number.push_back(number);
    ad.LLim.push_back(lLim);
    ad.ULim.push_back(uLim);
    ad.MLabel << label;
    ad.MeterCount += 1;
    // Keeps the meter's place on its adapter: the second meter of adapter 0 is {0, 1}.
    m.AdMeters.push_back(AdMeter{label, {adapter, ad.MeterCount - 1}});
    m.MeterCount = static_cast<int>(m.AdMeters.size());
    m.MeterLLim.push_back(lLim);
    m.MeterULim.push_back(uLim);
    m.MeterStatusArray.push_back(StatusWhite);
}

void selectParams(Model& m, const QList<QPair<QString, QString>>& mpidAndCumulativeName) {
    m.Sel.CVMLConfigCount = static_cast<int>(mpidAndCumulativeName.size());
    // Only slots 0 to count-1 are written; each gets the same name and factors of 1.
    for (int i = 0; i < m.Sel.CVMLConfigCount; ++i) {
        m.Sel.CVMLConfig[i] = mpidAndCumulativeName[i].first;
        m.P.ParamMPTypes[i] = mpidAndCumulativeName[i].first;
        m.P.ParamCNames[i] = mpidAndCumulativeName[i].second;
        m.P.ParamNames[i] = QStringLiteral("Flow {scfm}");
        m.P.ParamFactors[i] = 1.0f;
        m.P.ParamCFactors[i] = 1.0f;
    }
}
