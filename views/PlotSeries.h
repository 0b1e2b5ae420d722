#pragma once
// The meters a graph window plots, in the order they were added. Each series keeps its
// colour, its value axis, where its limit lines go and the range of what it shows (its
// values and its limits), so an axis' range is always that of the series on it, whatever
// was added or removed. The chart holds three graphs per series; graphIndex finds them.

#include "views/SeriesSummary.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <array>
#include <limits>
#include <memory>
#include <vector>

class PlotSeries {
public:
    static constexpr int MaxSeries = 8; // one per colour

    struct Range {
        double lo = std::numeric_limits<double>::infinity();
        double hi = -std::numeric_limits<double>::infinity();
        bool empty() const { return lo > hi; }
        void include(double v) {
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        void include(const Range& r);
    };
    struct Series {
        QString label;
        int colour = 0; // index into the window's colours
        bool left = true;
        Range range;
        // Heights of the lower and upper limit lines: the meter's limits, drawn apart from
        // the same limits of series added before (setLimitLines).
        double lowLine = 0;
        double highLine = 0;
        // Its points in axis seconds and their summary, shared with the graph drawing them.
        std::shared_ptr<SeriesSummary> points = std::make_shared<SeriesSummary>();
    };
    // A series' graphs on the chart, in this order: its values, its lower and its upper
    // limit line.
    enum Graph { Values, LowerLimit, UpperLimit, GraphsPerSeries };
    static int graphIndex(int series, Graph g) { return GraphsPerSeries * series + g; }

    int count() const { return static_cast<int>(series_.size()); }
    const Series& at(int i) const { return series_.at(static_cast<size_t>(i)); }
    // Index of the series labelled exactly label, or -1.
    int indexOf(const QString& label) const;
    bool contains(const QString& label) const { return indexOf(label) >= 0; }
    QStringList labels() const;
    // How many series are on the left or the right value axis.
    int countOn(bool left) const;

    // Adds a series with the first colour not in use; its index, or -1 when every colour
    // is taken.
    int add(const QString& label, bool left);
    void remove(const QString& label);
    void clear() { series_.clear(); }
    // A value series i shows (a reading or a limit) widens its range.
    void widen(int i, double value);
    // The limit lines of every series from its meter's lower and upper limits (one of each
    // per series, in series order): equal limits are drawn 0.02 apart, in series order.
    void setLimitLines(const std::vector<double>& lows, const std::vector<double>& highs);
    // The range of the left or the right value axis over every series on it; empty when
    // none has a value. A range of one value is one unit tall.
    Range axisRange(bool left) const;

    // The time axis: the log's first to last time as read, then the live readings.
    Range time;

private:
    std::vector<Series> series_;
};
