#pragma once
// The arithmetic of the graph window: which points a plotted meter gets, where its limit
// lines go, its axis title, and how the views and coordinates are worked out. Kept apart
// from the chart so it can be checked without a display.

#include "base/LocaleFormat.h"
#include "base/Model.h"

#include <QString>

#include <algorithm>
#include <span>
#include <utility>
#include <vector>

// The live graph draws no more than the latest this many log lines.
inline constexpr int LivePointLimit = 3000;

// First log line a newly plotted meter uses: the live graph starts 3001 lines from the end
// (the first of them only fills the averaging window), an old log at its first line.
int firstPlottedIndex(int PointCount, bool graphingOldLogs);

// Moving average of ys over N readings from index start to count - 1: the first N values
// only fill the window, then every index j gives (xs[j], mean of the valid values among
// ys[j-N+1..j]). Missing values never enter the mean, and a window without any valid value
// gives no point at all; gap(x) marks where such a run of windows begins, so a line is not
// drawn across it. out(x, y) receives the points in order.
template <typename Out, typename Gap>
void movingAverage(std::span<const double> xs, std::span<const double> ys, int start, int count,
                   int N, Out&& out, Gap&& gap) {
    double sum = 0;
    int valid = 0;
    bool inGap = false;
    auto take = [&](double v, int sign) {
        if (v == NoValue) return;
        sum += sign * v;
        valid += sign;
    };
    const int fill = std::min(start + N, count);
    for (int j = start; j < fill; ++j)
        take(ys[size_t(j)], +1);
    for (int j = start + N; j < count; ++j) {
        take(ys[size_t(j - N)], -1);
        take(ys[size_t(j)], +1);
        if (valid == 0) {
            sum = 0; // no drift carried into the next valid window
            if (!inGap) gap(xs[size_t(j)]);
            inGap = true;
        } else {
            out(xs[size_t(j)], sum / valid);
            inGap = false;
        }
    }
}

template <typename Out>
void movingAverage(std::span<const double> xs, std::span<const double> ys, int start, int count,
                   int N, Out&& out) {
    movingAverage(xs, ys, start, count, N, std::forward<Out>(out), [](double) {});
}

// Graph limits of the plot slots: equal limits of several meters are drawn 0.02 apart, the
// first at the limit itself, in slot order.
std::vector<double> limitOffsets(const std::vector<double>& limits);

// An axis title after a meter of parameter `name` was added on it: prefix ("L: " or "R: ")
// + name for the first, then "  or  " + each name not yet in the title.
QString withAxisTitle(const QString& title, const QString& prefix, const QString& name);

// A range with a tenth of its span added at each end (what "Auto-Scale" shows).
std::pair<double, double> withMargins(double lo, double hi);
// The same centre with twice the span.
std::pair<double, double> doubled(double lo, double hi);

// The time axis labels for ticks stepSeconds apart in a view from lower to upper (axis
// seconds, UTC): the seconds when ticks are less than a minute apart, "MMM dd hh:mm" while
// they are less than a day apart, the date alone beyond that, with the year when the view
// reaches into another year.
QString timeTickFormat(double stepSeconds, double lower, double upper);

// The coordinates box: the time as "dd/mm hh:mm" and the value with at most two decimals,
// both with the locale's separators.
QString coordsTimeText(const LocaleFormat& fs, double serial);
QString coordsValueText(const LocaleFormat& fs, double value);

// The averaging label: "Not averaged - all values" for the text "1", else "Averaged Over " +
// N, followed while logging by " to " + the time of the last plotted point.
QString averagedOverText(const LocaleFormat& fs, const QString& editText, int N, bool logging,
                         double lastPlotted);

// A whole number as the user typed it (blanks around it allowed); false when it is not one.
bool parseWholeNumber(const QString& text, int& value);
