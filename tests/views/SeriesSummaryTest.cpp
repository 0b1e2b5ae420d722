#include "views/SeriesSummary.h"

#include "base/NoValue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace {
using Point = SeriesSummary::Point;
const double NaN = std::numeric_limits<double>::quiet_NaN();

// Readings one second apart: a slow swing with noise, single readings far up or down at
// random places, stretches without readings (the no-value marker, as the log has them) and
// breaks (a NaN, as an averaged series marks a stretch without readings).
struct Readings {
    LogValues xs, ys;
};
Readings readings(size_t n, unsigned seed, double start = 0) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> noise(-1, 1);
    std::uniform_int_distribution<int> roll(0, 999);
    std::uniform_int_distribution<int> outage(1, 300);
    Readings r;
    int silent = 0;
    for (size_t i = 0; i < n; ++i) {
        double y = 50 + 20 * std::sin(double(i) / 5000) + noise(random);
        const int dice = roll(random);
        if (dice < 2) y += dice == 0 ? 300 : -300; // a spike or a dip
        if (dice == 999 && i > 0 && !std::isnan(r.ys.back())) y = NaN;
        if (dice == 998) silent = outage(random);
        if (silent > 0) {
            --silent;
            y = NoValue;
        }
        r.xs.push_back(start + double(i));
        r.ys.push_back(y);
    }
    return r;
}

SeriesSummary summaryOf(const Readings& r) {
    SeriesSummary s;
    s.assign(std::make_shared<const LogValues>(r.xs), std::make_shared<const LogValues>(r.ys));
    return s;
}

// Where each column starts in the readings (and where the last one ends), as the summary
// divides them.
std::vector<size_t> columnStarts(const Readings& r, const SeriesSummary::Columns& c) {
    std::vector<size_t> at;
    for (int k = 0; k <= c.count; ++k) {
        const double x = c.origin + k * c.width;
        at.push_back(size_t(std::lower_bound(r.xs.begin(), r.xs.end(), x) - r.xs.begin()));
    }
    return at;
}

size_t indexOf(const Readings& r, double x) {
    return size_t(std::lower_bound(r.xs.begin(), r.xs.end(), x) - r.xs.begin());
}

const SeriesSummary::Columns kViews[] = {
    {0, 100.3, 1000},     // the whole series, about 100 readings a column
    {25000.5, 7.9, 1200}, // a stretch of it, about 8 a column
    {61000.2, 0.9, 700},  // zoomed in: fewer readings than columns
    {-500, 160, 600},     // beginning before the first reading
    {99500.7, 1.5, 900},  // running past the last
    {3000, 3.2, 1},       // one column
    {200000, 10, 100},    // after everything
};

