/*
 * Draws every meter of the model as one position on a scatter chart. The latest value is a green
 * disc, the highest and lowest since set-up are yellow and cyan discs, limits are red triangles,
 * and a grey ring marks the last value when a reading fails. SetUpGraph must run first: it
 * rebuilds BarGraphData and gives the value, maximum, minimum and no-data series one point per
 * position, which SetBar then changes in place by position index. The value axis follows the two
 * inputs through applyValueAxis, and the dot sizes follow the chart width and the positions in
 * view through Chart1Resize.
 */
#include "views/AllMeters.h"

#include "base/WinPos.h"
#include "views/HandlerGuard.h"

#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QToolTip>
#include <QVBoxLayout>

#include <qcustomplot.h>

#include <stdexcept>

namespace {
const QColor kGreen(0, 128, 0);
const QColor kRed(255, 0, 0);
const QColor kYellow(255, 255, 0);
const QColor kCyan(0, 255, 255);
const QColor kGrey(110, 110, 110);
const QString kChartHint = QStringLiteral("Value (green), Max (Yellow), Min (Blue), Limits (Red)");

// The key to the colours, shown while the mouse is over "Mouse-over for key".
QPixmap keyPicture() {
    // Each row pairs a series colour with its meaning; the drawing below picks a symbol by colour
    // to match that series' scatter shape.
    const QList<QPair<QColor, QString>> rows{{kGreen, QStringLiteral("Latest value")},
                                             {kYellow, QStringLiteral("Highest since online")},
                                             {kCyan, QStringLiteral("Lowest since online")},
                                             {kRed, QStringLiteral("Upper / lower limit")},
                                             {kGrey, QStringLiteral("No data - last value")}};
    // 20 pixels per row plus a margin, so the five rows give a picture 200 wide and 112 high.
    QPixmap pm(200, 20 * int(rows.size()) + 12);
    pm.fill(QColor(255, 255, 225));
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::black);
    // Shrunk by one pixel so the right and bottom border lines fall inside the pixmap.
    p.drawRect(pm.rect().adjusted(0, 0, -1, -1));
    for (int i = 0; i < rows.size(); ++i) {
        const int y = 8 + 20 * i;
        const QColor c = rows[i].first;
        p.setBrush(c);
        // Yellow and cyan get a dark grey outline so they stand out on the pale background; the
        // others are outlined in their own colour.
        p.setPen(c == kYellow || c == kCyan ? Qt::darkGray : c);
        // Limits are drawn as a downward triangle over an upward one, the shapes HiSeries and
        // LoSeries use.
        if (c == kRed) {
            p.drawPolygon(QPolygon({QPoint(8, y + 2), QPoint(20, y + 2), QPoint(14, y + 8)}));
            p.drawPolygon(QPolygon({QPoint(8, y + 16), QPoint(20, y + 16), QPoint(14, y + 10)}));
        } else if (c == kGrey) {
            // A hollow ring, matching the transparent fill of NoDataSeries.
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(c, 2));
            p.drawEllipse(QPoint(14, y + 9), 5, 5);
        } else {
            p.drawEllipse(QPoint(14, y + 9), 5, 5);
        }
        p.setPen(Qt::black);
        p.drawText(QRect(30, y, 170, 18), Qt::AlignVCenter, rows[i].second);
    }
    return pm;
}
} // namespace

TAllMeters::TAllMeters(AppContext& ctx, TWinPos& winPos) : ctx_(ctx), m_(ctx.m), winPos_(winPos) {
    setWindowTitle(QStringLiteral("Value, Min, Max, & Limits"));
    buildControls();
    resize(400, 420);
    // The position is restored only when a user directory is set; closeEvent writes it under the
    // same "BarGraph" name with "W".
    if (!m_.UsersDirectory.isEmpty()) {
        QString rw = QStringLiteral("R");
        winPos_.DoForm(rw, this, m_.UsersDirectory, QStringLiteral("BarGraph"));
    }
}

