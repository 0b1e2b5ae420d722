/*
 * Shows a LineMonitor's counts and frames by polling, not by signals. While the window is shown, a
 * timer calls refresh every RefreshMs. Each call rewrites the counts table from the monitor's
 * per-meter counters. It then appends only the frames added since the last look, found by
 * comparing framesSeen_ with the monitor's running total. A filter change, a clear or the end of a
 * pause rebuilds the whole list through showFrames instead. Saving reads the monitor's text only
 * after a path is chosen, then writes it line by line.
 */
#include "tools/CommsForm.h"

#include "base/EscapeKey.h"
#include "base/TextFile.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// Doubles print with one decimal, date-times down to milliseconds, and anything else through
// QVariant's own text conversion.
QString cellText(const QVariant& v) {
    if (v.typeId() == QMetaType::Double) return QString::number(v.toDouble(), 'f', 1);
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
    return v.toString();
}
} // namespace

TCommsForm::TCommsForm(AppContext& ctx, LineMonitor& monitor)
    : QWidget(nullptr, Qt::Window), ctx_(ctx), monitor_(monitor) {
    setWindowTitle(QStringLiteral("Communications"));
    buildControls();
}

void TCommsForm::buildControls() {
    const QStringList columns = LineCounters::columns();
    // The headings come from LineCounters::columns(); showCounters fills one cell for each value a
    // meter's values() gives.
    Counters = new QTableWidget(0, int(columns.size()), this);
    Counters->setHorizontalHeaderLabels(columns);
    Counters->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Counters->setSelectionBehavior(QAbstractItemView::SelectRows);
    Counters->verticalHeader()->hide();
    Counters->setSortingEnabled(true);
    Counters->sortByColumn(0, Qt::AscendingOrder);
    Counters->setToolTip(QStringLiteral("Each meter's exchanges since the counts were reset; "
                                        "click a heading to sort by it"));
    ResetBtn = new QPushButton(QStringLiteral("Reset"), this);
    ResetBtn->setToolTip(QStringLiteral("Start every count again from nothing"));
    SaveCsvBtn = new QPushButton(QStringLiteral("Save as CSV"), this);
    SaveCsvBtn->setToolTip(QStringLiteral("Save the counts to a CSV file"));

    Frames = new QPlainTextEdit(this);
    Frames->setReadOnly(true);
    Frames->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Past ShownFrames the widget drops its oldest lines, so appending in refresh never grows the
    // list without bound.
    Frames->setMaximumBlockCount(ShownFrames);
    QFont fixed(QStringLiteral("Courier New"));
    fixed.setStyleHint(QFont::TypeWriter);
    Frames->setFont(fixed);
    Frames->setToolTip(QStringLiteral("The latest requests (TX) and replies (RX) with what was "
                                      "made of each"));
    PauseBtn = new QPushButton(QStringLiteral("Pause"), this);
    PauseBtn->setCheckable(true);
    PauseBtn->setToolTip(QStringLiteral("Hold the list still; frames are still kept"));
    AdapterFilter = new QComboBox(this);
    AdapterFilter->addItem(QStringLiteral("All adapters"));
    AdapterFilter->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    MeterFilter = new QSpinBox(this);
    // Value 0 shows as "All meters"; filter() passes the value on unchanged.
    MeterFilter->setRange(0, 247);
    MeterFilter->setSpecialValueText(QStringLiteral("All meters"));
    ClearBtn = new QPushButton(QStringLiteral("Clear"), this);
    ClearBtn->setToolTip(QStringLiteral("Forget the frames kept so far"));
    SaveTextBtn = new QPushButton(QStringLiteral("Save as text"), this);
    SaveTextBtn->setToolTip(QStringLiteral("Save the frames kept (as filtered) to a text file"));

    auto* countsRow = new QHBoxLayout;
    countsRow->addStretch(1);
    countsRow->addWidget(ResetBtn);
    countsRow->addWidget(SaveCsvBtn);
    auto* countsBox = new QWidget(this);
    auto* countsColumn = new QVBoxLayout(countsBox);
    countsColumn->setContentsMargins(0, 0, 0, 0);
    countsColumn->addWidget(Counters, 1);
    countsColumn->addLayout(countsRow);

    auto* framesRow = new QHBoxLayout;
    framesRow->addWidget(PauseBtn);
    framesRow->addWidget(new QLabel(QStringLiteral("Adapter"), this));
    framesRow->addWidget(AdapterFilter);
    framesRow->addWidget(new QLabel(QStringLiteral("Meter"), this));
    framesRow->addWidget(MeterFilter);
    framesRow->addStretch(1);
    framesRow->addWidget(ClearBtn);
    framesRow->addWidget(SaveTextBtn);
    auto* framesBox = new QWidget(this);
    auto* framesColumn = new QVBoxLayout(framesBox);
    framesColumn->setContentsMargins(0, 0, 0, 0);
    framesColumn->addWidget(Frames, 1);
    framesColumn->addLayout(framesRow);

    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(countsBox);
    split->addWidget(framesBox);
    auto* column = new QVBoxLayout(this);
    column->addWidget(split);

    RefreshTimer = new QTimer(this);
    RefreshTimer->setInterval(RefreshMs);
    connect(RefreshTimer, &QTimer::timeout, this, &TCommsForm::refresh);
    connect(ResetBtn, &QPushButton::clicked, this, &TCommsForm::ResetBtnClick);
    connect(SaveCsvBtn, &QPushButton::clicked, this, &TCommsForm::SaveCsvBtnClick);
    connect(ClearBtn, &QPushButton::clicked, this, &TCommsForm::ClearBtnClick);
    connect(SaveTextBtn, &QPushButton::clicked, this, &TCommsForm::SaveTextBtnClick);
    // Ending a pause rebuilds the list under the current filter. Starting one needs nothing here,
    // because refresh stops appending while the button is checked.
    connect(PauseBtn, &QPushButton::toggled, this, [this](bool paused) {
        if (!paused) showFrames();
    });
    connect(AdapterFilter, &QComboBox::currentIndexChanged, this, &TCommsForm::showFrames);
    connect(MeterFilter, &QSpinBox::valueChanged, this, &TCommsForm::showFrames);
    onEscape(this, [this] { close(); });
    resize(1240, 640);
}

