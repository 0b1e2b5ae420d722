#pragma once
// A meter's main series, drawn from its min/max summary: each frame takes from the summary
// the few points per pixel column that decide what the column shows (all of them once the
// view is narrow enough) and draws them at the middle of their column, so a year of
// readings draws about as quickly as an hour and no peak or dip is left out. Dots are
// stamped from one pre-drawn dot, each spot once; a dense line is filled as a bar a column.
// Printing draws both as vector shapes.

#include "views/SeriesSummary.h"

#include <qcustomplot.h>

#include <memory>
#include <vector>

class MeterGraph : public QCPGraph {
    Q_OBJECT
public:
    MeterGraph(QCPAxis* keyAxis, QCPAxis* valueAxis, std::shared_ptr<const SeriesSummary> points);

    // Draws every point in view instead of the summary's few: what the summary stands in
    // for, to compare the two.
    void setEveryPoint(bool every) { everyPoint_ = every; }

    // How near pos is to a real point or to the drawn line, in pixels.
    double selectTest(const QPointF& pos, bool onlySelectable,
                      QVariant* details = nullptr) const override;

protected:
    void draw(QCPPainter* painter) override;
    void drawScatterPlot(QCPPainter* painter, const QVector<QPointF>& scatters,
                         const QCPScatterStyle& style) const override;

private:
    // The view's pixel columns, in device pixels, from `margin` columns left of the plot to
    // as many right of it.
    struct Frame {
        SeriesSummary::Columns columns;
        int firstColumn = 0; // device pixel column of columns' column 0
        double ratio = 1;    // device pixels per pixel
    };
    Frame frame(double ratio, int margin) const;
    // Pixel positions of the points, each at the middle of its column.
    QVector<QPointF> pixels(const Frame& f, const std::vector<SeriesSummary::Point>& points) const;
    QVector<QPointF> linePixels(const Frame& f) const;
    void drawDenseLine(QCPPainter* painter, const QVector<QPointF>& line, double ratio) const;
    double stampHalf(const QCPScatterStyle& style) const;
    const QPixmap& stampFor(const QCPScatterStyle& style, qreal ratio) const;

    std::shared_ptr<const SeriesSummary> points_;
    bool everyPoint_ = false;
    mutable std::vector<SeriesSummary::Point> chosen_; // a frame's points, kept for its memory
    mutable QPixmap stamp_;
    mutable QString stampKey_;
};
