/*
 * Lets the user pick a range of days, a period and the shift, non-production and cost settings,
 * then builds the consumption report on a worker thread and shows it as a stacked bar chart, a
 * table of periods and a base-load table. MakeBtnClick copies the settings into a Made, stores
 * them in the site settings and runs consumptionReport on a QThread through a Job that both the
 * thread and the window hold. When the thread finishes, a slot on the window's thread hands the
 * Made to reportDone, which keeps it in shown_ and redraws the tables and chart from it. CSV,
 * print and PDF output all come from shown_ and the tables already filled, so they match what is
 * on screen.
 */
#include "views/ConsumptionForm.h"

#include "base/EscapeKey.h"
#include "views/PrintDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPrinter>
#include <QPushButton>
#include <QSaveFile>
#include <QSplitter>
#include <QSysInfo>
#include <QTableWidget>
#include <QTextDocument>
#include <QThread>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <qcustomplot.h>

#include <algorithm>

namespace {
// The periods in the order the period box lists them.
const std::pair<ReportPeriod, const char*> kPeriods[] = {{ReportPeriod::Hour, "Hour"},
                                                         {ReportPeriod::Shift, "Shift"},
                                                         {ReportPeriod::Day, "Day"},
                                                         {ReportPeriod::Week, "Week"},
                                                         {ReportPeriod::Month, "Month"}};

// Lower-cases the period box's own name, giving "hour", "shift", "day", "week" or "month". These
// words go into offered file names and the printed header; a period missing from kPeriods gives an
// empty string.
QString periodName(ReportPeriod period) {
    for (const auto& [p, name] : kPeriods)
        if (p == period) return QString::fromLatin1(name).toLower();
    return {};
}

// Bars told apart on the screen and on a grey printout alike.
const QColor kColours[] = {QColor(31, 119, 180),  QColor(255, 127, 14),  QColor(44, 160, 44),
                           QColor(214, 39, 40),   QColor(148, 103, 189), QColor(140, 86, 75),
                           QColor(227, 119, 194), QColor(127, 127, 127), QColor(188, 189, 34),
                           QColor(23, 190, 207)};

// The chart names at most this many periods under its bars.
constexpr int kAxisLabels = 12;
// The chart on paper, in the printed document's units.
constexpr QSize kPrintedChart(960, 400);

// The table emptied, with these headings and this many rows.
void resetTable(QTableWidget& table, const QStringList& columns, int rows) {
    // clear() drops the headings as well as the items, so the headings are set again after it.
    // Every column gets a label, which htmlTable relies on when it reads each header item.
    table.clear();
    table.setColumnCount(int(columns.size()));
    table.setHorizontalHeaderLabels(columns);
    table.setRowCount(rows);
}

// Numbers are right-aligned. htmlTable reads that alignment back, so the flag also right-aligns
// the printed cell. The table takes ownership of the item once it is set.
QTableWidgetItem* cell(const QString& text, bool number = true) {
    auto* item = new QTableWidgetItem(text);
    if (number) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}
// A table widget's cells as an HTML table.
QString htmlTable(const QTableWidget& t) {
    // One bordered cell per table cell, collapsed borders, so the printout looks like a grid.
    QString html = QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\" "
                                  "style=\"border-collapse: collapse\"><thead><tr>");
    // Each column has a header item because resetTable labelled them all.
    for (int c = 0; c < t.columnCount(); ++c)
        html += QStringLiteral("<th>") + t.horizontalHeaderItem(c)->text().toHtmlEscaped() +
                QStringLiteral("</th>");
    // The headings again at the top of every page.
    html += QStringLiteral("</tr></thead>");
    // Rows are copied cell by cell, including cells that were never set.
    for (int r = 0; r < t.rowCount(); ++r) {
        html += QStringLiteral("<tr>");
        for (int c = 0; c < t.columnCount(); ++c) {
            // A cell with no item (a Cost cell of a period without cost, a yearly cost left out)
            // becomes an empty, left-aligned cell.
            const QTableWidgetItem* item = t.item(r, c);
            const bool right = item && (item->textAlignment() & Qt::AlignRight);
            html += (right ? QStringLiteral("<td align=\"right\">") : QStringLiteral("<td>")) +
                    (item ? item->text().toHtmlEscaped() : QString()) + QStringLiteral("</td>");
        }
        html += QStringLiteral("</tr>");
    }
    return html + QStringLiteral("</table>");
}
} // namespace