// Refreshing before the timer starts fills the window at once, instead of leaving it empty for the
// first RefreshMs.
void TCommsForm::showEvent(QShowEvent* event) {
    refresh();
    RefreshTimer->start();
    QWidget::showEvent(event);
}

// With the timer stopped, a hidden window never reads the monitor.
void TCommsForm::hideEvent(QHideEvent* event) {
    RefreshTimer->stop();
    QWidget::hideEvent(event);
}

void TCommsForm::refresh() {
    showCounters();
    if (PauseBtn->isChecked()) return;
    const auto& kept = monitor_.frames.frames();
    // Example: 1200 frames added in all, framesSeen_ at 1150 and 1000 kept gives fresh = 50, the
    // last 50 kept. If 3000 arrived since the last look, min caps fresh at the 1000 kept, so the
    // start iterator never goes before begin().
    const quint64 fresh = std::min<quint64>(monitor_.frames.added() - framesSeen_, kept.size());
    framesSeen_ = monitor_.frames.added();
    const FrameFilter f = filter();
    // The filter is applied frame by frame. A frame that fails it still counts as seen, so a later
    // filter change only brings it back through showFrames.
    for (auto it = kept.end() - qint64(fresh); it != kept.end(); ++it) {
        if (f.matches(*it)) Frames->appendPlainText(it->line());
    }
}