void TAllMeters::buildControls() {
    Panel1 = new QFrame(this);
    Label1 = new QLabel(QStringLiteral("Y Axis Maximum (0 to autoscale)"), Panel1);
    YMaxInput = new QLineEdit(QStringLiteral("0"), Panel1);
    const QString minHint = QStringLiteral("Minimum can be set if not autoscale");
    Label2 = new QLabel(QStringLiteral("Y Axis Minimum"), Panel1);
    Label2->setToolTip(minHint);
    YMinInput = new QLineEdit(QStringLiteral("0"), Panel1);
    YMinInput->setToolTip(minHint);
    // Disabled while the maximum reads "0", which means autoscale; YMaxInputChange enables it
    // again.
    YMinInput->setEnabled(false);
    for (QLineEdit* e : {YMaxInput, YMinInput})
        e->setMaximumWidth(70);
    YMaxBtn = new QPushButton(QStringLiteral("Set Y axis"), Panel1);
    Label3 = new QLabel(QStringLiteral("Mouse-over for key"), Panel1);
    Label3->setStyleSheet(QStringLiteral("text-decoration: underline;"));
    // eventFilter shows and hides Key as the mouse enters and leaves this label.
    Label3->installEventFilter(this);
    MPPPEdt = new QLineEdit(QStringLiteral("60"), Panel1);
    MPPPBtn = new QPushButton(QStringLiteral("Set MPPP"), Panel1);
    // The positions-per-page controls stay hidden and are never added to the layout.
    MPPPEdt->hide();
    MPPPBtn->hide();

    auto* grid = new QGridLayout(Panel1);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(YMaxInput, 0, 1);
    grid->addWidget(YMaxBtn, 0, 2);
    grid->addWidget(Label2, 1, 0);
    grid->addWidget(YMinInput, 1, 1);
    grid->addWidget(Label3, 1, 2);
    grid->setColumnStretch(3, 1);

    Chart1 = new QCustomPlot(this);
    Chart1->setToolTip(kChartHint);
    // Room for the rotated labels under a few meter positions and their values.
    Chart1->setMinimumSize(300, 240);
    // Resize events go to eventFilter, which recomputes the dot sizes.
    Chart1->installEventFilter(this);
    // Over a meter's position the hint gives way to that meter's values.
    connect(Chart1, &QCustomPlot::mouseMove, this, [this](QMouseEvent* event) {
        // The mouse x is converted to axis units and rounded to the nearest position, so a
        // coordinate of 3.4 gives position 3.
        const int p = qRound(Chart1->xAxis->pixelToCoord(event->position().x()));
        const QString text = p >= 0 && p < Data.MIBGC ? Data.tip(p, m_.FS) : kChartHint;
        Chart1->setToolTip(text);
        // A tool tip that is already open is replaced at once, so its text follows the mouse from
        // one position to the next.
        if (QToolTip::isVisible())
            QToolTip::showText(event->globalPosition().toPoint(), text, Chart1);
    });
    Chart1->legend->setVisible(false);
    // Dragging moves only the positions axis, which scrolls when there are more positions than
    // MPPP shows at once.
    Chart1->setInteraction(QCP::iRangeDrag, true);
    Chart1->axisRect()->setRangeDrag(Qt::Horizontal);
    QCPAxis* x = Chart1->xAxis;
    // A text ticker, so SetUpGraph can put one meter label at each position; the cast in
    // SetUpGraph relies on this type.
    x->setTicker(QSharedPointer<QCPAxisTickerText>::create());
    x->setTickLabelRotation(90);
    x->setSubTicks(false);
    x->grid()->setVisible(false);

    // Series are added in this order, so later ones are drawn over earlier ones and the maximum,
    // minimum and no-data markers sit above the green value dot.
    DummySeries = addSeries(QCPScatterStyle::ssDisc, Qt::white, Qt::white);
    MySeries = addSeries(QCPScatterStyle::ssDisc, kGreen, kGreen);
    HiSeries = addSeries(QCPScatterStyle::ssTriangleInverted, kRed, kRed);
    LoSeries = addSeries(QCPScatterStyle::ssTriangle, kRed, kRed);
    OOSSeries = addSeries(QCPScatterStyle::ssCircle, Qt::white, Qt::transparent);
    MaxSeries = addSeries(QCPScatterStyle::ssDisc, kYellow, kYellow);
    MinSeries = addSeries(QCPScatterStyle::ssDisc, kCyan, kCyan);
    NoDataSeries = addSeries(QCPScatterStyle::ssCircle, kGrey, Qt::transparent);

    // A child of the chart, placed at its top left; eventFilter is what shows it.
    Key = new QLabel(Chart1);
    Key->setPixmap(keyPicture());
    Key->adjustSize();
    Key->move(50, 10);
    Key->hide();

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(Panel1);
    column->addWidget(Chart1, 1);

    connect(YMaxInput, &QLineEdit::textChanged, this, &TAllMeters::YMaxInputChange);
    connect(YMaxBtn, &QPushButton::clicked, this, &TAllMeters::YMaxBtnClick);
    connect(MPPPBtn, &QPushButton::clicked, this, &TAllMeters::MPPPBtnClick);
}

// Markers only, with no connecting lines; the size of 4 holds until Chart1Resize sets sizes from
// the chart width.
QCPGraph* TAllMeters::addSeries(int shape, const QColor& pen, const QColor& fill) {
    QCPGraph* g = Chart1->addGraph();
    g->setLineStyle(QCPGraph::lsNone);
    g->setScatterStyle(
        QCPScatterStyle(QCPScatterStyle::ScatterShape(shape), QPen(pen), QBrush(fill), 4));
    return g;
}