// The report being made: its thread fills it, the window reads it once the thread ended.
struct TConsumptionForm::Job {
    // Set by the destructor; consumptionReport polls it and ends early with an error once it is
    // true.
    std::atomic<bool> stop{false};
    // Written only by the worker thread and read only in the finished slot, after the thread has
    // ended, so the two never touch it at once.
    Made made;
};

// The settings pane and output widgets are built first, because the splitter and button row below
// place widgets those builders create.
TConsumptionForm::TConsumptionForm(AppContext& ctx) : QWidget(nullptr, Qt::Window), ctx_(ctx) {
    setWindowTitle(QStringLiteral("Consumption Report"));
    auto* settingsPane = buildSettings();
    buildOutput();

    auto* outputPane = new QWidget(this);
    auto* output = new QVBoxLayout(outputPane);
    output->setContentsMargins(0, 0, 0, 0);
    auto* split = new QSplitter(Qt::Vertical, outputPane);
    split->addWidget(Chart);
    split->addWidget(Periods);
    split->addWidget(BaseLoadTable);
    // Chart and periods table share the height equally; the base-load table gets a third as much,
    // with a minimum height from showBaseLoad.
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 3);
    split->setStretchFactor(2, 1);
    output->addWidget(StatusLbl);
    output->addWidget(split, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton* b : {SaveCsvBtn, PrintBtn, PdfBtn})
        buttons->addWidget(b);
    output->addLayout(buttons);

    auto* row = new QHBoxLayout(this);
    row->addWidget(settingsPane);
    row->addWidget(outputPane, 1);

    connect(MakeBtn, &QPushButton::clicked, this, &TConsumptionForm::MakeBtnClick);
    connect(SaveCsvBtn, &QPushButton::clicked, this, &TConsumptionForm::SaveCsvBtnClick);
    connect(PrintBtn, &QPushButton::clicked, this, &TConsumptionForm::PrintBtnClick);
    connect(PdfBtn, &QPushButton::clicked, this, &TConsumptionForm::PdfBtnClick);
    onEscape(this, [this] { close(); });
    resize(1180, 720);
}

// Stopping first lets a running report end early rather than reading every log. The wait ensures
// the thread has finished before its QThread is deleted. The deleteLater of the finished slot can
// no longer run, so the thread is deleted here.
TConsumptionForm::~TConsumptionForm() {
    if (job_) job_->stop = true;
    if (thread_) {
        thread_->wait();
        delete thread_;
    }
}

