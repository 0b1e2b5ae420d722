#include "views/BarGraphData.h"

#include "views/GraphData.h"

#include <algorithm>

void BarGraphData::SetUpGraph(const Model& m) {
    MIBGC = 0;
    MaxAll = 0;
    MinAll = 0;
    MLabelsInBarGraph.clear();
    grLabel.clear();
    for (std::vector<double>* a :
         {&XValues, &HiValues, &LoValues, &Values, &MaxThisSession, &MinThisSession})
        a->clear();
    for (const AdMeter& a : m.AdMeters) {
        const Ad& ad = m.Ads[size_t(a.IJ[0])];
        const size_t k = size_t(a.IJ[1]);
        XValues.push_back(MIBGC);
        grLabel << a.MLabel;
        MLabelsInBarGraph << a.MLabel;
        HiValues.push_back(k < ad.ULim.size() ? ad.ULim[k] : NoUpperLimit);
        LoValues.push_back(k < ad.LLim.size() ? ad.LLim[k] : NoLowerLimit);
        Values.push_back(0);
        MaxThisSession.push_back(NoValue);
        MinThisSession.push_back(-NoValue);
        MIBGC += 1;
    }
}

BarGraphData::Change BarGraphData::SetBar(const QString& MLabel, double flow) {
    Change c;
    if (flow == NoValue) return c;
    c.p = int(MLabelsInBarGraph.indexOf(MLabel));
    if (c.p < 0) return c;
    const size_t p = size_t(c.p);
    Values[p] = flow;
    if (flow > MaxThisSession[p]) {
        MaxThisSession[p] = flow;
        c.newMax = true;
        if (flow > MaxAll) {
            MaxAll = flow;
            c.newMaxAll = true;
        }
    }
    if (flow < MinThisSession[p]) {
        MinThisSession[p] = flow;
        c.newMin = true;
        if (flow < MinAll) {
            MinAll = flow;
            c.newMinAll = true;
        }
    }
    return c;
}

int barGraphWidth(int MPPP, int MIBGC) {
    return std::max(250, 15 * std::min(MPPP, MIBGC) + 70);
}

std::pair<int, int> barDotSizes(int chartWidth, int visiblePositions) {
    const int n = std::max(visiblePositions, 1);
    auto clampSize = [](int w) { return w > 9 ? 10 : (w < 3 ? 2 : w); };
    return {clampSize(chartWidth / (3 * n)), clampSize(chartWidth / (4 * n))};
}

QString checkYAxisInputs(const QString& maxText, const QString& minText, int& yMax, int& yMin,
                         bool& focusMax) {
    if (maxText == QStringLiteral("0")) return {};
    if (!parseWholeNumber(maxText, yMax)) {
        focusMax = true;
        return maxText + QStringLiteral(" is not a valid maximum - enter an integer");
    }
    if (!parseWholeNumber(minText, yMin)) {
        focusMax = false;
        return minText + QStringLiteral(" is not a valid minimum - enter an integer");
    }
    if (yMin >= yMax) {
        focusMax = true;
        return QStringLiteral("Maximum must be greater than Minimum");
    }
    return {};
}
