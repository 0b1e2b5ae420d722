#pragma once
// What the bar graph of all meters shows, apart from the chart: one position per meter
// with its limits, its latest value and the highest and lowest values since set-up.

#include "base/LocaleFormat.h"
#include "base/Model.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

class BarGraphData {
public:
    // One position per meter of AdMeters, limits from its adapter, values reset.
    void SetUpGraph(const Model& m);

    // What a reading changed.
    struct Change {
        int p = -1;             // the meter's position; -1: nothing to show
        bool newMax = false;    // highest of this meter since set-up
        bool newMin = false;    // lowest of this meter since set-up
        bool newMaxAll = false; // highest of all meters
        bool newMinAll = false; // lowest of all meters
        bool noData = false;    // the reading failed: the meter is shown without data
    };
    // A reading of the meter at position p (its index in AdMeters); none marks the meter as
    // without data and changes no value. A position not in the graph gives p = -1.
    Change SetBar(int p, std::optional<double> flow);

    // The units the meters report, each once: the value axis title.
    QString unitsTitle() const;
    // What the mouse shows over position p: the label, the latest value with its unit (or
    // that there is none), the highest and lowest.
    QString tip(int p, const LocaleFormat& fs) const;

    int MIBGC = 0;
    QStringList MLabelsInBarGraph;
    QStringList grLabel;
    std::vector<double> XValues, HiValues, LoValues;
    std::vector<double> Values; // the latest value of each meter (0 until one arrives)
    std::vector<double> MaxThisSession, MinThisSession;
    std::vector<bool> NoData; // the last reading failed
    QStringList Units;        // of each position's parameter
    double MaxAll = 0;
    double MinAll = 0;
    int MPPP = 60; // meter positions shown at once
};

// Window width: 15 pixels per shown position plus 70, at least 250.
int barGraphWidth(int MPPP, int MIBGC);

// Dot sizes for a chart width and the number of positions in view: w3 = width / (3n) and
// w4 = width / (4n), each kept within 2 to 10 (above 9 becomes 10, below 3 becomes 2).
std::pair<int, int> barDotSizes(int chartWidth, int visiblePositions);

// "Set Y axis": checks the two inputs; an empty message means they can be applied
// (maxText "0": automatic). focusMax tells which input the user must correct.
QString checkYAxisInputs(const QString& maxText, const QString& minText, int& yMax, int& yMin,
                         bool& focusMax);