// The range defaults to seven days ending today, e.g. the 4th to the 10th when today is the 10th.
QWidget* TConsumptionForm::buildSettings() {
    auto* pane = new QWidget(this);
    auto* column = new QVBoxLayout(pane);
    column->setContentsMargins(0, 0, 0, 0);

    auto* range = new QGroupBox(QStringLiteral("Report"), pane);
    auto* rangeForm = new QFormLayout(range);
    // The last seven days, today's rounds so far included.
    const QDate today = ctx_.now().date();
    FromDate = new QDateEdit(today.addDays(-6), range);
    ToDate = new QDateEdit(today, range);
    for (QDateEdit* d : {FromDate, ToDate}) {
        d->setCalendarPopup(true);
        // The locale's date separator replaces '/', so with '.' the format becomes dd.MM.yyyy.
        d->setDisplayFormat(QStringLiteral("dd/MM/yyyy").replace(QChar('/'), ctx_.m.FS.dateSep()));
    }
    FromDate->setToolTip(QStringLiteral("The first day of the report"));
    ToDate->setToolTip(QStringLiteral("The last day of the report, included"));
    PeriodBox = new QComboBox(range);
    for (const auto& [period, name] : kPeriods)
        PeriodBox->addItem(QString::fromLatin1(name), int(period));
    // Index 2 of kPeriods is Day, the default period.
    PeriodBox->setCurrentIndex(2);
    PeriodBox->setToolTip(QStringLiteral("Consumption per hour, shift, day, week (from Monday) "
                                         "or month"));
    MakeBtn = new QPushButton(QStringLiteral("Make Report"), range);
    MakeBtn->setToolTip(QStringLiteral("Read the usage logs of these days and keep the settings"));
    rangeForm->addRow(QStringLiteral("From"), FromDate);
    rangeForm->addRow(QStringLiteral("To"), ToDate);
    rangeForm->addRow(QStringLiteral("Per"), PeriodBox);
    rangeForm->addRow(MakeBtn);

    auto* shifts = new QGroupBox(QStringLiteral("Shifts start at"), pane);
    auto* shiftForm = new QFormLayout(shifts);
    // Each shift's time can be edited only while its box is checked.
    for (int i = 0; i < MaxShifts; ++i) {
        ShiftOn[size_t(i)] = new QCheckBox(QStringLiteral("Shift %1").arg(i + 1), shifts);
        ShiftStart[size_t(i)] = new QTimeEdit(shifts);
        ShiftStart[size_t(i)]->setDisplayFormat(QStringLiteral("HH:mm"));
        connect(ShiftOn[size_t(i)], &QCheckBox::toggled, ShiftStart[size_t(i)],
                &QWidget::setEnabled);
        shiftForm->addRow(ShiftOn[size_t(i)], ShiftStart[size_t(i)]);
    }
    // A day has at least one shift.
    ShiftOn[0]->setChecked(true);
    // Disabled so the first shift can never be unchecked; settings() therefore always yields at
    // least one start.
    ShiftOn[0]->setEnabled(false);

    auto* idle = new QGroupBox(QStringLiteral("Non-production time"), pane);
    idle->setToolTip(QStringLiteral("When nothing is produced: the air that flows then is "
                                    "leaks and base load"));
    auto* idleForm = new QFormLayout(idle);
    IdleFrom = new QTimeEdit(idle);
    IdleTo = new QTimeEdit(idle);
    for (QTimeEdit* t : {IdleFrom, IdleTo})
        t->setDisplayFormat(QStringLiteral("HH:mm"));
    // Equal From and To mean no daily non-production time, as headerLines also reads it.
    IdleFrom->setToolTip(QStringLiteral("Every day from this time (the same as To: none)"));
    IdleTo->setToolTip(QStringLiteral("to this time, past midnight when earlier"));
    WeekendIdle = new QCheckBox(QStringLiteral("Saturday and Sunday"), idle);
    WeekendIdle->setToolTip(QStringLiteral("The whole weekend is non-production time"));
    idleForm->addRow(QStringLiteral("From"), IdleFrom);
    idleForm->addRow(QStringLiteral("To"), IdleTo);
    idleForm->addRow(WeekendIdle);

    auto* cost = new QGroupBox(QStringLiteral("Cost"), pane);
    auto* costForm = new QFormLayout(cost);
    // At 0 each box shows "none", so zero stands for an unset price or power.
    auto spin = [cost](int decimals, const QString& tip) {
        auto* box = new QDoubleSpinBox(cost);
        box->setRange(0, 1e6);
        box->setDecimals(decimals);
        box->setSpecialValueText(QStringLiteral("none"));
        box->setToolTip(tip);
        return box;
    };
    // headerLines prefers this price whenever it is above zero and describes the energy price only
    // otherwise.
    PriceBox = spin(4, QStringLiteral("What 1000 volume units of air cost; when set, the energy "
                                      "price is not used"));
    EnergyPriceBox = spin(4, QStringLiteral("What a kWh costs"));
    SpecificPowerBox = spin(3, QStringLiteral("The kWh the compressors use for 1000 volume units "
                                              "of air"));
    costForm->addRow(QStringLiteral("Price per 1000"), PriceBox);
    costForm->addRow(QStringLiteral("or energy per kWh"), EnergyPriceBox);
    costForm->addRow(QStringLiteral("kWh per 1000"), SpecificPowerBox);

    for (QGroupBox* box : {range, shifts, idle, cost})
        column->addWidget(box);
    column->addStretch(1);
    return pane;
}

