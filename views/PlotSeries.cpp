/*
 * Keeps the series a graph plots: lookup by label, adding with the lowest free colour, removal,
 * and widening of each series' value range. Axis ranges are merged from the ranges of the series
 * on that side, and limit line heights come from limitOffsets of the meters' limits.
 */
#include "views/PlotSeries.h"

#include "views/GraphData.h"

#include <algorithm>

// An empty range adds nothing, so its infinite ends never reach this one.
void PlotSeries::Range::include(const Range& r) {
    if (r.empty()) return;
    include(r.lo);
    include(r.hi);
}

int PlotSeries::indexOf(const QString& label) const {
    for (int i = 0; i < count(); ++i) {
        if (series_[size_t(i)].label == label) return i;
    }
    return -1;
}

QStringList PlotSeries::labels() const {
    QStringList l;
    for (const Series& s : series_)
        l << s.label;
    return l;
}

int PlotSeries::countOn(bool left) const {
    return int(std::count_if(series_.begin(), series_.end(),
                             [left](const Series& s) { return s.left == left; }));
}

int PlotSeries::add(const QString& label, bool left) {
    // Marks the colours in use; e.g. with colours 0 and 2 taken, the new series gets colour 1.
    std::array<bool, MaxSeries> used{};
    for (const Series& s : series_)
        used[size_t(s.colour)] = true;
    const auto free = std::find(used.begin(), used.end(), false);
    if (free == used.end()) return -1;
    Series s;
    s.label = label;
    s.colour = int(free - used.begin());
    s.left = left;
    series_.push_back(std::move(s));
    return count() - 1;
}

void PlotSeries::remove(const QString& label) {
    const int i = indexOf(label);
    if (i >= 0) series_.erase(series_.begin() + i);
}

void PlotSeries::widen(int i, double value) {
    series_.at(size_t(i)).range.include(value);
}

void PlotSeries::setLimitLines(const std::vector<double>& lows, const std::vector<double>& highs) {
    const std::vector<double> low = limitOffsets(lows);
    const std::vector<double> high = limitOffsets(highs);
    // Only series covered by both offset lists get new lines; the rest keep theirs.
    for (size_t i = 0; i < series_.size() && i < low.size() && i < high.size(); ++i) {
        series_[i].lowLine = low[i];
        series_[i].highLine = high[i];
    }
}

PlotSeries::Range PlotSeries::axisRange(bool left) const {
    Range r;
    for (const Series& s : series_) {
        if (s.left == left) r.include(s.range);
    }
    // A single value, e.g. 5, becomes 5 to 6 so that the axis has height.
    if (!r.empty() && r.lo == r.hi) r.hi += 1;
    return r;
}
