/*
 * The meter status window: a colour legend, the meter being polled and the seconds to the next
 * round, a pending-warning line and a grid with one cell per configured meter. SetGrid lays the
 * model's meters out row by row, and SetReading finds a meter's cell by that same order, so
 * SetGrid must run first. The delegate reads each meter's colour from MeterStatusArray at paint
 * time, so RefreshGrid only has to repaint. A left press or a change of current cell acknowledges
 * a "was out" meter and draws its graph, or leaves it in GraphNeedsDrawing while logs are being
 * written.
 */
#include "views/MeterStatusForm.h"

#include "base/DaySerial.h"
#include "base/RoundRecord.h"
#include "base/WinPos.h"
#include "views/ChartForm.h"
#include "views/HandlerGuard.h"
#include "views/StatusGridLayout.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QToolTip>
#include <QVBoxLayout>

namespace {
const QString kClickHint = QStringLiteral("Need to click while log files are not being written!");
// Where a cell keeps the text of its meter's last reading.
constexpr int ValueRole = Qt::UserRole;

// Exact match on the label: with duplicate labels the first one wins, and the caller still has to
// check the index against MeterStatusArray's size.
int meterIndex(const Model& m, const QString& label) {
    for (size_t i = 0; i < m.AdMeters.size(); ++i) {
        if (m.AdMeters[i].MLabel == label) return int(i);
    }
    return -1;
}

// Each cell filled with the status colour of the meter it names, the label 2 pixels in.
class StatusCellDelegate : public QStyledItemDelegate {
public:
    StatusCellDelegate(const Model& m, QObject* parent) : QStyledItemDelegate(parent), m_(m) {}

    // Every cell is first painted white, so an empty cell or one with an unknown label has no
    // colour. The label sits at the top-left, and the reading from SetReading goes in the lower
    // half, not bold, cut off with an ellipsis at the cell's width.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const QString text = index.data().toString();
        const QRect r = option.rect;
        painter->save();
        painter->fillRect(r, Qt::white);
        if (!text.isEmpty()) {
            const int i = meterIndex(m_, text);
            // A label of another configuration (an old log was graphed) has no status: it
            // is written plainly, in grey.
            const bool known = i >= 0 && size_t(i) < m_.MeterStatusArray.size();
            QColor textColour = Qt::darkGray;
            if (known) {
                const QColor fill = QColor::fromRgb(QRgb(m_.MeterStatusArray[size_t(i)]));
                painter->fillRect(r, fill);
                painter->setPen(fill);
                painter->drawRect(r.adjusted(0, 0, -1, -1));
                // Black text could not be read on the pure blue of "out of limits low", so that
                // fill gets white text instead.
                textColour = fill == QColor(0, 0, 255) ? Qt::white : Qt::black;
            }
            painter->setPen(textColour);
            painter->setFont(option.font);
            painter->drawText(r.adjusted(2, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop, text);
            const QString value = index.data(ValueRole).toString();
            if (!value.isEmpty()) {
                QFont plain = option.font;
                plain.setBold(false);
                painter->setFont(plain);
                const QRect below = r.adjusted(2, r.height() / 2, -2, 0);
                painter->drawText(
                    below, Qt::AlignLeft | Qt::AlignTop,
                    QFontMetrics(plain).elidedText(value, Qt::ElideRight, below.width()));
            }
        }
        // This puts back the pen and font changed above, so the next cell starts from the view's
        // own painter state.
        painter->restore();
    }

private:
    const Model& m_;
};

// A coloured square and its caption, as in the legend.
void addLegend(QGridLayout* grid, int at, const QString& squareName, const QColor& colour,
               const QString& captionName, const QString& caption) {
    auto* square = new QLabel;
    square->setObjectName(squareName);
    square->setFixedSize(13, 13);
    square->setStyleSheet(
        QStringLiteral("background: %1; border: 1px solid gray;").arg(colour.name()));
    auto* text = new QLabel(caption);
    text->setObjectName(captionName);
    // Three entries go in each row, and each entry takes two columns (the square, then its
    // caption). For example, at = 4 lands in row 1, columns 2 and 3.
    grid->addWidget(square, at / 3, 2 * (at % 3));
    grid->addWidget(text, at / 3, 2 * (at % 3) + 1);
}
} // namespace