// Builds the chart, both tables and the output buttons, all parented to the window.
void TConsumptionForm::buildOutput() {
    StatusLbl = new QLabel(QStringLiteral("Choose the days and press Make Report."), this);
    StatusLbl->setWordWrap(true);
    Chart = new QCustomPlot(this);
    Chart->setMinimumHeight(200);
    // The key beside the bars, never over them.
    Chart->legend->setVisible(true);
    Chart->legend->setFont(font());
    // The legend is moved from inside the plot area into its own grid in column 1, beside the
    // bars. A tiny stretch keeps that column as narrow as the legend, and the empty element below
    // it pushes the legend to the top.
    Chart->axisRect()->insetLayout()->take(Chart->legend);
    auto* side = new QCPLayoutGrid;
    Chart->plotLayout()->addElement(0, 1, side);
    Chart->plotLayout()->setColumnStretchFactor(1, 0.001);
    side->addElement(0, 0, Chart->legend);
    side->addElement(1, 0, new QCPLayoutElement(Chart)); // the room below the key
    side->setRowStretchFactor(0, 0.001);
    // A text ticker, so showChart can put a period label under chosen bars.
    Chart->xAxis->setTicker(QSharedPointer<QCPAxisTickerText>::create());
    Chart->xAxis->grid()->setVisible(false);
    Periods = new QTableWidget(this);
    BaseLoadTable = new QTableWidget(this);
    for (QTableWidget* t : {Periods, BaseLoadTable}) {
        t->setEditTriggers(QAbstractItemView::NoEditTriggers);
        t->verticalHeader()->hide();
        // This row height is what showBaseLoad multiplies to size its table.
        t->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    }
    Periods->setToolTip(QStringLiteral("Each period's consumption per meter; estimated where "
                                       "readings were missing and the gap was bridged"));
    BaseLoadTable->setToolTip(QStringLiteral("The mean flow in non-production time against the "
                                             "mean flow in production time"));
    SaveCsvBtn = new QPushButton(QStringLiteral("Save as CSV"), this);
    SaveCsvBtn->setToolTip(QStringLiteral("Save the periods to a CSV file"));
    PrintBtn = new QPushButton(QStringLiteral("Print"), this);
    PrintBtn->setShortcut(QKeySequence::Print);
    PdfBtn = new QPushButton(QStringLiteral("Save as PDF"), this);
    PdfBtn->setToolTip(QStringLiteral("Save the report as it prints to a PDF file"));
    // Disabled until reportDone shows a report that has at least one meter.
    for (QPushButton* b : {SaveCsvBtn, PrintBtn, PdfBtn})
        b->setEnabled(false);
}

// std::exchange returns the old flag and sets it, so the stored settings fill the boxes only on
// the first show; later shows keep what the user changed. showSettings sets the same flag.
void TConsumptionForm::showEvent(QShowEvent* event) {
    // Corvane.ini's settings the first time; after that, as the user left them.
    if (!std::exchange(settingsShown_, true)) showSettings(ctx_.site.report);
    QWidget::showEvent(event);
}

// Builds the settings from the boxes. Cleared so only the checked shift boxes give starts.
ReportSettings TConsumptionForm::settings() const {
    ReportSettings s;
    s.shiftStarts.clear();
    // Unchecked shifts are skipped and repeated times kept once, then sorted. Checked starts
    // 14:00, 06:00 and 06:00 give 06:00, 14:00.
    for (int i = 0; i < MaxShifts; ++i)
        if (ShiftOn[size_t(i)]->isChecked() &&
            !s.shiftStarts.contains(ShiftStart[size_t(i)]->time()))
            s.shiftStarts << ShiftStart[size_t(i)]->time();
    std::sort(s.shiftStarts.begin(), s.shiftStarts.end());
    s.nonProductionFrom = IdleFrom->time();
    s.nonProductionTo = IdleTo->time();
    s.weekendNonProduction = WeekendIdle->isChecked();
    s.pricePer1000 = PriceBox->value();
    s.energyPrice = EnergyPriceBox->value();
    s.specificPower = SpecificPowerBox->value();
    return s;
}

// The n-th shift box takes the n-th start; boxes beyond the list are unchecked and reset to 00:00,
// and starts beyond MaxShifts are not shown. An empty list still leaves shift 1 checked at 00:00.
void TConsumptionForm::showSettings(const ReportSettings& s) {
    settingsShown_ = true;
    for (int i = 0; i < MaxShifts; ++i) {
        const bool on = i < s.shiftStarts.size();
        ShiftOn[size_t(i)]->setChecked(on || i == 0);
        ShiftStart[size_t(i)]->setEnabled(on || i == 0);
        ShiftStart[size_t(i)]->setTime(on ? s.shiftStarts[i] : QTime(0, 0));
    }
    IdleFrom->setTime(s.nonProductionFrom);
    IdleTo->setTime(s.nonProductionTo);
    WeekendIdle->setChecked(s.weekendNonProduction);
    PriceBox->setValue(s.pricePer1000);
    EnergyPriceBox->setValue(s.energyPrice);
    SpecificPowerBox->setValue(s.specificPower);
}

