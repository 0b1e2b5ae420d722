#include "views/MeterGraph.h"

#include <cmath>
#include <vector>

namespace {
// Below this many dots every shape is drawn as it is.
constexpr int kStampFrom = 2000;
} // namespace

const QPixmap& MeterGraph::stampFor(const QCPScatterStyle& style, qreal ratio) const {
    const QString key = QStringLiteral("%1/%2/%3/%4/%5")
                            .arg(int(style.shape()))
                            .arg(style.size())
                            .arg(style.pen().color().name(QColor::HexArgb))
                            .arg(style.brush().color().name(QColor::HexArgb))
                            .arg(ratio);
    if (key == stampKey_) return stamp_;
    const int side = int(std::ceil(style.size() + style.pen().widthF())) + 2;
    QPixmap pm(QSize(side, side) * ratio);
    pm.setDevicePixelRatio(ratio);
    pm.fill(Qt::transparent);
    QCPPainter p(&pm);
    p.setAntialiasing(true);
    style.applyTo(&p, pen());
    style.drawShape(&p, side / 2.0, side / 2.0);
    p.end();
    stamp_ = pm;
    stampKey_ = key;
    return stamp_;
}

void MeterGraph::drawScatterPlot(QCPPainter* painter, const QVector<QPointF>& scatters,
                                 const QCPScatterStyle& style) const {
    if (painter->modes().testFlag(QCPPainter::pmVectorized) || scatters.size() < kStampFrom ||
        style.shape() == QCPScatterStyle::ssNone) {
        QCPGraph::drawScatterPlot(painter, scatters, style);
        return;
    }
    const QPixmap& stamp = stampFor(style, painter->device()->devicePixelRatioF());
    const QSizeF half = QSizeF(stamp.size()) / stamp.devicePixelRatio() / 2;
    const QRect area = mKeyAxis->axisRect()->rect().adjusted(-8, -8, 8, 8);
    const double cell = std::max(1.0, style.size() / 3.0);
    const int rows = int(area.height() / cell) + 2;
    // The dots come in time order, so one column of cells is open at a time.
    std::vector<unsigned char> taken(size_t(rows), 0);
    std::vector<int> marked;
    long column = std::lround(-1e9);
    for (const QPointF& s : scatters) {
        if (std::isnan(s.y()) || !area.contains(s.toPoint())) continue;
        const long cx = std::lround(std::floor(s.x() / cell));
        if (cx != column) {
            for (int r : marked)
                taken[size_t(r)] = 0;
            marked.clear();
            column = cx;
        }
        const int cy = int((s.y() - area.top()) / cell);
        if (taken[size_t(cy)]) continue;
        taken[size_t(cy)] = 1;
        marked.push_back(cy);
        painter->drawPixmap(QPointF(s.x() - half.width(), s.y() - half.height()), stamp);
    }
}