TMeterStatusForm::TMeterStatusForm(AppContext& ctx, TWinPos& winPos)
    : ctx_(ctx), m_(ctx.m), winPos_(winPos) {
    setWindowTitle(QStringLiteral("Meter Status Form"));
    setToolTip(QStringLiteral("Form width (and thus column width) can be resized"));
    buildControls();
    // The default size is set before DoForm reads the saved placement, so anything DoForm applies
    // is not overwritten by it. Nothing is read when there is no users directory.
    resize(420, 167);
    if (!m_.UsersDirectory.isEmpty()) {
        QString rw = QStringLiteral("R");
        winPos_.DoForm(rw, this, m_.UsersDirectory, QStringLiteral("CVStatus"));
    }
}

void TMeterStatusForm::buildControls() {
    const QString boldOnWhite = QStringLiteral("font-weight: bold; background: white;");
    Label1 = new QLabel(
        QStringLiteral("Meters connected.  Click a meter to show / hide its graph. "), this);
    Label14 = new QLabel(
        QStringLiteral("Click once and wait till the current round of polling has finished "),
        this);
    for (QLabel* l : {Label1, Label14}) {
        l->setStyleSheet(boldOnWhite);
        l->setToolTip(kClickHint);
    }

    auto* legend = new QGridLayout;
    legend->setHorizontalSpacing(4);
    legend->setVerticalSpacing(1);
    addLegend(legend, 0, "Label3", Qt::white, "Label10", QStringLiteral("OK"));
    addLegend(legend, 1, "Label2", QColor(255, 0, 0), "Label8",
              QStringLiteral("Out of limits high"));
    addLegend(legend, 2, "Label18", QColor(0, 0, 255), "Label19",
              QStringLiteral("Out of limits low"));
    addLegend(legend, 3, "Label4", QColor(255, 255, 0), "Label9",
              QStringLiteral("Was out of limits, now OK"));
    addLegend(legend, 4, "Label7", QColor(0, 255, 255), "Label13",
              QStringLiteral("Meter data error"));
    addLegend(legend, 5, "Label6", QColor(255, 0, 255), "Label12", QStringLiteral("No limits set"));
    addLegend(legend, 6, "Label15", Qt::black, "Label16", QStringLiteral("Adapter error"));
    // The legend fills columns 0 to 5; the stretch on column 6 keeps the entries packed to the
    // left.
    legend->setColumnStretch(6, 1);

    Label11 = new QLabel(QStringLiteral("Polling Meter:"), this);
    MeterNow = new QLabel(QStringLiteral("(None)"), this);
    Label17 = new QLabel(QStringLiteral("Time to next polling round (secs):"), this);
    TTNPR = new QLabel(QStringLiteral("0"), this);
    auto* polling = new QHBoxLayout;
    polling->addWidget(Label11);
    polling->addWidget(MeterNow);
    polling->addSpacing(12);
    polling->addWidget(Label17);
    polling->addWidget(TTNPR);
    polling->addStretch();

    PendingWarning = new QLabel(this);
    PendingWarning->setStyleSheet(QStringLiteral("color: red;"));
    PendingWarning->setToolTip(QStringLiteral("A change that is warned of once it has lasted the "
                                              "rounds set in the warnings window"));
    PendingWarning->hide();

    MeterGrid = new QTableWidget(this);
    MeterGrid->setToolTip(QStringLiteral("click on a cell to show or hide its graph.  (Will wait "
                                         "till the current logging round is finished)"));
    MeterGrid->horizontalHeader()->hide();
    MeterGrid->verticalHeader()->hide();
    MeterGrid->setShowGrid(true);
    MeterGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    MeterGrid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    MeterGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    MeterGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    MeterGrid->setTabKeyNavigation(false); // Tab moves on to the next control
    // setRowHeight cannot go below the header's minimum section size, so lowering that minimum
    // lets SetGrid's row height take effect even when it is small.
    MeterGrid->verticalHeader()->setMinimumSectionSize(1);
    QFont bold = MeterGrid->font();
    bold.setBold(true);
    MeterGrid->setFont(bold);
    MeterGrid->setItemDelegate(new StatusCellDelegate(m_, MeterGrid));
    // Mouse presses on the cells are handled in eventFilter, before the table's own selection code
    // sees them.
    MeterGrid->viewport()->installEventFilter(this);
    connect(MeterGrid, &QTableWidget::currentCellChanged, this, [this](int row, int col) {
        // The row and column are -1 when there is no current cell, and that must not select
        // anything.
        if (row >= 0 && col >= 0) MeterGridSelectCell(row, col);
    });

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(6, 4, 6, 4);
    column->setSpacing(3);
    column->addWidget(Label1);
    column->addWidget(Label14);
    column->addLayout(legend);
    column->addLayout(polling);
    column->addWidget(PendingWarning);
    column->addWidget(MeterGrid, 1);
}