// Starts a report unless one is running or the range runs backwards.
void TConsumptionForm::MakeBtnClick() {
    if (busy()) return;
    if (ToDate->date() < FromDate->date()) {
        StatusLbl->setText(QStringLiteral("The last day comes before the first."));
        return;
    }
    Made made;
    made.from = FromDate->date();
    made.to = ToDate->date();
    made.period = ReportPeriod(PeriodBox->currentData().toInt());
    made.settings = settings();
    // The settings are stored before the report runs, so they are kept even if the report then
    // fails. A failed save is only noted after the report is shown.
    ctx_.site.report = made.settings;
    QString kept;
    if (!ctx_.site.saveReport(ctx_.m.ProgDataDir))
        kept = QStringLiteral("The settings could not be kept in Corvane.ini.");

    job_ = std::make_shared<Job>();
    job_->made = made;
    // The thread gets its own copies of the directory and the locale format, so it never reads
    // ctx_ while the window runs.
    const QString dir = ctx_.m.UsersDirectory;
    // The lambda holds the Job through its own shared pointer, so the Job outlives the reset of
    // job_ below.
    thread_ = QThread::create([job = job_, dir, fs = ctx_.m.FS] {
        Made& m = job->made;
        m.report = consumptionReport(dir, fs, m.from, m.to, m.period, m.settings, &job->stop);
    });
    // Handed over on this thread once the thread has ended, whole.
    connect(thread_, &QThread::finished, this, [this, job = job_, kept] {
        // The thread has finished, so it can be deleted once control returns to the event loop.
        // thread_ and job_ are cleared first so the window counts as idle again while reportDone
        // runs.
        thread_->deleteLater();
        thread_ = nullptr;
        job_.reset();
        reportDone(std::move(job->made));
        // Appended after reportDone, which replaces the status text.
        if (!kept.isEmpty()) StatusLbl->setText(StatusLbl->text() + QChar(' ') + kept);
        emit reportMade();
    });
    MakeBtn->setEnabled(false);
    StatusLbl->setText(QStringLiteral("Reading the usage logs..."));
    thread_->start();
}

// Shows a finished report. A failed report leaves the previous one on screen.
void TConsumptionForm::reportDone(Made made) {
    MakeBtn->setEnabled(true);
    if (!made.report.error.isEmpty()) {
        StatusLbl->setText(QStringLiteral("No report: ") + made.report.error);
        // The report shown before stays, with what it was made of.
        shown_.report.error = made.report.error;
        return;
    }
    shown_ = std::move(made);
    const ConsumptionReport& r = shown_.report;
    double total = 0, largest = 0;
    int estimated = 0;
    // The sum, largest and estimated count use each period's total, with no total counting as 0.
    for (const ConsumptionPeriod& p : r.periods) {
        total += p.total.value_or(0);
        largest = std::max(largest, p.total.value_or(0));
        estimated += p.estimated ? 1 : 0;
    }
    // Thousands of units a period need no tenths.
    decimals_ = largest >= 1000 ? 0 : 1;
    summary_ = r.meters.isEmpty()
                   ? QStringLiteral("No usage log has readings of a flow meter's totaliser")
                   : QStringLiteral("%1 meters, %2 periods: %3 in all")
                         .arg(r.meters.size())
                         .arg(r.periods.size())
                         .arg(volume(total) + QChar(' ') + r.unit);
    // The summary's cost is the sum of totals times the cost per 1000, over 1000: 12000 units at
    // 20 per 1000 cost 240.
    if (r.priced && !r.meters.isEmpty())
        summary_ +=
            QStringLiteral(", costing ") + money(total * shown_.settings.costPer1000() / 1000);
    if (estimated > 0)
        summary_ += QStringLiteral("; %1 periods estimated (readings missing)").arg(estimated);
    summary_ += QChar('.');
    StatusLbl->setText(summary_);
    showTable();
    showBaseLoad();
    showChart();
    for (QPushButton* b : {SaveCsvBtn, PrintBtn, PdfBtn})
        b->setEnabled(!r.meters.isEmpty());
}

// No value gives an empty cell, so missing readings show as blanks rather than zeros.
QString TConsumptionForm::volume(std::optional<double> value) const {
    return value ? ctx_.m.FS.grouped(*value, decimals_, 0).trimmed() : QString();
}

QString TConsumptionForm::money(double value) const {
    return ctx_.m.FS.grouped(value, 2, 0).trimmed();
}

// Short labels for the chart's axis; periodText writes the longer form for the table.
QString TConsumptionForm::periodLabel(const QDateTime& start) const {
    const QString sep(ctx_.m.FS.dateSep());
    switch (shown_.period) {
    case ReportPeriod::Hour:
    case ReportPeriod::Shift:
        return start.toString(QStringLiteral("dd/MM HH:mm").replace(QChar('/'), sep));
    case ReportPeriod::Day:
        return start.toString(QStringLiteral("ddd dd/MM").replace(QChar('/'), sep));
    case ReportPeriod::Week:
        return start.toString(QStringLiteral("dd/MM/yy").replace(QChar('/'), sep));
    case ReportPeriod::Month:
        return start.toString(QStringLiteral("MMM yyyy"));
    }
    return {};
}