TEST(SeriesSummary, ALineKeepsEachColumnsFirstLowestHighestAndLastPointAndItsBreaks) {
    const Readings r = readings(100000, 7);
    const SeriesSummary s = summaryOf(r);
    for (const SeriesSummary::Columns& c : kViews) {
        SCOPED_TRACE(testing::Message() << c.origin << " + " << c.count << " x " << c.width);
        std::vector<Point> out;
        s.linePoints(c, out);
        const std::vector<size_t> at = columnStarts(r, c);

        // Real readings in time order, each with its column, a break only where the readings
        // hold one.
        auto columnOf = [&](size_t i) {
            return int(std::upper_bound(at.begin(), at.end(), i) - at.begin()) - 1;
        };
        std::vector<size_t> shown; // indices of the readings drawn
        std::vector<size_t> inColumn(size_t(c.count), 0);
        std::vector<bool> joinedLeft; // drawn with a line from the one before
        bool broken = false;
        for (const Point& p : out) {
            if (std::isnan(p.y)) {
                broken = true;
                continue;
            }
            const size_t i = indexOf(r, p.x);
            ASSERT_LT(i, r.xs.size());
            ASSERT_EQ(r.xs[i], p.x);
            ASSERT_EQ(r.ys[i], p.y);
            ASSERT_EQ(p.column, std::min(columnOf(i), c.count)) << "reading " << i;
            if (p.column >= 0 && p.column < c.count) ++inColumn[size_t(p.column)];
            bool between = false;
            if (!shown.empty()) {
                ASSERT_GT(i, shown.back());
                for (size_t k = shown.back() + 1; k < i; ++k)
                    between = between || SeriesSummary::missing(r.ys[k]);
                EXPECT_EQ(broken, between) << "between readings " << shown.back() << " and " << i;
            }
            joinedLeft.push_back(!shown.empty() && !between);
            shown.push_back(i);
            broken = false;
        }
        // A reading drawn with a line to its neighbour keeps a line: a peak between two
        // breaks does not become a lone point, which draws nothing.
        for (size_t k = 0; k < shown.size(); ++k) {
            const size_t i = shown[k];
            const bool rawJoined = (i > 0 && !SeriesSummary::missing(r.ys[i - 1])) ||
                                   (i + 1 < r.ys.size() && !SeriesSummary::missing(r.ys[i + 1]));
            const bool joined = joinedLeft[k] || (k + 1 < shown.size() && joinedLeft[k + 1]);
            if (rawJoined && k > 0 && k + 1 < shown.size()) {
                EXPECT_TRUE(joined) << "reading " << i;
            }
        }
        // The line leaves the view towards the readings just outside it.
        if (at.front() > 0 && !SeriesSummary::missing(r.ys[at.front() - 1])) {
            EXPECT_EQ(shown.front(), at.front() - 1);
        }
        if (at.back() < r.xs.size() && !SeriesSummary::missing(r.ys[at.back()])) {
            EXPECT_EQ(shown.back(), at.back());
        }

        for (int k = 0; k < c.count; ++k) {
            double lo = INFINITY, hi = -INFINITY;
            size_t first = SIZE_MAX, last = 0;
            for (size_t i = at[k]; i < at[k + 1]; ++i) {
                if (SeriesSummary::missing(r.ys[i])) continue;
                lo = std::min(lo, r.ys[i]);
                hi = std::max(hi, r.ys[i]);
                first = std::min(first, i);
                last = i;
            }
            if (first == SIZE_MAX) continue;
            double gotLo = INFINITY, gotHi = -INFINITY;
            size_t gotFirst = SIZE_MAX, gotLast = 0;
            for (size_t i : shown) {
                if (i < at[k] || i >= at[k + 1]) continue;
                gotLo = std::min(gotLo, r.ys[i]);
                gotHi = std::max(gotHi, r.ys[i]);
                gotFirst = std::min(gotFirst, i);
                gotLast = i;
            }
            ASSERT_EQ(gotLo, lo) << "column " << k;
            ASSERT_EQ(gotHi, hi) << "column " << k;
            ASSERT_EQ(gotFirst, first) << "column " << k;
            ASSERT_EQ(gotLast, last) << "column " << k;
            // A frame's work grows with the columns, not with the readings: four points a
            // column, and the ends of the stretches between gaps that hold them.
            bool gaps = false;
            for (size_t i = at[k]; i < at[k + 1]; ++i)
                gaps = gaps || SeriesSummary::missing(r.ys[i]);
            EXPECT_LE(inColumn[size_t(k)], gaps ? 10u : 4u) << "column " << k;
        }
    }
}

TEST(SeriesSummary, DotsKeepEachColumnsLowestAndHighestValueThatCanBeSeen) {
    const Readings r = readings(100000, 11);
    const SeriesSummary s = summaryOf(r);
    struct Span {
        double low, high, slack;
    };
    // Everything; cut through the swing (the spikes and dips beyond it); a narrow band.
    for (const Span span :
         {Span{-1e9, 1e9, 0}, Span{40, 60, 0}, Span{49, 51, 0}, Span{40, 60, 0.5}}) {
        for (const SeriesSummary::Columns& c : kViews) {
            SCOPED_TRACE(testing::Message() << c.origin << " + " << c.count << " x " << c.width
                                            << " in " << span.low << ".." << span.high);
            std::vector<Point> out;
            s.dotPoints(c, span.low, span.high, span.slack, out);
            const std::vector<size_t> at = columnStarts(r, c);
            for (const Point& p : out) {
                const size_t i = indexOf(r, p.x);
                ASSERT_EQ(r.ys[i], p.y);
                ASSERT_LT(i, at[size_t(p.column) + 1]);
                ASSERT_GE(i, at[size_t(p.column)]);
                ASSERT_GE(p.y, span.low);
                ASSERT_LE(p.y, span.high);
            }
            EXPECT_LE(out.size(), 2 * size_t(c.count));
            for (int k = 0; k < c.count; ++k) {
                double lo = INFINITY, hi = -INFINITY;
                for (size_t i = at[k]; i < at[k + 1]; ++i) {
                    const double v = r.ys[i];
                    if (!SeriesSummary::missing(v) && v >= span.low && v <= span.high) {
                        lo = std::min(lo, v);
                        hi = std::max(hi, v);
                    }
                }
                double gotLo = INFINITY, gotHi = -INFINITY;
                for (const Point& p : out) {
                    const size_t i = indexOf(r, p.x);
                    if (i < at[k] || i >= at[k + 1]) continue;
                    gotLo = std::min(gotLo, p.y);
                    gotHi = std::max(gotHi, p.y);
                }
                if (span.slack == 0) {
                    ASSERT_EQ(gotLo, lo) << "column " << k;
                    ASSERT_EQ(gotHi, hi) << "column " << k;
                } else if (lo <= hi) {
                    ASSERT_LE(gotLo, lo + span.slack) << "column " << k;
                    ASSERT_GE(gotHi, hi - span.slack) << "column " << k;
                }
            }
        }
    }
}