void TMeterStatusForm::SetGrid() {
    // Label widths are measured in the grid's bold font, because that is the font the cells are
    // drawn in. Both loops stop at MeterCount or at AdMeters' size, whichever is smaller.
    guarded(ctx_, QStringLiteral("Error in: SetGrid: "), ErrorLevel::Counted, [&] {
        int widest = 0;
        for (int i = 0; i < m_.MeterCount && size_t(i) < m_.AdMeters.size(); ++i)
            widest = std::max(
                widest, MeterGrid->fontMetrics().horizontalAdvance(m_.AdMeters[size_t(i)].MLabel));
        const StatusGridLayout g = statusGridLayout(m_.MeterCount, widest);
        // clear() and setCurrentCell would otherwise emit currentCellChanged, and that would
        // acknowledge a meter or draw a graph in the middle of the rebuild.
        const QSignalBlocker quiet(MeterGrid);
        MeterGrid->clear();
        MeterGrid->setColumnCount(g.cols);
        MeterGrid->setRowCount(g.rows);
        // The columns share the grid's width and never grow narrower than the widest label.
        MeterGrid->horizontalHeader()->setMinimumSectionSize(g.colWidth);
        MeterGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
        for (int r = 0; r < g.rows; ++r)
            MeterGrid->setRowHeight(r, g.rowHeight);
        // However small the window, a whole row of cells stays in view.
        MeterGrid->setMinimumHeight(g.rowHeight + 2 * MeterGrid->frameWidth());
        for (int i = 0; i < m_.MeterCount && size_t(i) < m_.AdMeters.size(); ++i)
            MeterGrid->setItem(i / g.cols, i % g.cols,
                               new QTableWidgetItem(m_.AdMeters[size_t(i)].MLabel));
        // The rebuilt grid starts with no cell highlighted.
        MeterGrid->setCurrentCell(-1, -1);
        resize(g.windowWidth, g.windowHeight);
        show();
    });
}

void TMeterStatusForm::RefreshGrid() {
    MeterGrid->viewport()->update();
}

void TMeterStatusForm::SetReading(int meter, double when, std::optional<double> value) {
    const int cols = MeterGrid->columnCount();
    // The column count is zero until SetGrid has run, and nothing can be placed without it.
    if (meter < 0 || size_t(meter) >= m_.AdMeters.size() || cols == 0) return;
    // The grid lays the meters out row by row in their order.
    QTableWidgetItem* cell = MeterGrid->item(meter / cols, meter % cols);
    const QString& label = m_.AdMeters[size_t(meter)].MLabel;
    // When the grid was built for a different list of meters, the cell holds another label, and
    // the reading is dropped rather than shown under the wrong meter.
    if (!cell || cell->text() != label) return;
    const std::array<int, 2>& ij = m_.AdMeters[size_t(meter)].IJ;
    // IJ[0] picks the adapter and IJ[1] the entry in its MPType; QList::value gives an empty type
    // when IJ[1] is out of range. firstParamRow then gives the row of the logged unit, and -1
    // means the value is shown with no unit.
    const int row = size_t(ij[0]) < m_.Ads.size()
                        ? m_.firstParamRow(m_.Ads[size_t(ij[0])].MPType.value(ij[1]))
                        : -1;
    const QString unit = row >= 0 ? m_.P.ParamUnitsLoggeds[size_t(row)] : QString();
    // Six significant digits are what a glance at the grid needs; the log keeps them all.
    const QString text =
        !value ? QStringLiteral("no value")
               : m_.FS.plain(QString::number(*value, 'g', 6).toDouble()) + QChar(' ') + unit;
    cell->setData(ValueRole, text.trimmed());
    cell->setToolTip(label + QStringLiteral(": ") + text.trimmed() + QStringLiteral(" at ") +
                     m_.FS.timestamp(fromDaySerial(when)));
}

