#include "views/MeterGraph.h"

#include <algorithm>
#include <cmath>
#include <limits>

MeterGraph::MeterGraph(QCPAxis* keyAxis, QCPAxis* valueAxis,
                       std::shared_ptr<const SeriesSummary> points)
    : QCPGraph(keyAxis, valueAxis), points_(std::move(points)) {}

double MeterGraph::stampHalf(const QCPScatterStyle& style) const {
    return (std::ceil(style.size() + style.pen().widthF()) + 2) / 2;
}

const QPixmap& MeterGraph::stampFor(const QCPScatterStyle& style, qreal ratio) const {
    const QString key = QStringLiteral("%1/%2/%3/%4/%5")
                            .arg(int(style.shape()))
                            .arg(style.size())
                            .arg(style.pen().color().name(QColor::HexArgb))
                            .arg(style.brush().color().name(QColor::HexArgb))
                            .arg(ratio);
    if (key == stampKey_) return stamp_;
    const double side = 2 * stampHalf(style);
    QPixmap pm(QSize{int(side), int(side)} * ratio);
    pm.setDevicePixelRatio(ratio);
    pm.fill(Qt::transparent);
    QCPPainter p(&pm);
    p.setAntialiasing(true);
    style.applyTo(&p, pen());
    style.drawShape(&p, side / 2, side / 2);
    p.end();
    stamp_ = pm;
    stampKey_ = key;
    return stamp_;
}

MeterGraph::Frame MeterGraph::frame(double ratio, int margin) const {
    const QRect area = mKeyAxis->axisRect()->rect();
    const QCPRange range = mKeyAxis->range();
    const double perPixel = range.size() / std::max(area.width(), 1);
    Frame f;
    f.ratio = ratio;
    f.firstColumn = int(std::floor(area.left() * ratio)) - margin;
    f.columns.count = int(std::ceil(area.width() * ratio)) + 2 * margin;
    f.columns.width = perPixel / ratio;
    f.columns.origin = range.lower + (f.firstColumn / ratio - area.left()) * perPixel;
    return f;
}

QVector<QPointF> MeterGraph::pixels(const Frame& f,
                                    const std::vector<SeriesSummary::Point>& points) const {
    QVector<QPointF> out;
    out.reserve(qsizetype(points.size()));
    for (const SeriesSummary::Point& p : points) {
        // All points of a column at its middle: drawn there, the lines within a column are
        // upright and the column shows exactly the span of its values.
        const double x = p.column >= 0 && p.column < f.columns.count
                             ? (f.firstColumn + p.column + 0.5) / f.ratio
                             : mKeyAxis->coordToPixel(p.x);
        const double y = std::isnan(p.y) ? std::numeric_limits<double>::quiet_NaN()
                                         : mValueAxis->coordToPixel(p.y);
        out.append(QPointF(x, y));
    }
    return out;
}

void MeterGraph::drawDenseLine(QCPPainter* painter, const QVector<QPointF>& line,
                               double ratio) const {
    // The points of a column lie on one upright line at its middle, and the line steps one
    // column on from each column's last point to the next one's first: with a pen as wide as
    // a few pixels, all of that is one bar a column, which fills many times quicker than
    // stroking every segment. A bar reaches half way up each step to a next column, as the
    // step's line does. Steps over more columns are stroked as before, as is a point that
    // only they reach.
    const double width = std::max(mPen.widthF(), 1 / ratio);
    const double nextColumn = 1.5 / ratio;
    struct Bar {
        double x, lo, hi;
        bool needed; // more than a point, or a step to a next column
    };
    std::vector<Bar> bars;
    QVector<QPointF> stroked; // the longer steps, a NaN between lines
    const QPointF gap(qQNaN(), qQNaN());
    bool joined = false; // the last column goes on into this one
    QPointF last;
    for (qsizetype i = 0; i < line.size();) {
        if (std::isnan(line[i].y())) {
            joined = false;
            ++i;
            continue;
        }
        const double x = line[i].x();
        Bar b{x, line[i].y(), line[i].y(), false};
        qsizetype end = i + 1;
        for (; end < line.size() && line[end].x() == x && !std::isnan(line[end].y()); ++end) {
            b.lo = std::min(b.lo, line[end].y());
            b.hi = std::max(b.hi, line[end].y());
        }
        b.needed = b.hi > b.lo;
        if (joined && x - last.x() <= nextColumn) {
            const double middle = (last.y() + line[i].y()) / 2;
            Bar& before = bars.back();
            before.lo = std::min(before.lo, middle);
            before.hi = std::max(before.hi, middle);
            before.needed = b.needed = true;
            b.lo = std::min(b.lo, middle);
            b.hi = std::max(b.hi, middle);
        } else if (joined) {
            if (stroked.isEmpty() || stroked.back() != last) stroked << gap << last;
            stroked << line[i];
        }
        bars.push_back(b);
        last = line[end - 1];
        joined = true;
        i = end;
    }
    // Bars on whole pixels need no smoothing, and unsmoothed ones take the painter's
    // quickest way.
    painter->setAntialiasing(false);
    const QColor colour = mPen.color();
    for (const Bar& b : bars) {
        if (b.needed)
            painter->fillRect(QRectF(b.x - width / 2, b.lo - width / 2, width, b.hi - b.lo + width),
                              colour);
    }
    drawLinePlot(painter, stroked);
}

QVector<QPointF> MeterGraph::linePixels(const Frame& f) const {
    chosen_.clear();
    if (everyPoint_)
        points_->allPoints(f.columns, true, chosen_);
    else
        points_->linePoints(f.columns, chosen_);
    return pixels(f, chosen_);
}