TEST(SeriesSummary, SharedValuesAreReadAsTheyAreAndCopiedBeforeAPointIsAdded) {
    const auto xs = std::make_shared<const LogValues>(LogValues{1, 2, 3, 4});
    const auto ys = std::make_shared<const LogValues>(LogValues{5, NoValue, 7, 8, 9});
    SeriesSummary s;
    s.assign(xs, ys, 1);
    ASSERT_EQ(s.size(), 3u); // one value for each time
    EXPECT_TRUE(std::isnan(s.y(0)));
    double lo = 0, hi = 0;
    s.range(lo, hi);
    EXPECT_EQ(lo, 7);
    EXPECT_EQ(hi, 8);
    s.append(5, 2);
    s.append(6, NoValue);
    EXPECT_EQ(*xs, (LogValues{1, 2, 3, 4}));
    EXPECT_EQ(*ys, (LogValues{5, NoValue, 7, 8, 9}));
    ASSERT_EQ(s.size(), 5u);
    EXPECT_EQ(s.y(3), 2);
    EXPECT_TRUE(std::isnan(s.y(4)));
    s.range(lo, hi);
    EXPECT_EQ(lo, 2);
}

TEST(SeriesSummary, LivePointsKeepTheSummaryAsIfItWereBuiltAgain) {
    // Readings one by one, only the latest 3000 kept, one of them earlier than the one
    // before (the clock was put back); then the same as built from what is left.
    const Readings all = readings(20000, 5, 1000);
    SeriesSummary live;
    Readings kept;
    for (size_t i = 0; i < all.xs.size(); ++i) {
        const double x = i == 15000 ? all.xs[i] - 2.5 : all.xs[i];
        // A missing live reading adds no point.
        const double y = SeriesSummary::missing(all.ys[i]) ? 0 : all.ys[i];
        live.append(x, y);
        live.keepLatest(3000);
        const auto at = std::upper_bound(kept.xs.begin(), kept.xs.end(), x) - kept.xs.begin();
        kept.xs.insert(kept.xs.begin() + at, x);
        kept.ys.insert(kept.ys.begin() + at, y);
        if (kept.xs.size() > 3000) {
            kept.xs.erase(kept.xs.begin());
            kept.ys.erase(kept.ys.begin());
        }
    }
    ASSERT_EQ(live.size(), 3000u);
    EXPECT_EQ(live.x(0), kept.xs.front());
    EXPECT_EQ(live.x(2999), kept.xs.back());
    const SeriesSummary built = summaryOf(kept);
    for (const SeriesSummary::Columns c :
         {SeriesSummary::Columns{17000, 3.1, 1000}, SeriesSummary::Columns{18200, 0.4, 500}}) {
        std::vector<Point> a, b;
        live.linePoints(c, a);
        built.linePoints(c, b);
        live.dotPoints(c, 40, 60, 0, a);
        built.dotPoints(c, 40, 60, 0, b);
        ASSERT_EQ(a.size(), b.size());
        for (size_t i = 0; i < a.size(); ++i) {
            EXPECT_EQ(a[i].x, b[i].x);
            EXPECT_TRUE(a[i].y == b[i].y || (std::isnan(a[i].y) && std::isnan(b[i].y)));
        }
    }
}
} // namespace