void TCommsForm::showCounters() {
    const std::vector<MeterCounters> meters = monitor_.counters.meters();
    // Filled in the monitor's order (adapter, then meter) with sorting off, then sorted again
    // by the heading chosen: a stable sort keeps each adapter's meters together in order.
    Counters->setSortingEnabled(false);
    // Columns are fitted only when the row count changes, so widths the user set survive the ticks
    // in between.
    const bool newRows = Counters->rowCount() != int(meters.size());
    Counters->setRowCount(int(meters.size()));
    for (int row = 0; row < int(meters.size()); ++row) {
        const QVariantList values = meters[size_t(row)].values();
        for (int col = 0; col < int(values.size()); ++col) {
            QTableWidgetItem* item = Counters->item(row, col);
            if (!item) {
                item = new QTableWidgetItem;
                Counters->setItem(row, col, item);
            }
            const QVariant& v = values[col];
            // Numbers sort as numbers; text and times as their text.
            const bool number = v.typeId() == QMetaType::Int || v.typeId() == QMetaType::Double;
            // Ints and doubles stay numbers in DisplayRole so they sort numerically; stored as
            // text, "10" would sort before "9".
            item->setData(Qt::DisplayRole, number ? v : QVariant(cellText(v)));
            if (number) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        }
    }
    Counters->setSortingEnabled(true);
    if (newRows) Counters->resizeColumnsToContents();
    for (const MeterCounters& m : meters) {
        // Adapters are only ever added to the filter list, never removed, so a chosen adapter
        // stays listed after the counts are reset.
        if (AdapterFilter->findText(m.adapter) < 0) AdapterFilter->addItem(m.adapter);
    }
}

FrameFilter TCommsForm::filter() const {
    // Index 0 is "All adapters", which becomes an empty adapter name in the filter.
    return {AdapterFilter->currentIndex() > 0 ? AdapterFilter->currentText() : QString(),
            MeterFilter->value()};
}

void TCommsForm::showFrames() {
    Frames->clear();
    // Taking the monitor's total here means the next refresh appends only frames that arrive after
    // this rebuild.
    framesSeen_ = monitor_.frames.added();
    QStringList lines;
    // latest() returns at most ShownFrames frames, already filtered, whereas refresh filters each
    // new frame itself.
    for (const Frame* f : monitor_.frames.latest(filter(), ShownFrames))
        lines << f->line();
    if (!lines.isEmpty()) Frames->setPlainText(lines.join(QChar('\n')));
    // Moves to the end so the newest frame is in view.
    Frames->moveCursor(QTextCursor::End);
}

// Redraws at once rather than waiting up to RefreshMs for the timer.
void TCommsForm::ResetBtnClick() {
    monitor_.counters.reset();
    showCounters();
}

void TCommsForm::ClearBtnClick() {
    // The list is rebuilt from the now-empty monitor, which also brings framesSeen_ up to its
    // total.
    monitor_.frames.clear();
    showFrames();
}

void TCommsForm::SaveCsvBtnClick() {
    saveAs(QStringLiteral("CommsCounts.csv"), QStringLiteral("CSV files (*.csv)"),
           [this] { return monitor_.counters.csv(); });
}

void TCommsForm::SaveTextBtnClick() {
    // The filter is taken when the button is clicked, so changing it while the save dialog is open
    // does not change the file. The frames are read only once a path is chosen.
    const FrameFilter f = filter();
    saveAs(QStringLiteral("CommsFrames.txt"), QStringLiteral("Text files (*.txt)"),
           [this, f] { return monitor_.frames.text(f); });
}

void TCommsForm::saveAs(const QString& name, const QString& filter, std::function<QString()> text) {
    // What is saved is what the monitor holds when the file is chosen.
    ctx_.prompts.chooseSaveFile(ctx_.m.userFile(name), filter, [this, text](const QString& path) {
        // An empty path means the dialog was cancelled.
        if (path.isEmpty()) return;
        // Text that ends in a newline splits into a last empty element; dropping it keeps a blank
        // last line out of the file.
        QStringList lines = text().split(QChar('\n'));
        if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
        if (!TextFile::writeLines(path, lines))
            ctx_.prompts.showNotice(QStringLiteral("Cannot write ") + path);
    });
}