void MeterGraph::draw(QCPPainter* painter) {
    if (!mKeyAxis || !mValueAxis || !points_ || points_->empty()) return;
    const QRect area = mKeyAxis->axisRect()->rect();
    if (mKeyAxis->range().size() <= 0 || area.width() <= 0 || area.height() <= 0) return;
    const bool line = mLineStyle != lsNone;
    const bool dots = !mScatterStyle.isNone();
    if (!line && !dots) return;
    const double ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    // Points just outside the plot still reach into it with their dot or line width.
    const double reach = std::max(dots ? stampHalf(mScatterStyle) : 0, mPen.widthF() / 2);
    const Frame f = frame(ratio, int(std::ceil(reach * ratio)) + 1);
    if (line) {
        painter->setPen(mPen);
        painter->setBrush(Qt::NoBrush);
        const QVector<QPointF> points = linePixels(f);
        // Printed lines stay lines; dashes would not survive bars.
        if (painter->modes().testFlag(QCPPainter::pmVectorized) || mPen.style() != Qt::SolidLine)
            drawLinePlot(painter, points);
        else
            drawDenseLine(painter, points, ratio);
    }
    if (dots) {
        chosen_.clear();
        if (everyPoint_) {
            points_->allPoints(f.columns, false, chosen_);
        } else {
            // A dot is seen while any of it is inside the plot.
            const double half = stampHalf(mScatterStyle);
            double low = mValueAxis->pixelToCoord(area.top() + area.height() + half);
            double high = mValueAxis->pixelToCoord(area.top() - half);
            if (low > high) std::swap(low, high);
            const double devicePixel = mValueAxis->range().size() / area.height() / ratio;
            points_->dotPoints(f.columns, low, high, devicePixel, chosen_);
        }
        drawScatterPlot(painter, pixels(f, chosen_), mScatterStyle);
    }
}

void MeterGraph::drawScatterPlot(QCPPainter* painter, const QVector<QPointF>& scatters,
                                 const QCPScatterStyle& style) const {
    QVector<QPointF> shown;
    shown.reserve(scatters.size());
    for (const QPointF& s : scatters) {
        if (!std::isnan(s.y())) shown.append(s);
    }
    if (painter->modes().testFlag(QCPPainter::pmVectorized) ||
        style.shape() == QCPScatterStyle::ssNone) {
        QCPGraph::drawScatterPlot(painter, shown, style);
        return;
    }
    const qreal ratio = painter->device()->devicePixelRatioF();
    const QPixmap& stamp = stampFor(style, ratio);
    const double half = stampHalf(style);
    const QRectF area = QRectF(mKeyAxis->axisRect()->rect()).adjusted(-half, -half, half, half);
    // Each spot is stamped once: the same dot again would only darken its soft edge. The
    // dots come column by column, so the rows taken are those of one column at a time.
    const int top = int(std::floor(area.top() * ratio)) - 1;
    std::vector<unsigned char> taken(size_t(std::ceil(area.height() * ratio)) + 3, 0);
    std::vector<int> marked;
    int column = std::numeric_limits<int>::min();
    for (const QPointF& s : shown) {
        if (!area.contains(s)) continue;
        const int dx = qRound((s.x() - half) * ratio);
        const int dy = qRound((s.y() - half) * ratio);
        if (dx != column) {
            for (int r : marked)
                taken[size_t(r)] = 0;
            marked.clear();
            column = dx;
        }
        const int row = std::clamp(dy - top, 0, int(taken.size()) - 1);
        if (taken[size_t(row)]) continue;
        taken[size_t(row)] = 1;
        marked.push_back(row);
        painter->drawPixmap(QPointF(dx / ratio, dy / ratio), stamp);
    }
}

double MeterGraph::selectTest(const QPointF& pos, bool onlySelectable, QVariant* details) const {
    Q_UNUSED(details)
    if ((onlySelectable && mSelectable == QCP::stNone) || !points_ || points_->empty()) return -1;
    if (!mKeyAxis || !mValueAxis || !mKeyAxis->axisRect()->rect().contains(pos.toPoint()))
        return -1;
    if (mLineStyle == lsNone && mScatterStyle.isNone()) return -1;
    double best = std::numeric_limits<double>::max();
    // The real points near pos, whichever of them a frame draws.
    const double tolerance = mParentPlot->selectionTolerance();
    const double from = mKeyAxis->pixelToCoord(pos.x() - tolerance);
    const double to = mKeyAxis->pixelToCoord(pos.x() + tolerance);
    chosen_.clear();
    points_->allPoints({std::min(from, to), std::abs(to - from), 1}, false, chosen_);
    for (const SeriesSummary::Point& p : chosen_) {
        if (!std::isnan(p.y))
            best = std::min(best, QCPVector2D(coordsToPixels(p.x, p.y) - pos).lengthSquared());
    }
    // The line as it is drawn.
    if (mLineStyle != lsNone) {
        const double ratio = mParentPlot->bufferDevicePixelRatio();
        const QVector<QPointF> line = linePixels(frame(ratio, 1));
        const QCPVector2D p(pos);
        for (qsizetype i = 0; i + 1 < line.size(); ++i) {
            if (std::isnan(line[i].y()) || std::isnan(line[i + 1].y())) continue;
            best = std::min(best, p.distanceSquaredToLine(line[i], line[i + 1]));
        }
    }
    return std::sqrt(best);
}
