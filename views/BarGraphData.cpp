/*
 * Holds the per-position data behind the bar graph. SetUpGraph rebuilds the arrays from the
 * model's meter list. SetBar updates one position's latest, highest and lowest values and reports
 * what changed, so the view moves only those dots. The free functions turn widths, counts and text
 * inputs into the numbers the view uses.
 */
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
    NoData.clear();
    Units.clear();
    for (const AdMeter& a : m.AdMeters) {
        // IJ[0] picks the adapter and IJ[1] picks the meter's slot in that adapter's limit and
        // type lists; a slot past the end of a list gets the no-limit marker or an empty unit.
        const Ad& ad = m.Ads[size_t(a.IJ[0])];
        const size_t k = size_t(a.IJ[1]);
        XValues.push_back(MIBGC);
        grLabel << a.MLabel;
        MLabelsInBarGraph << a.MLabel;
        HiValues.push_back(k < ad.ULim.size() ? ad.ULim[k] : NoUpperLimit);
        LoValues.push_back(k < ad.LLim.size() ? ad.LLim[k] : NoLowerLimit);
        Values.push_back(0);
        // tip treats a MaxThisSession still equal to NoValue as meaning no reading has arrived
        // yet.
        MaxThisSession.push_back(NoValue);
        MinThisSession.push_back(-NoValue);
        NoData.push_back(false);
        const int slot = k < size_t(ad.MPType.size()) ? m.firstParamRow(ad.MPType[k]) : -1;
        Units << (slot >= 0 ? m.P.ParamMPUnits[size_t(slot)] : QString());
        MIBGC += 1;
    }
}

BarGraphData::Change BarGraphData::SetBar(int position, std::optional<double> reading) {
    Change c;
    if (position < 0 || position >= MIBGC) return c;
    c.p = position;
    const size_t p = size_t(position);
    // A failed reading only sets the flag and returns, so Values keeps the last good value for the
    // grey ring.
    NoData[p] = c.noData = !reading;
    if (c.noData) return c;
    const double flow = *reading;
    Values[p] = flow;
    if (flow > MaxThisSession[p]) {
        MaxThisSession[p] = flow;
        c.newMax = true;
        // MaxAll and MinAll start at 0, so newMaxAll needs a reading above 0 and newMinAll needs
        // one below 0.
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

QString BarGraphData::unitsTitle() const {
    QStringList seen;
    for (const QString& u : Units) {
        // Distinct non-empty units in order of first appearance, so l/s, m, l/s gives "l/s, m".
        if (!u.isEmpty() && !seen.contains(u)) seen << u;
    }
    return seen.join(QStringLiteral(", "));
}

QString BarGraphData::tip(int p, const LocaleFormat& fs) const {
    if (p < 0 || p >= MIBGC) return {};
    const size_t i = size_t(p);
    const QString unit = Units[p].isEmpty() ? QString() : QChar(' ') + Units[p];
    QString text = MLabelsInBarGraph[p] + QChar('\n');
    text += NoData[i] ? QStringLiteral("No data") : fs.fixed(Values[i], 2) + unit;
    // The highest and lowest appear only once a reading has moved the maximum off NoValue.
    if (MaxThisSession[i] != NoValue)
        text += QStringLiteral("\nHighest ") + fs.fixed(MaxThisSession[i], 2) +
                QStringLiteral("  Lowest ") + fs.fixed(MinThisSession[i], 2);
    return text;
}

int barGraphWidth(int MPPP, int MIBGC) {
    // For example, MPPP 60 with 100 meters gives 15 × 60 + 70 = 970, while 5 meters give 145,
    // which is raised to 250.
    return std::max(250, 15 * std::min(MPPP, MIBGC) + 70);
}

std::pair<int, int> barDotSizes(int chartWidth, int visiblePositions) {
    // Kept at least 1 so that an empty view does not divide by zero.
    const int n = std::max(visiblePositions, 1);
    auto clampSize = [](int w) { return w > 9 ? 10 : (w < 3 ? 2 : w); };
    return {clampSize(chartWidth / (3 * n)), clampSize(chartWidth / (4 * n))};
}

QString checkYAxisInputs(const QString& maxText, const QString& minText, int& yMax, int& yMin,
                         bool& focusMax) {
    // The checks run in order and stop at the first failure; a maximum of "0" returns at once
    // without setting yMax or yMin. For example, 100 and 100 pass both parses and fail the last
    // test, with focus on the maximum.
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