// Hours and shifts show their day and both ends' times; days, weeks and months show only their
// start.
QString TConsumptionForm::periodText(const ConsumptionPeriod& p) const {
    const QString day = QStringLiteral("dd/MM/yyyy").replace(QChar('/'), ctx_.m.FS.dateSep());
    const QString hhmm = QStringLiteral("HH:mm");
    switch (shown_.period) {
    case ReportPeriod::Hour:
    case ReportPeriod::Shift:
        return p.start.toString(day + QChar(' ') + hhmm) + QChar('-') + p.end.toString(hhmm);
    case ReportPeriod::Day:
        return p.start.toString(QStringLiteral("ddd ") + day);
    case ReportPeriod::Week:
        return QStringLiteral("Week of ") + p.start.toString(day);
    case ReportPeriod::Month:
        return p.start.toString(QStringLiteral("MMMM yyyy"));
    }
    return {};
}

// Columns are Period, one per meter, Total, Estimated and, when priced, Cost. Each period's
// volumes are in the same order as r.meters, so they line up with the headings.
void TConsumptionForm::showTable() {
    const ConsumptionReport& r = shown_.report;
    QStringList columns{QStringLiteral("Period")};
    columns << r.meters << QStringLiteral("Total") << QStringLiteral("Estimated");
    if (r.priced) columns << QStringLiteral("Cost");
    resetTable(*Periods, columns, int(r.periods.size()));
    for (int row = 0; row < int(r.periods.size()); ++row) {
        const ConsumptionPeriod& p = r.periods[size_t(row)];
        int c = 0;
        auto* period = cell(periodText(p), false);
        // The tooltip gives the exact start and end timestamps, which the shortened period text
        // leaves out.
        period->setToolTip(ctx_.m.FS.timestamp(p.start) + QStringLiteral(" to ") +
                           ctx_.m.FS.timestamp(p.end));
        Periods->setItem(row, c++, period);
        for (const auto& v : p.volume)
            Periods->setItem(row, c++, cell(volume(v)));
        Periods->setItem(row, c++, cell(volume(p.total)));
        Periods->setItem(row, c++, cell(p.estimated ? QStringLiteral("yes") : QString(), false));
        // Left unset when the period has no cost, so the Cost cell stays empty.
        if (p.cost) Periods->setItem(row, c, cell(money(*p.cost)));
    }
    Periods->resizeColumnsToContents();
}

// One row per meter, then a last row for the total, as the report orders baseLoad.
void TConsumptionForm::showBaseLoad() {
    const ConsumptionReport& r = shown_.report;
    const QString perHour = r.unit + QStringLiteral("/h");
    QStringList columns{QStringLiteral("Meter"),
                        QStringLiteral("Non-production flow (%1)").arg(perHour),
                        QStringLiteral("Production flow (%1)").arg(perHour),
                        QStringLiteral("Base load %"), QStringLiteral("A year (%1)").arg(r.unit)};
    if (r.priced) columns << QStringLiteral("Cost a year");
    resetTable(*BaseLoadTable, columns, int(r.baseLoad.size()));
    for (int row = 0; row < int(r.baseLoad.size()); ++row) {
        const BaseLoad& b = r.baseLoad[size_t(row)];
        // Rows past the meters are the total row.
        const QString name = row < r.meters.size() ? r.meters[row] : QStringLiteral("Total");
        BaseLoadTable->setItem(row, 0, cell(name, false));
        BaseLoadTable->setItem(row, 1, cell(volume(b.nonProductionFlow)));
        BaseLoadTable->setItem(row, 2, cell(volume(b.productionFlow)));
        BaseLoadTable->setItem(row, 3,
                               cell(b.percent ? ctx_.m.FS.fixed(*b.percent, 1) : QString()));
        // A year ahead is an estimate: whole units say enough.
        BaseLoadTable->setItem(
            row, 4,
            cell(b.yearlyVolume ? ctx_.m.FS.grouped(*b.yearlyVolume, 0, 0).trimmed() : QString()));
        if (b.yearlyCost) BaseLoadTable->setItem(row, 5, cell(money(*b.yearlyCost)));
    }
    BaseLoadTable->resizeColumnsToContents();
    // Every meter and the total in sight, up to a screenful.
    const int rows = std::min(BaseLoadTable->rowCount(), 8);
    BaseLoadTable->setMinimumHeight(BaseLoadTable->horizontalHeader()->height() +
                                    rows * BaseLoadTable->verticalHeader()->defaultSectionSize() +
                                    2 * BaseLoadTable->frameWidth() + 2);
}

