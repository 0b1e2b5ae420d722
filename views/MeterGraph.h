#pragma once
// A meter's main series. Drawn as dots, a year of one-minute readings puts tens of
// thousands of dots on screen that overlap almost entirely; this series stamps one
// pre-drawn dot per cell of a third of the dot's size instead of drawing every shape, which
// looks the same and keeps redrawing quick. Printing still draws every shape as a vector.

#include <qcustomplot.h>

class MeterGraph : public QCPGraph {
    Q_OBJECT
public:
    MeterGraph(QCPAxis* keyAxis, QCPAxis* valueAxis) : QCPGraph(keyAxis, valueAxis) {}

protected:
    void drawScatterPlot(QCPPainter* painter, const QVector<QPointF>& scatters,
                         const QCPScatterStyle& style) const override;

private:
    const QPixmap& stampFor(const QCPScatterStyle& style, qreal ratio) const;

    mutable QPixmap stamp_;
    mutable QString stampKey_;
};