void TAllMeters::ClearSeries() {
    for (QCPGraph* g :
         {DummySeries, MySeries, HiSeries, LoSeries, OOSSeries, MaxSeries, MinSeries, NoDataSeries})
        g->data()->clear();
}

void TAllMeters::SetUpGraph() {
    guarded(ctx_, QStringLiteral("Error in: SetUpGraph: "), ErrorLevel::Counted, [&] {
        // Data is rebuilt first so that MIBGC and the vectors read below describe the current
        // configuration.
        Data.SetUpGraph(m_);
        ClearSeries();
        QVector<double> keys, zeros, hiKeys, hiValues, loKeys, loValues;
        // Position i has key i, so the value, maximum, minimum and no-data series each hold one
        // point per position in key order, which is how setPointValue finds a point by position.
        for (int i = 0; i < Data.MIBGC; ++i) {
            keys << Data.XValues[size_t(i)];
            zeros << 0;
            // The limit series take only positions that have a limit, so their point indices are
            // not positions and SetBar never changes them.
            if (Data.HiValues[size_t(i)] != NoUpperLimit) {
                hiKeys << i;
                hiValues << Data.HiValues[size_t(i)];
            }
            if (Data.LoValues[size_t(i)] != NoLowerLimit) {
                loKeys << i;
                loValues << Data.LoValues[size_t(i)];
            }
        }
        // Values start at zero, and the no-data points start as NaN so no grey ring shows until a
        // reading fails.
        for (QCPGraph* g : {DummySeries, MySeries, MaxSeries, MinSeries})
            g->setData(keys, zeros, true);
        NoDataSeries->setData(keys, QVector<double>(keys.size(), qQNaN()), true);
        Chart1->yAxis->setLabel(Data.unitsTitle());
        HiSeries->setData(hiKeys, hiValues, true);
        LoSeries->setData(loKeys, loValues, true);
        qSharedPointerCast<QCPAxisTickerText>(Chart1->xAxis->ticker())
            ->setTicks(keys, QVector<QString>(Data.grLabel.begin(), Data.grLabel.end()));

        // For example, 100 meters with MPPP 60 give a width of 970; the height stays as it is.
        resize(barGraphWidth(Data.MPPP, Data.MIBGC), height());
        if (const QScreen* s = screen()) {
            const QRect avail = s->availableGeometry();
            // If the window's left edge, taken at the screen's middle height, lies outside the
            // available area, the window moves to the screen's left edge and keeps its height.
            if (!avail.contains(QPoint(frameGeometry().left(), avail.center().y())))
                move(avail.left(), y());
        }
        // The positions range is set first, because Chart1Resize counts the points inside that
        // range.
        showPositions();
        applyValueAxis();
        Chart1->replot();
    });
}

void TAllMeters::showPositions() {
    Chart1->xAxis->setRange(-1, std::min(Data.MIBGC, Data.MPPP));
    Chart1Resize();
}

void TAllMeters::setPointValue(QCPGraph* g, int p, double value) {
    // The point is reached by index: position p is the pth point because SetUpGraph gave every
    // position a point at key p.
    auto it = g->data()->begin() + p;
    if (it != g->data()->end()) it->value = value;
}

void TAllMeters::SetBar(int p, std::optional<double> flow) {
    guarded(ctx_, QStringLiteral("Error in: SetBar: "), ErrorLevel::Counted, [&] {
        const BarGraphData::Change c = Data.SetBar(p, flow);
        // A position outside the graph with no reading is ignored, while one with a reading throws
        // inside guarded.
        if (c.p < 0 && !flow) return;
        if (c.p < 0) throw std::runtime_error("not in the bar graph: " + std::to_string(p));
        // A failed reading: the latest value is drawn as old, not as a reading.
        setPointValue(MySeries, c.p, c.noData ? qQNaN() : *flow);
        // The grey ring sits at the last good value, which Data.SetBar left in Values; a good
        // reading hides the ring with NaN.
        setPointValue(NoDataSeries, c.p, c.noData ? Data.Values[size_t(c.p)] : qQNaN());
        // The maximum and minimum dots move only when this reading beats the highest or lowest
        // value so far.
        if (c.newMax) setPointValue(MaxSeries, c.p, *flow);
        if (c.newMin) setPointValue(MinSeries, c.p, *flow);
        applyValueAxis();
        // Queued, so many readings in one pass of the event loop give one redraw; a hidden window
        // is not redrawn.
        if (isVisible()) Chart1->replot(QCustomPlot::rpQueuedReplot);
    });
}