// Each meter's bars sit on the previous meter's, so a stack's height equals the period total, and
// the axis scales to the largest total.
void TConsumptionForm::showChart() {
    const ConsumptionReport& r = shown_.report;
    Chart->clearPlottables();
    const int n = int(r.periods.size());
    QVector<double> keys(n);
    for (int k = 0; k < n; ++k)
        keys[k] = k;
    QCPBars* below = nullptr;
    for (int i = 0; i < r.meters.size(); ++i) {
        auto* bars = new QCPBars(Chart->xAxis, Chart->yAxis);
        bars->setName(r.meters[i]);
        // Colours repeat after ten meters.
        const QColor colour = kColours[size_t(i) % std::size(kColours)];
        bars->setPen(QPen(colour.darker(130)));
        bars->setBrush(colour);
        bars->setWidth(0.8);
        QVector<double> values(n);
        for (int k = 0; k < n; ++k)
            values[k] = r.periods[size_t(k)].volume[size_t(i)].value_or(0);
        bars->setData(keys, values, true);
        if (below) bars->moveAbove(below);
        below = bars;
    }
    auto ticker = qSharedPointerCast<QCPAxisTickerText>(Chart->xAxis->ticker());
    ticker->clear();
    // At most kAxisLabels labels: 30 periods give a step of (30+11)/12 = 3, labelling periods 0, 3
    // … 27, ten in all.
    const int step = std::max(1, (n + kAxisLabels - 1) / kAxisLabels);
    for (int k = 0; k < n; k += step)
        ticker->addTick(k, periodLabel(r.periods[size_t(k)].start));
    // Half a bar of margin on each side; with no periods the range still spans -0.6 to 0.6.
    Chart->xAxis->setRange(-0.6, std::max(n, 1) - 0.4);
    double top = 0;
    for (const ConsumptionPeriod& p : r.periods)
        top = std::max(top, p.total.value_or(0));
    // 8% headroom above the highest stack; when every total is zero the axis runs from 0 to 1.
    Chart->yAxis->setRange(0, top > 0 ? top * 1.08 : 1);
    Chart->yAxis->setLabel(r.unit.isEmpty() ? QStringLiteral("Consumption")
                                            : QStringLiteral("Consumption (%1)").arg(r.unit));
    Chart->legend->setVisible(r.meters.size() > 0);
    Chart->replot();
}

// The offered name carries the shown range in ISO dates and the period word from periodName,
// followed by the extension.
QString TConsumptionForm::fileOffered(const QString& extension) const {
    return ctx_.m.userFile(QStringLiteral("Consumption %1 %2 %3.")
                               .arg(shown_.from.toString(Qt::ISODate),
                                    shown_.to.toString(Qt::ISODate), periodName(shown_.period)) +
                           extension);
}

void TConsumptionForm::SaveCsvBtnClick() {
    ctx_.prompts.chooseSaveFile(
        fileOffered(QStringLiteral("csv")), QStringLiteral("CSV files (*.csv)"),
        [this, csv = consumptionCsv(shown_.report)](const QString& path) {
            // An empty path means the dialog was cancelled.
            if (path.isEmpty()) return;
            // QSaveFile writes to a temporary file and replaces the target only on commit, so a
            // failed write leaves any existing file as it was.
            QSaveFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(csv) != csv.size() || !file.commit())
                ctx_.prompts.showNotice(QStringLiteral("Cannot write ") + path);
        });
}

void TConsumptionForm::PrintBtnClick() {
    // Landscape: a column per meter, the page's long side across.
    openPrintDialog(*this, [this](QPrinter& printer) { printTo(printer); });
}

// Prints the same document as the Print button, into a landscape PDF at the chosen path.
void TConsumptionForm::PdfBtnClick() {
    ctx_.prompts.chooseSaveFile(fileOffered(QStringLiteral("pdf")),
                                QStringLiteral("PDF files (*.pdf)"), [this](const QString& path) {
                                    if (path.isEmpty()) return;
                                    QPrinter printer;
                                    printer.setOutputFormat(QPrinter::PdfFormat);
                                    printer.setPageOrientation(QPageLayout::Landscape);
                                    printer.setOutputFileName(path);
                                    // A false return from printTo, meaning an error state or an
                                    // empty file, is reported as a failed write.
                                    if (!printTo(printer))
                                        ctx_.prompts.showNotice(QStringLiteral("Cannot write ") +
                                                                path);
                                });
}