void TMeterStatusForm::MeterGridSelectCell(int row, int col) {
    guarded(ctx_, QStringLiteral("Error in: MeterGridSelectCell: "), ErrorLevel::Counted, [&] {
        const QTableWidgetItem* item = MeterGrid->item(row, col);
        const QString text = item ? item->text() : QString();
        // The last row can have more cells than there are meters left, and those extra cells hold
        // no label.
        if (text.isEmpty()) return;
        const int i = meterIndex(m_, text);
        // Clicking a meter that was out of limits acknowledges it.
        if (i >= 0 && size_t(i) < m_.MeterStatusArray.size() &&
            m_.MeterStatusArray[size_t(i)] == statusColour(LimitState::WasOut)) {
            // Only "was out, now OK" is cleared by a click. A meter that is still out of limits
            // keeps its colour.
            m_.MeterStatusArray[size_t(i)] = statusColour(LimitState::Ok);
            RefreshGrid();
        }
        // The log is being written: the graph is drawn when the round has closed it.
        if (m_.WritingLogs)
            m_.GraphNeedsDrawing = text;
        else
            DrawGraph(text);
    });
}

// GraphNeedsDrawing is cleared even when there is no chart window, so a pending request is used up
// either way. This method always returns true.
bool TMeterStatusForm::DrawGraph(const QString& MLabel) {
    guarded(ctx_, QStringLiteral("Error in: TMeterStatusForm.DrawGraph: "), ErrorLevel::Counted,
            [&] {
                if (ChartForm) {
                    if (!ChartForm->isVisible()) ChartForm->show();
                    ChartForm->raise();
                    ChartForm->DrawGraph(MLabel);
                }
                m_.GraphNeedsDrawing.clear();
            });
    return true;
}

void TMeterStatusForm::closeEvent(QCloseEvent* event) {
    // This saves the placement under the same name the constructor reads it from.
    if (!m_.UsersDirectory.isEmpty()) {
        QString rw = QStringLiteral("W");
        winPos_.DoForm(rw, this, m_.UsersDirectory, QStringLiteral("CVStatus"));
    }
    event->accept();
}

void TMeterStatusForm::ShowPendingWarning(const QString& text) {
    PendingWarning->setText(text);
    // When the text is empty the label is hidden, so the grid gets its space back.
    PendingWarning->setVisible(!text.isEmpty());
}

// Every mouse press, release or double click on the cells is consumed here. The table never
// selects a cell by itself, and double clicks do nothing.
bool TMeterStatusForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched != MeterGrid->viewport()) return QWidget::eventFilter(watched, event);
    const auto type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
        type != QEvent::MouseButtonDblClick)
        return QWidget::eventFilter(watched, event);
    auto* mouse = static_cast<QMouseEvent*>(event);
    const QModelIndex index = MeterGrid->indexAt(mouse->position().toPoint());
    if (mouse->button() == Qt::RightButton) {
        // The full label of a cell a narrow column cuts, while the button is down.
        if (type == QEvent::MouseButtonPress) {
            // The grid's general hint is kept while the right button is down and put back on
            // release.
            OldHint = MeterGrid->toolTip();
            const QString text = index.isValid() ? index.data().toString() : QString();
            MeterGrid->setToolTip(text);
            if (!text.isEmpty())
                QToolTip::showText(mouse->globalPosition().toPoint(), text, MeterGrid);
        } else if (type == QEvent::MouseButtonRelease) {
            MeterGrid->setToolTip(OldHint);
            QToolTip::hideText();
        }
        return true;
    }
    if (mouse->button() == Qt::LeftButton && type == QEvent::MouseButtonPress && index.isValid()) {
        {
            // The current cell is moved with signals blocked, and MeterGridSelectCell is then
            // called once directly. This avoids a second call from currentCellChanged, and a click
            // on the cell that is already current still acts.
            const QSignalBlocker quiet(MeterGrid);
            MeterGrid->setCurrentCell(index.row(), index.column());
        }
        MeterGridSelectCell(index.row(), index.column());
    }
    return true;
}