void TAllMeters::applyValueAxis() {
    QCPAxis* y = Chart1->yAxis;
    int yMax = 0, yMin = 0;
    bool focusMax = false;
    if (YMaxInput->text() != QStringLiteral("0")) {
        // A half-typed entry leaves the axis as it is until it reads as two whole numbers.
        if (checkYAxisInputs(YMaxInput->text(), YMinInput->text(), yMax, yMin, focusMax).isEmpty())
            y->setRange(yMin, yMax);
        return;
    }
    // Automatic: every series in view, with a little room so no dot sits on the edge.
    y->rescale();
    const QCPRange r = y->range();
    // The padding is five per cent of the span on each side, or 1 when every point has the same
    // value: 0 to 100 becomes -5 to 105, and all zeros becomes -1 to 1.
    const double room = r.size() > 0 ? r.size() / 20 : 1;
    y->setRange(r.lower - room, r.upper + room);
}

void TAllMeters::YMaxInputChange() {
    // Any maximum other than exactly "0" enables the minimum; back at "0", the minimum is reset to
    // "0" and disabled.
    if (YMaxInput->text() != QStringLiteral("0")) {
        YMinInput->setEnabled(true);
        return;
    }
    YMinInput->setText(QStringLiteral("0"));
    YMinInput->setEnabled(false);
}

void TAllMeters::YMaxBtnClick() {
    guarded(ctx_, QStringLiteral("Error in: YMaxBtnClick: "), ErrorLevel::Counted, [&] {
        int yMax = 0, yMin = 0;
        bool focusMax = false;
        const QString message =
            checkYAxisInputs(YMaxInput->text(), YMinInput->text(), yMax, yMin, focusMax);
        if (!message.isEmpty()) {
            // The message is shown, focus goes to the input named by focusMax, and the axis stays
            // as it was.
            ctx_.prompts.showMessage(message);
            (focusMax ? YMaxInput : YMinInput)->setFocus();
            return;
        }
        // applyValueAxis reads both inputs again and sets either the fixed range or the automatic
        // one.
        applyValueAxis();
        Chart1->replot();
    });
}

void TAllMeters::MPPPBtnClick() {
    bool ok = false;
    const int n = MPPPEdt->text().trimmed().toInt(&ok);
    // Text that is not a whole number, or is zero or negative, is ignored and MPPP keeps its
    // value.
    if (!ok || n < 1) return;
    Data.MPPP = n;
    showPositions();
    Chart1->replot();
}

void TAllMeters::Chart1Resize() {
    guarded(ctx_, QStringLiteral("Error in: Chart1Resize: "), ErrorLevel::Counted, [&] {
        const QCPRange shown = Chart1->xAxis->range();
        // Counts the value points whose key lies in the visible range, ends included; with the
        // range -1 to 60 and 100 meters, keys 0 to 60 make 61.
        int n = 0;
        for (auto it = MySeries->data()->constBegin(); it != MySeries->data()->constEnd(); ++it)
            n += shown.contains(it->key) ? 1 : 0;
        // For example, a chart 600 wide with 20 positions in view gives w3 = 10 and w4 = 7, so
        // value dots are 20 pixels across, limit triangles 14, and maximum and minimum dots 10.
        const auto [w3, w4] = barDotSizes(Chart1->width(), n);
        // Sizes are diameters here; the widths above are the dots' half sizes.
        auto size = [](QCPGraph* g, int half) {
            QCPScatterStyle s = g->scatterStyle();
            s.setSize(2 * half);
            g->setScatterStyle(s);
        };
        size(DummySeries, w3);
        size(MySeries, w3);
        size(MaxSeries, w3 / 2);
        size(MinSeries, w3 / 2);
        size(HiSeries, w4);
        size(LoSeries, w4);
        size(OOSSeries, w3);
        size(NoDataSeries, w3);
    });
}

void TAllMeters::closeEvent(QCloseEvent* event) {
    // The window position is written under the same name the constructor reads, and only when a
    // user directory is set.
    if (!m_.UsersDirectory.isEmpty()) {
        QString rw = QStringLiteral("W");
        winPos_.DoForm(rw, this, m_.UsersDirectory, QStringLiteral("BarGraph"));
    }
    event->accept();
}

bool TAllMeters::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Label3) {
        // Raised so the key is drawn above the chart's own content while the mouse is over Label3.
        if (event->type() == QEvent::Enter) {
            Key->raise();
            Key->show();
        } else if (event->type() == QEvent::Leave) {
            Key->hide();
        }
    } else if (watched == Chart1 && event->type() == QEvent::Resize) {
        Chart1Resize();
    }
    // Events are passed on and never consumed, so the label and the chart still handle them.
    return QWidget::eventFilter(watched, event);
}