// Three header lines: site and print time; range, period and unit; shifts, non-production time and
// cost. All are drawn from shown_, so they describe the report shown, not the boxes' present
// values.
QStringList TConsumptionForm::headerLines() const {
    const ReportSettings& s = shown_.settings;
    const QString sep(ctx_.m.FS.dateSep());
    const QString day = QStringLiteral("dd/MM/yyyy").replace(QChar('/'), sep);
    const QString hhmm = QStringLiteral("HH:mm");
    QStringList shifts;
    for (const QTime& t : s.shiftStarts)
        shifts << t.toString(hhmm);
    QStringList idle;
    if (s.nonProductionFrom != s.nonProductionTo)
        idle << s.nonProductionFrom.toString(hhmm) + QStringLiteral("-") +
                    s.nonProductionTo.toString(hhmm) + QStringLiteral(" every day");
    if (s.weekendNonProduction) idle << QStringLiteral("Saturday and Sunday");
    const QString unit = shown_.report.unit;
    QString price = QStringLiteral("no price set");
    // A price per 1000 wins; the energy price and specific power are named only when there is none
    // and costPer1000() is above zero.
    if (s.pricePer1000 > 0)
        price = QStringLiteral("%1 per 1000 %2").arg(ctx_.m.FS.plain(s.pricePer1000), unit);
    else if (s.costPer1000() > 0)
        price = QStringLiteral("energy at %1 per kWh, %2 kWh per 1000 %3")
                    .arg(ctx_.m.FS.plain(s.energyPrice), ctx_.m.FS.plain(s.specificPower), unit);
    return {QStringLiteral("Site: ") + QSysInfo::machineHostName() + QStringLiteral("; printed ") +
                ctx_.m.FS.timestamp(ctx_.now()),
            QStringLiteral("From ") + shown_.from.toString(day) + QStringLiteral(" to ") +
                shown_.to.toString(day) + QStringLiteral(", per ") + periodName(shown_.period) +
                QStringLiteral(", in ") +
                (unit.isEmpty() ? QStringLiteral("the log's units") : unit),
            QStringLiteral("Shifts start at ") + shifts.join(QStringLiteral(", ")) +
                QStringLiteral("; non-production time: ") +
                (idle.isEmpty() ? QStringLiteral("none") : idle.join(QStringLiteral(" and "))) +
                QStringLiteral("; cost: ") + price};
}

// The chart is referenced as the resource "chart:1", which printTo registers before setting this
// HTML. Both tables come from the widgets as filled, so the printout matches the screen.
QString TConsumptionForm::printedHtml() const {
    QString html = QStringLiteral("<h2>Corvane Consumption Report</h2>");
    for (const QString& line : headerLines())
        html += QStringLiteral("<p style=\"margin: 0\">") + line.toHtmlEscaped() +
                QStringLiteral("</p>");
    html += QStringLiteral("<p><img src=\"chart:1\" width=\"%1\"></p>").arg(kPrintedChart.width());
    html += QStringLiteral("<p><b>") + summary_.toHtmlEscaped() + QStringLiteral("</b></p>");
    html += htmlTable(*Periods);
    html += QStringLiteral("<h3>Base load</h3>") + htmlTable(*BaseLoadTable);
    return html;
}

// The chart image must be added before setHtml so the image tag can find it. It is rendered at
// twice the pixel density for paper.
bool TConsumptionForm::printTo(QPrinter& printer) {
    QTextDocument doc;
    QFont small = font();
    small.setPointSizeF(8);
    doc.setDefaultFont(small);
    // The chart laid out for the page's width, at twice the resolution for paper.
    doc.addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("chart:1")),
                    Chart->toPixmap(kPrintedChart.width(), kPrintedChart.height(), 2.0).toImage());
    doc.setHtml(printedHtml());
    doc.print(&printer);
    // Fails when the printer is in an error state or, when printing to a file, the file is missing
    // or empty. A real printer has no file name, so only its state counts.
    return printer.printerState() != QPrinter::Error &&
           (printer.outputFileName().isEmpty() || QFileInfo(printer.outputFileName()).size() > 0);
}
