#pragma once
// A plotted series' points with a min/max summary of them: a pyramid of levels, each node
// holding the lowest and the highest value of a block of the level below and where they
// are. A frame asks for the points of its view split into pixel columns and gets, for each
// column, only the points that decide what the column shows: its first, lowest, highest
// and last point for a line, its lowest and highest for dots, or all of its points when it
// has only a few. A frame's work then grows with the pixel columns, not with the points,
// and no peak or dip is ever left out.

#include "base/LargeArrays.h"
#include "base/NoValue.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

class SeriesSummary {
public:
    struct Point {
        double x, y; // y NaN: the line breaks here
        int column;  // -1 and the column count for the line's neighbours outside the view
    };
    // A view split into pixel columns: column c holds the x in [origin + c·width,
    // origin + (c+1)·width), c from 0 to count - 1.
    struct Columns {
        double origin = 0;
        double width = 1;
        int count = 0;
    };

    // The points (xs[i], ys[i]) from i = from on, kept in time order. Both are shared, not
    // copied: xs with other series (the times of one log), ys with the log's reader; the
    // summary copies them only to change them. A value that is NaN or the no-value marker
    // is missing: no point, and the line breaks there. timesInOrder: the caller knows that
    // xs never goes backwards, which spares a look at every time.
    void assign(std::shared_ptr<const LogValues> xs, std::shared_ptr<const LogValues> ys,
                size_t from = 0, bool timesInOrder = false);
    // One point more; one earlier than the last goes into its place in time.
    void append(double x, double y);
    // Leaves only the latest n points.
    void keepLatest(size_t n);

    size_t size() const { return xs_->size() - first_; }
    bool empty() const { return size() == 0; }
    double x(size_t i) const { return (*xs_)[first_ + i]; }
    double y(size_t i) const { return value(first_ + i); } // NaN where it is missing
    static bool missing(double y) { return y != y || y == NoValue; }
    // The lowest and highest value; lo > hi when there is none.
    void range(double& lo, double& hi) const;

    // The points that draw the line through the columns as all of them do, when all points
    // of a column are drawn at one x: each column's first, lowest, highest and last point
    // and those next to a break, in time order, a break wherever the points between two of
    // them hold one, and the points just outside the columns, so the line leaves the view
    // where it should.
    void linePoints(const Columns& c, std::vector<Point>& out) const;
    // The points whose dots draw the columns as all of their dots do, for dots seen only
    // with values from low to high: each column's lowest and highest value in that span.
    // Where a column reaches beyond the span, a value within `slack` of its end is taken
    // as the nearest to it.
    void dotPoints(const Columns& c, double low, double high, double slack,
                   std::vector<Point>& out) const;
    // Every point of the columns (with the line's neighbours outside them): what the summary
    // stands in for.
    void allPoints(const Columns& c, bool withNeighbours, std::vector<Point>& out) const;

private:
    static constexpr size_t Branch = 16; // points or nodes under one node
    struct Node {
        double lo, hi;            // +inf, -inf: the block holds no value
        std::uint32_t loAt, hiAt; // where: a century of one-second readings fits
    };
    struct Extremes {
        Node n{std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(), 0,
               0};
        // Without branches: which value wins is no pattern to predict. A missing value is a
        // NaN here, which compares false both ways.
        void take(double v, size_t at) {
            const bool lower = v < n.lo;
            const bool higher = v > n.hi;
            n.lo = lower ? v : n.lo;
            n.loAt = lower ? std::uint32_t(at) : n.loAt;
            n.hi = higher ? v : n.hi;
            n.hiAt = higher ? std::uint32_t(at) : n.hiAt;
        }
        void take(const Node& node) {
            const bool lower = node.lo < n.lo;
            const bool higher = node.hi > n.hi;
            n.lo = lower ? node.lo : n.lo;
            n.loAt = lower ? node.loAt : n.loAt;
            n.hi = higher ? node.hi : n.hi;
            n.hiAt = higher ? node.hiAt : n.hiAt;
        }
    };
    struct Gap {
        size_t begin, end; // missing values [begin, end)
    };

    // The points, for changing: shared ones are copied first.
    void own();
    double value(size_t i) const {
        const double v = (*ys_)[i];
        return missing(v) ? std::numeric_limits<double>::quiet_NaN() : v;
    }
    void rebuild();
    void addLevel();
    void noteMissing(size_t i);
    // Index of the first point at or after x, from `from` on.
    size_t firstFrom(size_t from, double x) const;
    // Calls point(i) and node(level, j) for the points and nodes that together cover [i0, i1)
    // exactly, climbing the pyramid as far as whole nodes allow.
    template <typename OnPoint, typename OnNode>
    void cover(size_t i0, size_t i1, OnPoint&& point, OnNode&& node) const;
    Extremes extremes(size_t i0, size_t i1) const;
    // Where the highest value at most `limit` is (or, with below false, the lowest at least
    // `limit`) in [i0, i1), or the largest size_t when there is none; the search ends early
    // at a value within slack of the limit.
    size_t within(size_t i0, size_t i1, double limit, double slack, bool below) const;
    // Calls column(k, i0, i1) for every column k with the points [i0, i1) in it; returns
    // where the points after the last column begin.
    template <typename OnColumn> size_t columns(const Columns& c, OnColumn&& column) const;
    void put(size_t i, int column, std::vector<Point>& out) const {
        out.push_back({(*xs_)[i], value(i), column});
    }
    void putBreak(size_t i, int column, std::vector<Point>& out) const {
        out.push_back({(*xs_)[i], std::numeric_limits<double>::quiet_NaN(), column});
    }
    // A line's points of column `column`, [i0, i1); g: the first gap that may be in it.
    void lineColumn(size_t i0, size_t i1, int column, size_t& g, std::vector<Point>& out) const;

    std::shared_ptr<const LogValues> xs_ = std::make_shared<const LogValues>();
    std::shared_ptr<const LogValues> ys_ = std::make_shared<const LogValues>();
    std::shared_ptr<LogValues> ownXs_, ownYs_; // xs_ and ys_ once this series has its own
    size_t first_ = 0;                         // points before it were dropped
    std::vector<Gap> gaps_;                    // the runs of missing values, in order
    std::vector<std::vector<Node>> levels_;    // levels_[k]: nodes of Branch^(k+1) points
    mutable std::vector<size_t> picks_;        // a column's points to draw, kept for its memory
};
