#include "views/SeriesSummary.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
constexpr double Inf = std::numeric_limits<double>::infinity();
const double NaN = std::numeric_limits<double>::quiet_NaN();
// A line's column with no more points than this is drawn with all of them (it would get
// as many from the summary); a dots' column with no more than half of it.
constexpr size_t FewPerColumn = 4;
// Dropped points are let go of once there are this many (and as many as are kept).
constexpr size_t DropInBulk = 4096;
constexpr size_t None = std::numeric_limits<size_t>::max();
} // namespace

void SeriesSummary::assign(std::shared_ptr<const LogValues> xs, std::shared_ptr<const LogValues> ys,
                           size_t from, bool timesInOrder) {
    xs_ = std::move(xs);
    ys_ = std::move(ys);
    ownXs_.reset();
    ownYs_.reset();
    if (ys_->size() < xs_->size()) own(); // times without values: missing values
    first_ = std::min(from, xs_->size());
    if (!timesInOrder && !std::is_sorted(xs_->begin() + std::ptrdiff_t(first_), xs_->end())) {
        // Times that go backwards (a clock put back, a damaged log) are drawn in time order.
        std::vector<size_t> order(size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = first_ + i;
        std::stable_sort(order.begin(), order.end(),
                         [&](size_t a, size_t b) { return (*xs_)[a] < (*xs_)[b]; });
        auto sx = std::make_shared<LogValues>(order.size());
        auto sy = std::make_shared<LogValues>(order.size());
        for (size_t i = 0; i < order.size(); ++i) {
            (*sx)[i] = (*xs_)[order[i]];
            (*sy)[i] = (*ys_)[order[i]];
        }
        xs_ = ownXs_ = sx;
        ys_ = ownYs_ = sy;
        first_ = 0;
    }
    rebuild();
}

void SeriesSummary::own() {
    if (!ownXs_) xs_ = ownXs_ = std::make_shared<LogValues>(*xs_);
    if (!ownYs_) {
        // One value for each time: values past the times are dropped, missing ones added.
        const auto n = std::ptrdiff_t(std::min(ys_->size(), xs_->size()));
        ys_ = ownYs_ = std::make_shared<LogValues>(ys_->begin(), ys_->begin() + n);
        ownYs_->resize(xs_->size(), NaN);
    }
}

void SeriesSummary::noteMissing(size_t i) {
    if (!gaps_.empty() && gaps_.back().end == i)
        ++gaps_.back().end;
    else
        gaps_.push_back({i, i + 1});
}

void SeriesSummary::rebuild() {
    if (first_ > 0 && ownXs_ && ownYs_) {
        const auto drop = static_cast<std::ptrdiff_t>(first_);
        ownXs_->erase(ownXs_->begin(), ownXs_->begin() + drop);
        ownYs_->erase(ownYs_->begin(), ownYs_->begin() + drop);
        first_ = 0;
    }
    gaps_.clear();
    levels_.assign(1, {});
    std::vector<Node>& base = levels_[0];
    const size_t count = xs_->size(); // the values may run on past the times
    base.reserve(count / Branch + 1);
    const double* y = ys_->data();
    for (size_t at = 0; at < count; at += Branch) {
        // The block's lowest and highest first, then where they are: quicker than keeping
        // both as each value comes.
        const size_t end = std::min(at + Branch, count);
        Node n = Extremes().n;
        bool nan = false;
        for (size_t i = at; i < end; ++i) {
            const double v = y[i];
            nan |= v != v; // a NaN passes both comparisons by
            n.lo = v < n.lo ? v : n.lo;
            n.hi = v > n.hi ? v : n.hi;
        }
        // The no-value marker, far below any reading, would be the lowest: a block with a
        // missing value is done again without them.
        if (nan || n.lo == NoValue) {
            n = Extremes().n;
            for (size_t i = at; i < end; ++i) {
                if (missing(y[i])) {
                    noteMissing(i);
                } else {
                    n.lo = std::min(n.lo, y[i]);
                    n.hi = std::max(n.hi, y[i]);
                }
            }
        }
        if (n.lo <= n.hi) {
            const double* block = y + at;
            n.loAt = std::uint32_t(at + size_t(std::find(block, block + (end - at), n.lo) - block));
            n.hiAt = std::uint32_t(at + size_t(std::find(block, block + (end - at), n.hi) - block));
        }
        base.push_back(n);
    }
    while (levels_.back().size() > Branch)
        addLevel();
}

void SeriesSummary::addLevel() {
    const std::vector<Node>& below = levels_.back();
    std::vector<Node> level;
    level.reserve(below.size() / Branch + 1);
    for (size_t at = 0; at < below.size(); at += Branch) {
        Extremes e;
        const size_t end = std::min(at + Branch, below.size());
        for (size_t j = at; j < end; ++j)
            e.take(below[j]);
        level.push_back(e.n);
    }
    levels_.push_back(std::move(level));
}

void SeriesSummary::append(double x, double y) {
    own();
    LogValues& xs = *ownXs_;
    LogValues& ys = *ownYs_;
    if (missing(y)) y = NaN;
    if (!empty() && x < xs.back()) {
        // Earlier than the last (the clock was put back): into its place, the rest redone.
        const auto at = std::upper_bound(xs.begin() + std::ptrdiff_t(first_), xs.end(), x);
        const auto offset = at - xs.begin();
        xs.insert(at, x);
        ys.insert(ys.begin() + offset, y);
        rebuild();
        return;
    }
    if (levels_.empty()) levels_.assign(1, {});
    xs.push_back(x);
    ys.push_back(y);
    const size_t i = ys.size() - 1;
    if (std::isnan(y)) noteMissing(i);
    size_t j = i;
    for (std::vector<Node>& level : levels_) {
        j /= Branch;
        if (j == level.size()) level.push_back(Extremes().n);
        Extremes e;
        e.n = level[j];
        e.take(y, i);
        level[j] = e.n;
    }
    if (levels_.back().size() > Branch) addLevel();
}

void SeriesSummary::keepLatest(size_t n) {
    if (size() <= n) return;
    first_ = xs_->size() - n;
    if (first_ >= DropInBulk && first_ >= n) {
        own();
        rebuild();
    }
}

void SeriesSummary::range(double& lo, double& hi) const {
    const Extremes e = extremes(first_, xs_->size());
    lo = e.n.lo;
    hi = e.n.hi;
}

size_t SeriesSummary::firstFrom(size_t from, double x) const {
    // Galloping: the next column's start is near the last one's.
    const LogValues& xs = *xs_;
    size_t lo = from, step = 1;
    while (lo + step < xs.size() && xs[lo + step] < x) {
        lo += step;
        step *= 2;
    }
    const size_t hi = std::min(lo + step + 1, xs.size());
    return size_t(
        std::lower_bound(xs.begin() + std::ptrdiff_t(lo), xs.begin() + std::ptrdiff_t(hi), x) -
        xs.begin());
}

template <typename OnPoint, typename OnNode>
void SeriesSummary::cover(size_t i0, size_t i1, OnPoint&& point, OnNode&& node) const {
    // Level -1 is the points themselves. At each level the odd ends are taken one by one
    // and the whole blocks between them go up a level, where each is one node.
    size_t l = i0, r = i1;
    int level = -1;
    auto take = [&](size_t a, size_t b) {
        for (; a < b; ++a) {
            if (level < 0)
                point(a);
            else
                node(level, a);
        }
    };
    while (l < r) {
        const size_t la = (l + Branch - 1) / Branch * Branch;
        const size_t rb = r / Branch * Branch;
        if (level + 1 >= int(levels_.size()) || la >= rb) {
            take(l, r);
            return;
        }
        take(l, la);
        take(rb, r);
        l = la / Branch;
        r = rb / Branch;
        ++level;
    }
}

SeriesSummary::Extremes SeriesSummary::extremes(size_t i0, size_t i1) const {
    Extremes e;
    cover(
        i0, i1, [&](size_t i) { e.take(value(i), i); },
        [&](int level, size_t j) { e.take(levels_[size_t(level)][j]); });
    return e;
}

size_t SeriesSummary::within(size_t i0, size_t i1, double limit, double slack, bool below) const {
    Extremes best;
    auto point = [&](size_t i) {
        const double v = (*ys_)[i];
        if (missing(v)) return;
        if (below ? v <= limit && v > best.n.hi : v >= limit && v < best.n.lo) best.take(v, i);
    };
    // Nodes that reach past the limit and hold values before it too are looked into.
    std::vector<std::pair<int, size_t>> open;
    auto node = [&](int level, size_t j) {
        const Node& n = levels_[size_t(level)][j];
        if (below ? n.hi <= limit : n.lo >= limit) {
            if (below && n.hi > best.n.hi) best.take(n.hi, n.hiAt);
            if (!below && n.lo < best.n.lo) best.take(n.lo, n.loAt);
        } else if (below ? n.lo <= limit : n.hi >= limit) {
            open.emplace_back(level, j);
        }
    };
    auto closeEnough = [&] {
        return below ? best.n.hi >= limit - slack : best.n.lo <= limit + slack;
    };
    cover(i0, i1, point, node);
    while (!open.empty() && !closeEnough()) {
        const auto [level, j] = open.back();
        open.pop_back();
        if (level == 0) {
            for (size_t i = j * Branch; i < std::min((j + 1) * Branch, xs_->size()); ++i)
                point(i);
        } else {
            const size_t under = levels_[size_t(level) - 1].size();
            for (size_t c = j * Branch; c < std::min((j + 1) * Branch, under); ++c)
                node(level - 1, c);
        }
    }
    if (below) return best.n.hi > -Inf ? best.n.hiAt : None;
    return best.n.lo < Inf ? best.n.loAt : None;
}

template <typename OnColumn>
size_t SeriesSummary::columns(const Columns& c, OnColumn&& column) const {
    size_t from = firstFrom(first_, c.origin);
    for (int k = 0; k < c.count; ++k) {
        const size_t to = firstFrom(from, c.origin + (k + 1) * c.width);
        if (to > from) column(k, from, to);
        from = to;
    }
    return from;
}

void SeriesSummary::lineColumn(size_t i0, size_t i1, int column, size_t& g,
                               std::vector<Point>& out) const {
    if (i1 - i0 <= FewPerColumn) {
        for (size_t i = i0; i < i1; ++i)
            put(i, column, out);
        return;
    }
    // The gaps in the column: gaps_[g, h), found from where the last column's were.
    while (g < gaps_.size() && gaps_[g].end <= i0)
        ++g;
    size_t h = g;
    while (h < gaps_.size() && gaps_[h].begin < i1)
        ++h;
    if (g == h) {
        // No gap, the usual case: the first, lowest, highest and last point, in time order.
        const Extremes e = extremes(i0, i1);
        size_t picks[] = {i0, e.n.loAt, e.n.hiAt, i1 - 1};
        std::sort(std::begin(picks), std::end(picks));
        for (size_t p = 0; p < 4; ++p) {
            if (p == 0 || picks[p] != picks[p - 1]) put(picks[p], column, out);
        }
        return;
    }
    // The column's first and last values, past the gaps at its ends.
    const size_t first = gaps_[g].begin <= i0 ? gaps_[g].end : i0;
    if (first >= i1) {
        putBreak(i0, column, out); // nothing but a gap
        return;
    }
    const size_t last = gaps_[h - 1].end >= i1 ? gaps_[h - 1].begin - 1 : i1 - 1;
    const Extremes e = extremes(first, last + 1);
    picks_.assign({first, last, e.n.loAt, e.n.hiAt});
    // Each of these keeps the ends of its stretch between gaps, so that it is drawn with
    // the line it has among all points (a lowest or highest point is never left alone).
    for (const size_t i : {first, last, size_t(e.n.loAt), size_t(e.n.hiAt)}) {
        for (size_t k = g; k < h; ++k) {
            if (gaps_[k].end <= i && gaps_[k].end > first) picks_.push_back(gaps_[k].end);
            if (gaps_[k].begin > i && gaps_[k].begin <= last) picks_.push_back(gaps_[k].begin - 1);
        }
    }
    std::sort(picks_.begin(), picks_.end());
    picks_.erase(std::unique(picks_.begin(), picks_.end()), picks_.end());
    if (first > i0) putBreak(i0, column, out);
    put(picks_[0], column, out);
    size_t k = g;
    for (size_t p = 1; p < picks_.size(); ++p) {
        while (k < h && gaps_[k].begin <= picks_[p - 1])
            ++k;
        if (k < h && gaps_[k].begin < picks_[p]) putBreak(gaps_[k].begin, column, out);
        put(picks_[p], column, out);
    }
    if (last < i1 - 1) putBreak(i1 - 1, column, out);
}

void SeriesSummary::linePoints(const Columns& c, std::vector<Point>& out) const {
    if (c.count <= 0 || !(c.width > 0) || empty()) return;
    const size_t a = firstFrom(first_, c.origin);
    if (a > first_) put(a - 1, -1, out);
    size_t g = size_t(std::upper_bound(gaps_.begin(), gaps_.end(), a,
                                       [](size_t v, const Gap& gap) { return v < gap.end; }) -
                      gaps_.begin());
    const size_t b =
        columns(c, [&](int k, size_t i0, size_t i1) { lineColumn(i0, i1, k, g, out); });
    if (b < xs_->size()) put(b, c.count, out);
}

void SeriesSummary::dotPoints(const Columns& c, double low, double high, double slack,
                              std::vector<Point>& out) const {
    if (c.count <= 0 || !(c.width > 0) || empty()) return;
    auto putSeen = [&](size_t i, int k) {
        const double v = (*ys_)[i];
        if (!missing(v) && v >= low && v <= high) put(i, k, out);
    };
    columns(c, [&](int k, size_t i0, size_t i1) {
        if (i1 - i0 <= FewPerColumn / 2) {
            for (size_t i = i0; i < i1; ++i)
                putSeen(i, k);
            return;
        }
        const Extremes e = extremes(i0, i1);
        if (e.n.lo > e.n.hi) return; // only missing values
        // Beyond the span a dot is not seen: the nearest value inside it is.
        size_t lo = e.n.lo < low ? within(i0, i1, low, slack, false) : e.n.loAt;
        size_t hi = e.n.hi > high ? within(i0, i1, high, slack, true) : e.n.hiAt;
        if (lo > hi) std::swap(lo, hi); // time order; none last
        if (lo != None) putSeen(lo, k);
        if (hi != None && hi != lo) putSeen(hi, k);
    });
}

void SeriesSummary::allPoints(const Columns& c, bool withNeighbours,
                              std::vector<Point>& out) const {
    if (c.count <= 0 || !(c.width > 0) || empty()) return;
    const size_t a = firstFrom(first_, c.origin);
    if (withNeighbours && a > first_) put(a - 1, -1, out);
    const size_t b = columns(c, [&](int k, size_t i0, size_t i1) {
        for (size_t i = i0; i < i1; ++i)
            put(i, k, out);
    });
    if (withNeighbours && b < xs_->size()) put(b, c.count, out);
}
