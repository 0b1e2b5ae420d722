/*
 * Drives a log graph window: it reads a log's column headers and values through Reader (an old log
 * on a LogLoader thread, or the latest lines of the live log), lets the user add or remove meters
 * from two lists, and draws each meter as a values graph plus two limit-line graphs on the left or
 * right value axis. Live readings arrive one at a time through AddAPoint, which appends to the
 * drawn series and trims them to LivePointLimit. Each zoom, pan, scale or doubling is recorded in
 * History for Back and Fwd. Display changes go through FormShow, which clears and rereads
 * everything, then redraw the saved meter list once whenRead says the values are there. The
 * updatingLists_ flag must be set around every programmatic change to the two lists, or their
 * index handlers would draw or delete meters.
 */
#include "views/ChartForm.h"

#include "base/DaySerial.h"
#include "base/ErrorAccounting.h"
#include "base/LargeArrays.h"
#include "base/WinPos.h"
#include "views/GraphData.h"
#include "views/HandlerGuard.h"
#include "views/LogLoader.h"
#include "views/MeterGraph.h"
#include "views/PrintDialog.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QRubberBand>
#include <QShowEvent>
#include <QSysInfo>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcustomplot.h>

#include <algorithm>
#include <utility>

namespace {
// Shown by DrawGraph when the log holds no values, just before the window hides itself.
const QString kNoData = QStringLiteral("No data in log file - Start logging and try again");
// A drag shorter than this in either direction is a click, not a zoom.
constexpr int kZoomMinPixels = 8;
// Rotated time labels stand at least 20 pixels apart.
constexpr int kTimeLabelPitch = 40;

// Time labels worded for the spacing of the ticks, so that neighbouring ticks never read
// the same.
class TimeTicker : public QCPAxisTickerDateTime {
protected:
    // Picks the label format from the snapped step before the base class builds the ticks, so both
    // use the same spacing.
    void generate(const QCPRange& range, const QLocale& locale, QChar formatChar, int precision,
                  QVector<double>& ticks, QVector<double>* subTicks,
                  QVector<QString>* tickLabels) override {
        setDateTimeFormat(timeTickFormat(getTickStep(range), range.lower, range.upper));
        QCPAxisTickerDateTime::generate(range, locale, formatChar, precision, ticks, subTicks,
                                        tickLabels);
    }
    // Log times are whole seconds: no tick stands between two of them. Below a day the
    // step is one a clock face divides into, so every tick falls on a time its label can
    // show (a 2.5-second step would label 21:57:27.5 as 21:57:27).
    double getTickStep(const QCPRange& range) override {
        // Steps in axis seconds, from one second to one day; the list runs in rising order so the
        // loop stops at the smallest step at least as big as the base one.
        static constexpr double kClockSteps[] = {1,    2,    5,     10,    15,    30,
                                                 60,   120,  300,   600,   900,   1800,
                                                 3600, 7200, 10800, 21600, 43200, 86400};
        // Worked case: a base step of 2.5 becomes 5, one of 40000 becomes 43200, and anything
        // above 86400 is kept as it is.
        const double step = QCPAxisTickerDateTime::getTickStep(range);
        for (const double clock : kClockSteps)
            if (step <= clock) return clock;
        return step;
    }
};

// Joined with newlines into HintsMemo; the empty strings become blank separating lines and also
// count towards the memo's height.
const QStringList kHints{
    QStringLiteral("If you cannot see all the points in the graph, click Auto-Scale"),
    QString(),
    QStringLiteral("Left Mouse button:"),
    QStringLiteral("   Drag and drop - top left to bottom right - zoom"),
    QStringLiteral("   Drag and drop - bottom right to top left - undo zoom"),
    QStringLiteral("     (better to use Back and Fwd buttons than Undo Zoom)"),
    QString(),
    QStringLiteral("Right mouse button:"),
    QStringLiteral("   Drag to pan"),
    QString(),
    QStringLiteral("All movements must start within the plot area, but you can extend beyond"),
    QString(),
    QStringLiteral("If you have a wheel mouse, "),
    QStringLiteral("click in Remove Meter and wheel to quickly remove all"),
    QStringLiteral("click in Add Meterand wheel to quickly add all"),
    QString(),
    QStringLiteral("Choose axes in Meter / Param selection"),
    QStringLiteral("Left axis - series points are circles, grid is grey, title is black"),
    QStringLiteral("Right axis - series points are diamonds grid is blue, title is blue"),
    QString(),
    QStringLiteral("Click on an axis (right on the line) to autoscale that axis"),
    QString(),
    QStringLiteral("If the current point is in view and the next point will be out of view the"),
    QStringLiteral("graph will scroll so the latest point is always visible."),
    QStringLiteral("To stop the scrolling pan or zoom so the last point is not in view"),
    QString(),
    QStringLiteral("Choose Dots, Lines or Both to vary the display (stop logging to change this)"),
    QStringLiteral("Note that joining the dots is not strictly correct"),
    QStringLiteral("Values are unknown between readings logged"),
};

// Log times are day serials and the x axis runs in seconds; the code elsewhere treats 1/86400 of a
// serial as one second.
double secs(double serial) {
    return daySerialToAxisSeconds(serial);
}
double serialOf(double seconds) {
    return axisSecondsToDaySerial(seconds);
}

// Parented to the window, so Qt deletes each label with it.
QLabel* label(QWidget* parent, const QString& text) {
    return new QLabel(text, parent);
}

// A push button with its tooltip, parented to the window.
QPushButton* button(QWidget* parent, const QString& text, const QString& hint) {
    auto* b = new QPushButton(text, parent);
    b->setToolTip(hint);
    return b;
}
} // namespace

// Indexed by each series' colour slot; there are exactly MaxSeries entries, one per series the
// plot can hold.
const std::array<QColor, PlotSeries::MaxSeries> TChartForm::MyColours{
    QColor(255, 0, 0),   QColor(128, 128, 128), QColor(0, 128, 0),   QColor(255, 0, 255),
    QColor(0, 255, 255), QColor(0, 0, 128),     QColor(128, 0, 128), QColor(128, 0, 0)};

// Controls are built before the chart is set up, because setUpChart wires up Chart1 and reads
// AddMeter, both created in buildControls.
TChartForm::TChartForm(AppContext& ctx, TWinPos& winPos, const QString& placeName)
    : Reader(ctx), ctx_(ctx), m_(ctx.m), winPos_(winPos), placeName_(placeName) {
    setWindowTitle(QStringLiteral("Corvane Graph"));
    buildControls();
    setUpChart();
    resize(980, 640);
    // The saved window position is read ("R") only when there is a users directory and a place
    // name to key it by; closeEvent writes it back under the same condition.
    if (!m_.UsersDirectory.isEmpty() && !placeName_.isEmpty()) {
        QString rw = QStringLiteral("R");
        winPos_.DoForm(rw, this, m_.UsersDirectory, placeName_);
    }
}

// Creates every control, lays them out, and connects their signals; the chart itself is configured
// later in setUpChart.
void TChartForm::buildControls() {
    Label1 = label(this, QStringLiteral("Add Meter:"));
    AddMeter = new QComboBox(this);
    AddMeter->setToolTip(QStringLiteral("add a meter to the graph"));
    Label2 = label(this, QStringLiteral("Remove Meter:"));
    DeleteMeter = new QComboBox(this);
    DeleteMeter->setToolTip(QStringLiteral("remove a meter from the graph"));
    // Both lists keep a width of at least 14 characters however short their entries are.
    for (QComboBox* c : {AddMeter, DeleteMeter}) {
        c->setMinimumContentsLength(14);
        c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    }

    Label4 = label(this, QStringLiteral("Can't see points in the graph? --->"));
    Label4->setStyleSheet(QStringLiteral("color: green; font-weight: bold;"));
    AutoScale = button(this, QStringLiteral("Auto-Scale"),
                       QStringLiteral("fits all values into visible graph"));
    DoubleY = button(this, QStringLiteral("Double Y Axis"),
                     QStringLiteral("Double the scale of the Y axis"));
    DoubleX = button(this, QStringLiteral("Double X Axis"),
                     QStringLiteral("Double the scale of the X axis"));
    BackBtn = button(this, QStringLiteral("Back"), QStringLiteral("show previous screen scaling"));
    FwdBtn = button(this, QStringLiteral("Fwd"), QStringLiteral("show next screen scaling"));
    PrintChart = button(this, QStringLiteral("PrintChart"),
                        QStringLiteral("Prints the current chart on a single page"));
    // View buttons stay off until DrawGraph draws the first meter; Back and Fwd follow History
    // through updateHistoryButtons.
    for (QPushButton* b : {AutoScale, DoubleY, DoubleX, BackBtn, FwdBtn})
        b->setEnabled(false);
    PrintChart->setShortcut(QKeySequence::Print);
    BackBtn->setShortcut(QKeySequence::Back);
    FwdBtn->setShortcut(QKeySequence::Forward);

    const QString styleHint = QStringLiteral(
        "Choose Dots, Lines or Both to vary the display (stop logging to change this)");
    rbDots = new QRadioButton(QStringLiteral("Dots"), this);
    rbLines = new QRadioButton(QStringLiteral("Lines"), this);
    rbBoth = new QRadioButton(QStringLiteral("Both"), this);
    for (QRadioButton* r : {rbDots, rbLines, rbBoth})
        r->setToolTip(styleHint);
    // Dots is the starting style; addValues reads these buttons each time it draws a series.
    rbDots->setChecked(true);

    // A pair of arrow buttons standing in for a spin box; UpDown1Click keeps the size between 2
    // and 5, and DotLineSizelbl shows the current value.
    UpDown1 = new QWidget(this);
    UpDown1->setToolTip(QStringLiteral("Change the size of the dots.  Values allowed: 2 - 5"));
    UpDown1Left = new QToolButton(UpDown1);
    UpDown1Left->setArrowType(Qt::LeftArrow);
    UpDown1Right = new QToolButton(UpDown1);
    UpDown1Right->setArrowType(Qt::RightArrow);
    auto* arrows = new QHBoxLayout(UpDown1);
    arrows->setContentsMargins(0, 0, 0, 0);
    arrows->setSpacing(0);
    arrows->addWidget(UpDown1Left);
    arrows->addWidget(UpDown1Right);
    DotLineSizelbl = label(this, QStringLiteral("3"));

    Label5 = label(this, QStringLiteral("Average Over:"));
    // Read again by plotPoints each time a meter is drawn; text that is not a whole number of at
    // least 1 is reset to "1" there.
    AverageOveredt = new QLineEdit(QStringLiteral("1"), this);
    AverageOveredt->setToolTip(QStringLiteral("Number of readings to average (moving average)"));
    AverageOveredt->setMaximumWidth(50);
    AverageOverbtn =
        button(this, QStringLiteral("Go"), QStringLiteral("Apply Average Over setting"));
    AveragedOverTolbl = label(this, QString());
    AveragedOverTolbl->setStyleSheet(QStringLiteral("font-weight: bold;"));

    Coords = label(this, QStringLiteral("Click a point in the grid for its coordinates:"));
    Coords->setWordWrap(true);
    Coords->setFixedWidth(210);
    CoordsMemo = new QPlainTextEdit(this);
    CoordsMemo->setReadOnly(true);
    CoordsMemo->setToolTip(QStringLiteral("Meter, Date & Time, Value"));
    // Three lines tall: Chart1MouseDown writes the meter name, the time and the value, one per
    // line.
    CoordsMemo->setFixedHeight(3 * fontMetrics().lineSpacing() + 12);
    CoordsMemo->setFixedWidth(210);
    CoordsMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    Label3 = label(this, QStringLiteral("Hint - mouse over"));
    Label3->setStyleSheet(QStringLiteral("text-decoration: underline;"));
    // Hover on this label is caught in eventFilter to show and hide the hints.
    Label3->installEventFilter(this);

    progressTimer_ = new QTimer(this);
    // Single-shot: showProgress restarts it itself while a read is still running.
    progressTimer_->setSingleShot(true);
    connect(progressTimer_, &QTimer::timeout, this, &TChartForm::showProgress);

    Chart1 = new QCustomPlot(this);
    Chart1->setToolTip(QStringLiteral("Use Auto-Scale To show all the points in the graph"));
    // Smaller, the time labels leave the value axes too short for their titles.
    Chart1->setMinimumSize(480, 420);
    // Resizes of the chart are caught in eventFilter to set how many time ticks fit.
    Chart1->installEventFilter(this);

    // A child of the chart, so it floats over the plot when shown instead of taking room in the
    // layout.
    HintsMemo = new QPlainTextEdit(Chart1);
    HintsMemo->setReadOnly(true);
    HintsMemo->setPlainText(kHints.join(QChar('\n')));
    HintsMemo->setStyleSheet(QStringLiteral("background: #ffffe1;"));
    HintsMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    HintsMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    int widest = 0;
    for (const QString& line : kHints)
        widest = std::max(widest, HintsMemo->fontMetrics().horizontalAdvance(line));
    // Wide enough for the longest hint plus padding, and tall enough for every line, blank ones
    // included.
    HintsMemo->resize(widest + 40,
                      int(kHints.size()) * HintsMemo->fontMetrics().lineSpacing() + 20);
    HintsMemo->move(70, 10);
    HintsMemo->hide();

    // The meters and the view buttons across the window, then the drawing and averaging rows
    // beside the coordinates box: narrow enough for a small screen.
    auto* meters = new QHBoxLayout;
    // The meter row; the stretch pushes the hint label to the right edge.
    meters->addWidget(Label1);
    meters->addWidget(AddMeter);
    meters->addWidget(Label2);
    meters->addWidget(DeleteMeter);
    meters->addStretch();
    meters->addWidget(Label3);

    auto* views = new QHBoxLayout;
    views->addWidget(Label4);
    for (QPushButton* b : {AutoScale, DoubleY, DoubleX, BackBtn, FwdBtn, PrintChart})
        views->addWidget(b);
    views->addStretch();

    auto* style = new QHBoxLayout;
    for (QWidget* w :
         {static_cast<QWidget*>(rbDots), static_cast<QWidget*>(rbLines),
          static_cast<QWidget*>(rbBoth), UpDown1, static_cast<QWidget*>(DotLineSizelbl)})
        style->addWidget(w);
    style->addStretch();
    auto* average = new QHBoxLayout;
    average->addWidget(Label5);
    average->addWidget(AverageOveredt);
    average->addWidget(AverageOverbtn);
    average->addWidget(AveragedOverTolbl, 1);

    auto* coords = new QVBoxLayout;
    coords->addWidget(Coords);
    coords->addWidget(CoordsMemo);
    coords->addStretch();

    // Rows 0 and 1 span both columns; the coordinates box fills column 1 of rows 2 and 3, beside
    // the style and average rows.
    auto* controls = new QGridLayout;
    controls->addLayout(meters, 0, 0, 1, 2);
    controls->addLayout(views, 1, 0, 1, 2);
    controls->addLayout(style, 2, 0);
    controls->addLayout(average, 3, 0);
    controls->addLayout(coords, 2, 1, 2, 1);
    controls->setColumnStretch(0, 1);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(6, 6, 6, 6);
    column->addLayout(controls);
    column->addWidget(Chart1, 1);

    // Choosing an entry acts at once, so a mouse wheel over a list adds or removes meter
    // after meter.
    connect(AddMeter, &QComboBox::currentIndexChanged, this, [this](int index) {
        // Programmatic changes are ignored through updatingLists_, as is index -1; the current
        // index is then set back to -1 so no entry stays selected.
        if (updatingLists_ || index < 0) return;
        const QString text = AddMeter->itemText(index);
        DrawGraph(text);
        setListIndex(AddMeter, -1);
    });
    connect(DeleteMeter, &QComboBox::currentIndexChanged, this, [this](int index) {
        // DeleteMeterChange reads the current text itself, so only a real user choice needs to
        // reach it.
        if (!updatingLists_ && index >= 0) DeleteMeterChange();
    });
    // Only the button records the new view in History; other callers pass false.
    connect(AutoScale, &QPushButton::clicked, this, [this] { AutoScaleClick(true); });
    connect(DoubleX, &QPushButton::clicked, this, &TChartForm::DoubleXClick);
    connect(DoubleY, &QPushButton::clicked, this, &TChartForm::DoubleYClick);
    connect(BackBtn, &QPushButton::clicked, this, &TChartForm::BackBtnClick);
    connect(FwdBtn, &QPushButton::clicked, this, &TChartForm::FwdBtnClick);
    connect(PrintChart, &QPushButton::clicked, this, &TChartForm::PrintChartClick);
    connect(rbDots, &QRadioButton::clicked, this, &TChartForm::rbDotsClick);
    connect(rbLines, &QRadioButton::clicked, this, &TChartForm::rbLinesClick);
    connect(rbBoth, &QRadioButton::clicked, this, &TChartForm::rbBothClick);
    // The left arrow makes dots and lines smaller, the right arrow makes them bigger.
    connect(UpDown1Left, &QToolButton::clicked, this, [this] { UpDown1Click(false); });
    connect(UpDown1Right, &QToolButton::clicked, this, [this] { UpDown1Click(true); });
    connect(AverageOverbtn, &QPushButton::clicked, this, &TChartForm::AverageOverbtnClick);
}

// Sets up the time axis, the two value axes with their grids, the legend column, the empty-chart
// prompt and the mouse handling.
void TChartForm::setUpChart() {
    Chart1->setBackground(Qt::white);
    // Long live series draw as fast polylines.
    Chart1->setPlottingHint(QCP::phFastPolylines, true);

    auto ticker = QSharedPointer<TimeTicker>::create();
    // The axis holds the wall-clock time read as UTC (see daySerialToAxisSeconds).
    ticker->setDateTimeSpec(Qt::UTC);
    QCPAxis* x = Chart1->xAxis;
    // The custom ticker snaps steps to clock intervals, and its labels are turned upright so many
    // fit along the axis.
    x->setTicker(ticker);
    x->setTickLabelRotation(90);
    x->setSubTicks(false);

    // While no meter is drawn the empty chart says what to do.
    invite_ = new QCPItemText(Chart1);
    // Placed by axis-rect ratio, so it stays centred whatever the axis ranges are.
    invite_->position->setType(QCPItemPosition::ptAxisRectRatio);
    invite_->position->setCoords(0.5, 0.5);
    invite_->setText(QStringLiteral("Choose a meter in \"Add Meter\" to draw its values"));
    invite_->setColor(QColor(0, 128, 0));
    invite_->setClipToAxisRect(false);
    QCPAxis* left = Chart1->yAxis;
    QCPAxis* right = Chart1->yAxis2;
    // The right axis, with its grid, only while a meter is drawn on it.
    connect(Chart1, &QCustomPlot::beforeReplot, this, [this, right] {
        // Worked out again before every replot, so adding or removing meters shows and hides the
        // prompt and the right axis without anything else tracking it.
        invite_->setVisible(Plot.count() == 0 && AddMeter->count() > 0);
        right->setVisible(Plot.countOn(false) > 0);
    });
    // Left and right grids are told apart by colour: grey for the left, blue for the right,
    // matching the axis titles.
    right->setTickLabels(true);
    left->grid()->setPen(QPen(QColor(128, 128, 128), 0, Qt::DotLine));
    right->grid()->setVisible(true);
    right->grid()->setPen(QPen(QColor(0, 0, 255), 0, Qt::DotLine));
    left->setLabelColor(Qt::black);
    right->setLabelColor(QColor(0, 0, 255));

    // The legend stands beside the plot, at its top.
    auto* beside = new QCPLayoutGrid;
    // The legend gets a second layout column whose tiny stretch factor leaves almost all the width
    // to the plot.
    Chart1->plotLayout()->addElement(0, 1, beside);
    Chart1->plotLayout()->setColumnStretchFactor(1, 0.001);
    beside->addElement(0, 0, Chart1->legend);
    // An empty element under the legend takes up the rest of the height, which keeps the legend at
    // the top.
    beside->addElement(1, 0, new QCPLayoutElement(Chart1));
    beside->setRowStretchFactor(0, 0.001);
    Chart1->legend->setVisible(true);
    Chart1->legend->setFillOrder(QCPLegend::foRowsFirst);

    // Shows the zoom rectangle while the left button is dragged.
    band_ = new QRubberBand(QRubberBand::Rectangle, Chart1);
    connect(Chart1, &QCustomPlot::mousePress, this, &TChartForm::onMousePress);
    connect(Chart1, &QCustomPlot::mouseMove, this, &TChartForm::onMouseMove);
    connect(Chart1, &QCustomPlot::mouseRelease, this, &TChartForm::onMouseRelease);
    connect(Chart1, &QCustomPlot::axisClick, this,
            [this](QCPAxis* axis, QCPAxis::SelectablePart part, QMouseEvent*) {
                // A click on the axis line or its tick labels rescales that axis; clicks on the
                // title or elsewhere are ignored.
                if (part == QCPAxis::spAxis || part == QCPAxis::spTickLabels) Chart1ClickAxis(axis);
            });
    // After each replot, Chart1AfterDraw stores the first view drawn with meters in History.
    connect(Chart1, &QCustomPlot::afterReplot, this, &TChartForm::Chart1AfterDraw);
}

// ---- the log -------------------------------------------------------------------------

bool TChartForm::ReadLogFileHeaders(const QString& LogFileName) {
    // Another log's columns: the one being read is not wanted any more.
    cancelReading();
    // A missing companion is told once for a log, not at every "Go". The live log's
    // configuration is the one being logged: read again during a run, it would set the
    // meters' states back in the middle of a round.
    const bool liveRun = m_.InLoggingLoop && !m_.IsGraphingOldLogs;
    // liveRun skips the configuration; a missing-configuration notice is remembered in
    // configToldMissing_, which startClean clears for the next old log.
    if (readConfigFile && !liveRun)
        configToldMissing_ = loadLogConfig(ctx_, LogFileName, readConfigFile, configToldMissing_);
    // AddMeter is emptied whether or not the headers were read, under the guard flag, so the
    // clearing triggers no drawing.
    const bool ok = Reader.ReadLogFileHeaders(LogFileName);
    setListIndex(AddMeter, -1);
    updatingLists_ = true;
    AddMeter->clear();
    updatingLists_ = false;
    // History arrays are reset only when a new header set was read.
    if (ok) {
        AddMetersToCombo();
        History.resetArrays();
    }
    // An empty or unreadable log leaves the Add list disabled.
    AddMeter->setEnabled(AddMeter->count() > 0);
    return ok;
}

// Lists every log column not already drawn, so a meter is never offered in both lists.
void TChartForm::AddMetersToCombo() {
    for (int i = 0; i < Reader.YRecCount; ++i) {
        const QString& l = Reader.Yrecs[size_t(i)].MLabel;
        // addToAddMeter keeps the list sorted and skips duplicates.
        if (!isPlotted(l)) addToAddMeter(l);
    }
}

// Resets the window to an empty chart and reads the current log again: every plotted meter is
// removed, both lists and all counters are cleared, then headers and values are reread.
void TChartForm::FormShow() {
    guarded(ctx_, QStringLiteral("Error in: TChartForm.FormShow: "), ErrorLevel::Counted, [&] {
        Plot.time = {};
        // While a log is read nothing is drawn: the meters drawn before it stay the ones to
        // draw again.
        if (!isReading()) OldMetersInPlot = Plot.labels();
        // Removed from the last one back, each through DeleteMeterChange, so its graphs leave the
        // chart and its axis titles are cleared as it goes.
        for (int p = Plot.count() - 1; p >= 0; --p) {
            setListIndex(DeleteMeter, DeleteMeter->findText(Plot.at(p).label));
            DeleteMeterChange();
        }
        updatingLists_ = true;
        AddMeter->clear();
        DeleteMeter->clear();
        updatingLists_ = false;
        // Only Plot and the reader counts are cleared here; OldMetersInPlot keeps the labels for
        // ChangeDotsLines and AverageOverbtnClick to redraw.
        Plot.clear();
        Reader.PointCount = 0;
        History.resetCounters();
        Scrolling = DoneFirst = false;
        LastPointInView = false;
        ShowWholeRun = true;
        LastPointXVal = 0;
        for (QPushButton* b : {DoubleX, DoubleY, AutoScale, BackBtn, FwdBtn})
            b->setEnabled(false);
        AddMeter->setEnabled(false);
        DeleteMeter->setEnabled(false);

        // Headers come first: the loader and the live read both need the column count and the
        // labels.
        ReadLogFileHeaders(m_.CombLogFileName);
        // Times shared by unaveraged series belong to the old values and are rebuilt by
        // plotPoints.
        logTimes_.reset();
        LogFileHasData = false;
        // Old logs are read in the background and finish in logRead; the live log is read right
        // away with at most LivePointLimit + 1 lines.
        if (m_.IsGraphingOldLogs) {
            // An old log is read whole, on a thread of its own: the window stays usable.
            startReading();
        } else {
            // The live graph shows the latest points only: a long log need not be read
            // whole while the logging run waits.
            LogFileHasData = Reader.ReadLogFileData(m_.CombLogFileName, LivePointLimit + 1);
            // Reports bad log times and takes the time range from the reader.
            logTaken();
        }
    });
}

// Switches the window to a given old log: hidden first, so the show() at the end goes through
// showEvent and FormShow with the new file name.
void TChartForm::showOldLog(const QString& fileName) {
    hide();
    startClean();
    m_.CombLogFileName = fileName;
    m_.ConfigBeenRead = false;
    m_.IsGraphingOldLogs = true;
    // Shows the log's file name in the title, without its folder.
    setWindowTitle(QStringLiteral("Values From ") + QFileInfo(fileName).fileName());
    show();
}

// Shared by both read paths: warns of bad times the reader found, and sets the plotted time range
// only when there are values.
void TChartForm::logTaken() {
    for (const QString& message : badTimeMessages(Reader.Found, m_.CombLogFileName))
        ctx_.prompts.showMessage(message);
    if (LogFileHasData) Plot.time = {Reader.XAxisMinV, Reader.XAxisMaxV};
}

void TChartForm::startReading() {
    // Owned by the window through its parent; logRead or cancelReading releases it.
    loader_ = new LogLoader(Reader.pathOf(m_.CombLogFileName), m_.FS, Reader.Yrecs.size(), this);
    connect(loader_, &LogLoader::finished, this, &TChartForm::logRead);
    // Meters are picked once their values are there.
    AddMeter->setEnabled(false);
    loader_->start();
    // The progress dialog appears only if the read is still going after ProgressAfterMs.
    progressTimer_->start(ProgressAfterMs);
}

// Drops a read in progress: its finished signal is disconnected first so logRead cannot run for
// it, and any queued redraws go with it.
void TChartForm::cancelReading() {
    if (!loader_) return;
    loader_->disconnect(this);
    loader_->cancel();
    loader_ = nullptr;
    afterRead_.clear();
    drawFirstWhenRead_ = false;
    progressTimer_->stop();
    if (progress_) progress_->reset();
}

// Runs when the loader finishes: takes its values, releases it with deleteLater because its own
// signal is still being handled, then runs the actions queued while it read.
void TChartForm::logRead() {
    guarded(ctx_, QStringLiteral("Error in: TChartForm.FormShow: "), ErrorLevel::Counted, [&] {
        LogData data = loader_->take();
        loader_->deleteLater();
        loader_ = nullptr;
        progressTimer_->stop();
        if (progress_) progress_->reset();
        // takeData reports whether the log held values; DrawGraph refuses to draw without them.
        LogFileHasData = Reader.takeData(std::move(data), m_.CombLogFileName);
        logTaken();
        AddMeter->setEnabled(AddMeter->count() > 0);
    });
    // The queue is swapped out before running, so an action that starts a new read queues its own
    // actions into a fresh list instead of the one being run.
    std::vector<std::function<void()>> then;
    then.swap(afterRead_);
    for (const auto& f : then)
        f();
    // Draws the first meter once per old log opened; std::exchange clears the request as it reads
    // it.
    if (std::exchange(drawFirstWhenRead_, false)) drawFirstMeter();
}

void TChartForm::drawFirstMeter() {
    // Unless meters were asked for meanwhile: the first one the graph can place.
    if (!LogFileHasData || Plot.count() > 0) return;
    // The first column in log order whose parameter type maps to a parameter slot is drawn.
    for (int i = 0; i < Reader.YRecCount; ++i) {
        const TYRec& r = Reader.Yrecs[size_t(i)];
        Side side;
        if (sideOf(r.ParamType, side)) {
            DrawGraph(r.MLabel);
            return;
        }
    }
}

// Runs the action now, or after the read in progress ends, in the order it was queued.
void TChartForm::whenRead(std::function<void()> then) {
    if (isReading())
        afterRead_.push_back(std::move(then));
    else
        then();
}

// Called by the timer every 100 ms while reading; progress is scaled to whole percent.
void TChartForm::showProgress() {
    if (!loader_) return;
    if (!progress_) {
        // Shown beside the window, never as a modal loop of its own.
        progress_ = new QProgressDialog(this);
        progress_->setRange(0, 100);
        progress_->setMinimumDuration(0);
        progress_->setAutoReset(false);
        // Cancelling closes the whole window, not just the dialog.
        connect(progress_, &QProgressDialog::canceled, this, [this] {
            cancelReading();
            close();
        });
    }
    progress_->setWindowTitle(windowTitle());
    progress_->setLabelText(QStringLiteral("Reading ") + QFileInfo(m_.CombLogFileName).fileName());
    progress_->setValue(int(100 * loader_->progress()));
    if (!progress_->isVisible()) progress_->show();
    progressTimer_->start(100);
}

// ---- plotting ------------------------------------------------------------------------

bool TChartForm::sideOf(const QString& ParamType, Side& side) const {
    // Searches the slots from the last to the first, so if two slots share a type the highest one
    // wins; an empty type never matches.
    for (int i = ParamSlots - 1; i >= 0; --i) {
        if (!ParamType.isEmpty() && m_.P.ParamMPTypes[size_t(i)] == ParamType) {
            side.slot = i;
            side.axis = m_.P.ParamAxes[size_t(i)];
            side.name = m_.P.ParamNames[size_t(i)];
            return true;
        }
    }
    return false;
}

QCPGraph* TChartForm::graphOf(int series, PlotSeries::Graph g) const {
    // Maps a series and one of its three graphs to the chart's graph index through
    // PlotSeries::graphIndex.
    return Chart1->graph(PlotSeries::graphIndex(series, g));
}

bool TChartForm::isPlotted(const QString& MLabel) const {
    return Plot.contains(MLabel);
}

void TChartForm::showDrawError() {
    ctx_.prompts.showMessage(
        QStringLiteral("Error trying to draw graph - Please stop logging choose Line / Offline "
                       "and check ") +
        m_.CRLF + QStringLiteral("Meter / Param Selection and Adapter / Meter Config.") + m_.CRLF +
        QStringLiteral("Correct any errors and try again"));
}

// Builds the values graph for one series: pen width is DotLineSize, lines are drawn unless Dots is
// checked, and markers are drawn unless Lines is checked.
QCPGraph* TChartForm::addValues(QCPAxis* valueAxis, const PlotSeries::Series& s) {
    auto* g = new MeterGraph(Chart1->xAxis, valueAxis, s.points);
    const QColor colour = MyColours[size_t(s.colour)];
    QPen pen(colour);
    pen.setWidth(DotLineSize);
    g->setPen(pen);
    const bool dots = rbDots->isChecked();
    g->setLineStyle(dots ? QCPGraph::lsNone : QCPGraph::lsLine);
    if (dots || rbBoth->isChecked()) {
        const auto shape = s.left ? QCPScatterStyle::ssCircle : QCPScatterStyle::ssDiamond;
        // Marker size is twice the dot size plus one: a size of 3 gives 7-pixel circles on the
        // left axis or diamonds on the right.
        g->setScatterStyle(QCPScatterStyle(shape, colour, colour, 2 * DotLineSize + 1));
    }
    g->setName(s.label);
    return g;
}

QCPGraph* TChartForm::addLimitLine(QCPAxis* valueAxis, const QColor& colour, int width) {
    // Limit lines have no title: clicks and the legend pass them by.
    auto* g = new QCPGraph(Chart1->xAxis, valueAxis);
    // Kept out of the legend, and its empty name also makes Chart1MouseDown skip it.
    g->removeFromLegend();
    g->setPen(QPen(colour, width));
    return g;
}

// Draws one meter, or removes it if it is already drawn, so choosing it again works as a toggle;
// while a read runs the request waits in afterRead_.
void TChartForm::DrawGraph(const QString& MLabel) {
    if (isReading()) {
        // Drawn once the values are read.
        afterRead_.push_back([this, MLabel] { DrawGraph(MLabel); });
        return;
    }
    guarded(ctx_, QStringLiteral("Error in: DrawGraph: "), ErrorLevel::Counted, [&] {
        // With no values in the log, the window tells the user and hides.
        if (!LogFileHasData) {
            ctx_.prompts.showMessage(kNoData);
            hide();
            return;
        }
        const int rec = Reader.FindYRecPos(MLabel);
        if (rec < 0) {
            WriteErrors(ctx_, QStringLiteral("Unable to draw graph for"), MLabel,
                        ErrorLevel::Counted);
            showDrawError();
            return;
        }
        const TYRec& r = Reader.Yrecs[size_t(rec)];
        Side side;
        if (!sideOf(r.ParamType, side)) {
            WriteErrors(ctx_, QStringLiteral("Unable to get axis for"), r.ParamType,
                        ErrorLevel::Counted);
            showDrawError();
            return;
        }
        // Already drawn: it is removed instead, through the Remove list.
        if (isPlotted(MLabel)) {
            setListIndex(DeleteMeter, DeleteMeter->findText(MLabel));
            DeleteMeterChange();
            return;
        }
        const bool left = side.left();
        // Plot.add returns -1 once MaxSeries meters are drawn.
        const int slot = Plot.add(MLabel, left);
        if (slot < 0) {
            ctx_.prompts.showMessage(QStringLiteral("Maximum meters in plot is ") +
                                     QString::number(PlotSeries::MaxSeries) +
                                     QStringLiteral(".  Please delete one before adding another."));
            return;
        }
        // The limit lines share the series' colour; the upper one is drawn twice as thick.
        const QColor colour = MyColours[size_t(Plot.at(slot).colour)];
        // withAxisTitle adds the parameter name to the axis title with an "L: " or "R: " prefix; a
        // right-side meter whose axis is not "R" draws on yAxis2 without changing its title.
        if (left)
            Chart1->yAxis->setLabel(withAxisTitle(Chart1->yAxis->label(), "L: ", side.name));
        else if (side.axis == QStringLiteral("R"))
            Chart1->yAxis2->setLabel(withAxisTitle(Chart1->yAxis2->label(), "R: ", side.name));
        // Added in the order values, lower limit, upper limit, which is the order graphOf and
        // DeleteMeterChange expect for this series.
        QCPAxis* valueAxis = left ? Chart1->yAxis : Chart1->yAxis2;
        addValues(valueAxis, Plot.at(slot));
        QCPGraph* low = addLimitLine(valueAxis, colour, 1);
        QCPGraph* high = addLimitLine(valueAxis, colour, 2);

        // Limit levels are set for every plotted series before plotPoints reads this one's lowLine
        // and highLine.
        SetULLimits();
        plotPoints(low, high, r, slot);

        // The view buttons come on with the first meter drawn.
        if (Plot.count() == 1) {
            for (QPushButton* b : {AutoScale, DoubleX, DoubleY})
                b->setEnabled(true);
        }
        updatingLists_ = true;
        DeleteMeter->addItem(MLabel);
        updatingLists_ = false;
        setListIndex(DeleteMeter, -1);
        DeleteMeter->setEnabled(true);
        // The meter moves from the Add list to the Remove list, with no entry left current in
        // either.
        removeFromList(AddMeter, MLabel);
        AddMeter->setEnabled(AddMeter->count() > 0);
        // The first meter fits every axis; a later one that is first on its side scales only that
        // axis, leaving the view already chosen on the other axes alone.
        if (Plot.count() == 1) {
            fitToData();
        } else if (Plot.countOn(left) == 1) {
            // The first meter on this side: its axis is scaled to it at once.
            const PlotSeries::Range range = Plot.axisRange(left);
            if (!range.empty()) ScaleAxis(valueAxis, range.lo, range.hi);
        }
        // Meters added one after the other are drawn together once, not a full chart each.
        Chart1->replot(QCustomPlot::rpQueuedReplot);
    });
}

// Fills the values and limit-line graphs of one series from the reader's columns, widens the
// series' range, and updates the averaging label and the live-scroll state.
void TChartForm::plotPoints(QCPGraph* low, QCPGraph* high, const TYRec& r, int slot) {
    // P is how many log lines the reader holds; start is where the drawn part begins (live logs
    // skip older lines).
    const int P = Reader.PointCount;
    const int start = firstPlottedIndex(P, m_.IsGraphingOldLogs);
    int N = 1;
    // Bad or non-positive text is reset to 1 without a message; AverageOverbtnClick checks it with
    // a message before calling.
    if (!parseWholeNumber(AverageOveredt->text(), N) || N < 1) {
        AverageOveredt->setText(QStringLiteral("1"));
        N = 1;
    }
    // The window must fit in the lines that are drawn (all of an old log, 3001 live).
    const int available = P - start;
    // Worked case: 100 lines from start 0 with N = 100 is refused and reset to 1, while N = 99
    // leaves one averaged point.
    if (N >= available && N > 1) {
        ctx_.prompts.showMessage(QStringLiteral("Cannot average over ") + QString::number(N) +
                                 QStringLiteral(" points - only ") + QString::number(available) +
                                 QStringLiteral(" in the graph!"));
        AverageOveredt->setText(QStringLiteral("1"));
        N = 1;
    }

    SeriesSummary& points = *Plot.at(slot).points;
    // Starts as the latest log time; the branches below narrow it to the last time that actually
    // has a value.
    double lastPlotted = P > 0 ? Reader.Xvals[size_t(P) - 1] : 0;
    if (N == 1) {
        // Not averaged, the usual case: the readings as they are (a missing one a gap) at
        // the log's times, which every such meter shares.
        const auto from = size_t(start) + 1;
        // The converted times are built once and shared by every unaveraged series until the log's
        // times change.
        if (!logTimes_) {
            auto times = std::make_shared<LogValues>(size_t(P));
            prepareForFilling(*times);
            for (size_t j = 0; j < size_t(P); ++j)
                (*times)[j] = secs(Reader.Xvals[j]);
            logTimes_ = std::move(times);
        }
        // Values from line start + 1 on; the sorted flag is passed along with the shared times.
        points.assign(logTimes_, r.YVals, from, Reader.XvalsSorted);
        size_t last = size_t(P);
        // Trailing missing readings are passed over, so the averaging label reports the last real
        // value.
        while (last > from && SeriesSummary::missing((*r.YVals)[last - 1]))
            --last;
        if (last > from) lastPlotted = Reader.Xvals[last - 1];
    } else {
        auto xs = std::make_shared<LogValues>();
        auto ys = std::make_shared<LogValues>();
        // Only a size hint for the averaged points; movingAverage decides how many it emits.
        const size_t count = size_t(std::max(P - start - N, 0));
        xs->reserve(count);
        ys->reserve(count);
        prepareForFilling(*xs);
        prepareForFilling(*ys);
        // A stretch without readings is a break in the line (NaN), not a value.
        movingAverage(
            Reader.Xvals, *r.YVals, start, P, N,
            [&](double x, double y) {
                xs->push_back(secs(x));
                ys->push_back(y);
                lastPlotted = x;
            },
            [&](double x) {
                xs->push_back(secs(x));
                ys->push_back(qQNaN());
            });
        points.assign(std::move(xs), std::move(ys));
    }
    double lo = 0, hi = 0;
    // The series' value range is taken from what was drawn, and skipped when range reports lo
    // above hi.
    points.range(lo, hi);
    if (lo <= hi) {
        Plot.widen(slot, lo);
        Plot.widen(slot, hi);
    }

    // Limit lines are straight: their two ends are all they need, however long the log.
    const int first = start + N;
    // Limit lines start N lines after start, where averaged values begin, and end at the latest
    // line.
    if (first < P) {
        double xLo = Reader.Xvals[size_t(first)];
        double xHi = Reader.Xvals[size_t(P) - 1];
        // For unsorted times the lines cover the earliest to the latest time instead of the first
        // and last line.
        if (!Reader.XvalsSorted) {
            const auto [lo, hi] =
                std::minmax_element(Reader.Xvals.begin() + first, Reader.Xvals.begin() + P);
            xLo = *lo;
            xHi = *hi;
        }
        const size_t pos = size_t(r.MeterPosition);
        const double lowG = Plot.at(slot).lowLine;
        const double highG = Plot.at(slot).highLine;
        // Only meters with a set limit get a line; the graph stays empty otherwise.
        if (m_.MeterLLim.at(pos) != NoLowerLimit)
            low->setData({secs(xLo), secs(xHi)}, {lowG, lowG}, true);
        if (m_.MeterULim.at(pos) != NoUpperLimit)
            high->setData({secs(xLo), secs(xHi)}, {highG, highG}, true);
    }

    // Shows what N, the logging state and the last plotted time add up to.
    AveragedOverTolbl->setText(
        averagedOverText(m_.FS, AverageOveredt->text(), N, m_.Logging, lastPlotted));
    // A live log past the limit is trimmed after plotting; the shared times no longer match its
    // lines and are dropped.
    if (!m_.IsGraphingOldLogs && P > LivePointLimit) {
        Reader.keepLatest(LivePointLimit);
        logTimes_.reset();
    }

    // The limits belong to what the series shows: its axis takes them in.
    const size_t pos = size_t(r.MeterPosition);
    // The limits are included in the series' range so an autoscale shows the lines.
    if (m_.MeterLLim.at(pos) != NoLowerLimit) Plot.widen(slot, m_.MeterLLim.at(pos));
    if (m_.MeterULim.at(pos) != NoUpperLimit) Plot.widen(slot, m_.MeterULim.at(pos));
    // A single-instant time range is widened by one second so the x axis has width.
    if (Plot.time.hi == Plot.time.lo) Plot.time.hi += 1.0 / 86400; // one second wide
    const double lastTime = Reader.PointCount > 0 ? Reader.Xvals[size_t(Reader.PointCount) - 1] : 0;
    // When the latest line is within the plotted time range, new live points scroll the view.
    LastPointInView = Plot.time.hi >= lastTime;
    LastPointXVal = lastTime;
}

// Rebuilds each plotted series' limit levels from the meter limits, in Plot order; a label no
// longer in the log throws, and guarded reports it.
bool TChartForm::SetULLimits() {
    return guarded(ctx_, QStringLiteral("Error in: SetULLimits"), ErrorLevel::Counted, [&] {
        std::vector<double> lows, highs;
        for (int r = 0; r < Plot.count(); ++r) {
            const int rec = Reader.FindYRecPos(Plot.at(r).label);
            if (rec < 0) throw std::runtime_error("meter not in the log");
            const size_t pos = size_t(Reader.Yrecs[size_t(rec)].MeterPosition);
            lows.push_back(m_.MeterLLim.at(pos));
            highs.push_back(m_.MeterULim.at(pos));
        }
        Plot.setLimitLines(lows, highs);
    });
}

// Removes the meter selected in the Remove list: the label goes back to the Add list, its three
// graphs leave the chart, and the limits and axis titles are redone.
void TChartForm::DeleteMeterChange() {
    guarded(ctx_, QStringLiteral("Error in: DeleteMeterChange: "), ErrorLevel::Logged, [&] {
        const QString L = DeleteMeter->currentText();
        if (L.isEmpty()) return;
        addToAddMeter(L);
        AddMeter->setEnabled(true);
        removeFromList(DeleteMeter, L);
        setListIndex(DeleteMeter, -1);
        DeleteMeter->setEnabled(DeleteMeter->count() > 0);

        // The label is moved between the lists even if the plot does not hold it.
        const int p = Plot.indexOf(L);
        if (p < 0) return;
        // Each removal slides the series' next graph down to the same index, so removing there
        // GraphsPerSeries times takes all three.
        for (int k = 0; k < PlotSeries::GraphsPerSeries; ++k)
            Chart1->removeGraph(PlotSeries::graphIndex(p, PlotSeries::Values));
        Plot.remove(L);
        SetULLimits();
        // An axis with no meter left loses its title, so the next meter on it starts a fresh one.
        if (Plot.countOn(true) == 0) Chart1->yAxis->setLabel(QString());
        if (Plot.countOn(false) == 0) Chart1->yAxis2->setLabel(QString());
        // With the chart empty, the next first draw stores its view again and the history starts
        // over.
        if (Chart1->graphCount() == 0) {
            DoneFirst = false;
            History.resetCounters();
            updateHistoryButtons();
        }
        Chart1->replot();
    });
}

// Caches, for each live meter index, the reader column holding its label; the cached column is
// checked against the label and looked up again if it is out of range or names another meter.
int TChartForm::liveColumn(int meter, const QString& MLabel) {
    // Grows the cache on demand, filling it with -1, which forces a lookup.
    if (size_t(meter) >= liveColumns_.size()) liveColumns_.resize(size_t(meter) + 1, -1);
    int& column = liveColumns_[size_t(meter)];
    if (column < 0 || column >= Reader.YRecCount || Reader.Yrecs[size_t(column)].MLabel != MLabel)
        column = Reader.FindYRecPos(MLabel);
    return column;
}

// Takes one live reading: stores it in the reader, appends it to the meter's series if drawn,
// extends the limit lines, trims all series to LivePointLimit, then fits or scrolls the view.
void TChartForm::AddAPoint(int meter, const QString& MLabel, double Xn, double Yn) {
    guarded(ctx_, QStringLiteral("Error in: AddAPoint: "), ErrorLevel::Counted, [&] {
        const int rec = liveColumn(meter, MLabel);
        if (rec < 0) {
            WriteErrors(ctx_, QStringLiteral("Unable to add a point for"), MLabel,
                        ErrorLevel::Counted);
            return;
        }
        Reader.storeLivePoint(rec, Xn, Yn);
        // The shared time array no longer matches the reader, so plotPoints builds it again.
        logTimes_.reset(); // the log's times have changed
        if (Reader.PointCount == 0) hide();

        const int p = Plot.indexOf(MLabel);
        // A missing reading (NoValue) is stored but not drawn.
        if (p >= 0 && Yn != NoValue) {
            Plot.at(p).points->append(secs(Xn), Yn);
            Plot.time.include(Xn);
            const TYRec& r = Reader.Yrecs[size_t(rec)];
            Plot.widen(p, Yn);
            const size_t pos = size_t(r.MeterPosition);
            if (m_.MeterLLim.at(pos) != NoLowerLimit)
                graphOf(p, PlotSeries::LowerLimit)->addData(secs(Xn), Plot.at(p).lowLine);
            if (m_.MeterULim.at(pos) != NoUpperLimit)
                graphOf(p, PlotSeries::UpperLimit)->addData(secs(Xn), Plot.at(p).highLine);
        }
        // Trimmed after the new point went in, so no series ever holds more than 3000.
        bool trimmed = false;
        // Every series is checked, not just this meter's, since all of them are trimmed together.
        for (int s = 0; s < Plot.count(); ++s) {
            SeriesSummary& values = *Plot.at(s).points;
            if (values.size() > size_t(LivePointLimit)) {
                values.keepLatest(size_t(LivePointLimit));
                trimmed = true;
            }
            for (const auto line : {PlotSeries::LowerLimit, PlotSeries::UpperLimit}) {
                QCPGraphDataContainer& d = *graphOf(s, line)->data();
                if (d.size() <= LivePointLimit) continue;
                // Keeps the latest LivePointLimit keys: with LivePointLimit + 5 points, the key of
                // the sixth point is the cutoff and the first five go.
                d.removeBefore((d.constBegin() + (d.size() - LivePointLimit))->key);
                trimmed = true;
            }
        }
        // After trimming, the time range starts at the first series' earliest kept point.
        if (trimmed && !Plot.at(0).points->empty())
            Plot.time.lo = serialOf(Plot.at(0).points->x(0));

        // A missing reading moves no axis, the time axis included.
        if (Yn != NoValue) {
            // Until the user picks a view, each drawn reading refits all axes; afterwards the time
            // axis moves only if the latest point was in view and the new one is past the right
            // edge, by the gap in days times 86400: a one-minute gap (1/1440 of a day) moves it 60
            // axis seconds.
            if (ShowWholeRun && p >= 0)
                fitToData();
            else if (LastPointInView && Xn > serialOf(Chart1->xAxis->range().upper))
                Chart1->xAxis->moveRange((Xn - LastPointXVal) * 86400.0);
            LastPointXVal = Xn;
        }

        // Nothing older than the latest 3001 lines is ever drawn live: months of logging
        // must not grow the window's arrays without bound.
        if (!m_.IsGraphingOldLogs && Reader.PointCount > 2 * (LivePointLimit + 1))
            Reader.keepLatest(LivePointLimit + 1);
        // Hidden, the window skips drawing. The trim just above runs only after the count passes 2
        // × (LivePointLimit + 1) and leaves LivePointLimit + 1, so it happens about once every
        // LivePointLimit + 1 readings instead of at each one.
        if (isVisible()) Chart1->replot(QCustomPlot::rpQueuedReplot);
    });
}

// Turns the style and averaging controls on or off together; each of them redraws through
// FormShow.
void TChartForm::ChartFormCtrlsOnOff(bool OnOff) {
    for (QWidget* w :
         {static_cast<QWidget*>(rbDots), static_cast<QWidget*>(rbLines),
          static_cast<QWidget*>(rbBoth), UpDown1, static_cast<QWidget*>(AverageOverbtn)})
        w->setEnabled(OnOff);
}

// ---- views ---------------------------------------------------------------------------

AxisView TChartForm::currentView() const {
    // Stored with x in day serials and the two value ranges as they are, matching what applyView
    // reads back.
    const QCPRange x = Chart1->xAxis->range();
    const QCPRange l = Chart1->yAxis->range();
    const QCPRange r = Chart1->yAxis2->range();
    return {serialOf(x.lower), serialOf(x.upper), l.lower, l.upper, r.lower, r.upper};
}

// Restores a stored view; it counts as a user choice, so live points stop refitting and scroll
// only if the last point is still in view.
void TChartForm::applyView(const AxisView& v) {
    Chart1->xAxis->setRange(secs(v.xMin), secs(v.xMax));
    Chart1->yAxis->setRange(v.yMin, v.yMax);
    Chart1->yAxis2->setRange(v.yrMin, v.yrMax);
    LastPointInView = LastPointXVal <= v.xMax;
    ShowWholeRun = false;
    Chart1->replot();
}

// History decides whether Back and Fwd can move.
void TChartForm::updateHistoryButtons() {
    BackBtn->setEnabled(History.BackEnabled);
    FwdBtn->setEnabled(History.FwdEnabled);
}

// The range gets margins from withMargins before it is applied, so the extreme points do not sit
// on the frame.
void TChartForm::ScaleAxis(QCPAxis* Axis, double aMin, double aMax) {
    guarded(ctx_, QStringLiteral("Error in: ScaleAxis: "), ErrorLevel::Counted, [&] {
        const auto [lo, hi] = withMargins(aMin, aMax);
        Axis->setRange(lo, hi);
    });
}

// Fits each value axis that has meters, then the time axis if the plotted range is set.
void TChartForm::fitToData() {
    for (const bool left : {true, false}) {
        const PlotSeries::Range r = Plot.axisRange(left);
        if (!r.empty()) ScaleAxis(left ? Chart1->yAxis : Chart1->yAxis2, r.lo, r.hi);
    }
    if (!Plot.time.empty()) ScaleAxis(Chart1->xAxis, secs(Plot.time.lo), secs(Plot.time.hi));
}

// Prepares for a new old log: averaging back to 1, notes cleared, and the first meter to be drawn
// once the read ends.
void TChartForm::startClean() {
    AverageOveredt->setText(QStringLiteral("1"));
    AveragedOverTolbl->clear();
    drawFirstWhenRead_ = true;
    CoordsMemo->clear();
    configToldMissing_.clear();
}

void TChartForm::AutoScaleClick(bool fromButton) {
    guarded(ctx_, QStringLiteral("Error in: AutoScaleClick: "), ErrorLevel::Counted, [&] {
        fitToData();
        Chart1->replot();
        if (fromButton) ViewAdded();
    });
}

// Refits just the clicked axis: the time axis to the plotted range, or a value axis to the meters
// on its side; then the view is recorded.
void TChartForm::Chart1ClickAxis(QCPAxis* axis) {
    guarded(ctx_, QStringLiteral("Error in: Chart1ClickAxis: "), ErrorLevel::Counted, [&] {
        if (axis == Chart1->xAxis) {
            if (!Plot.time.empty()) ScaleAxis(axis, secs(Plot.time.lo), secs(Plot.time.hi));
        } else if (axis == Chart1->yAxis || axis == Chart1->yAxis2) {
            const PlotSeries::Range r = Plot.axisRange(axis == Chart1->yAxis);
            if (!r.empty()) ScaleAxis(axis, r.lo, r.hi);
        }
        Chart1->replot();
        ViewAdded();
    });
}

void TChartForm::DoubleXClick() {
    guarded(ctx_, QStringLiteral("Error in: DoubleXClick: "), ErrorLevel::Counted, [&] {
        const QCPRange r = Chart1->xAxis->range();
        // doubled widens the current range; see its definition for how the centre is kept.
        const auto [lo, hi] = doubled(r.lower, r.upper);
        Chart1->xAxis->setRange(lo, hi);
        Chart1->replot();
        ViewAdded();
    });
}

void TChartForm::DoubleYClick() {
    guarded(ctx_, QStringLiteral("Error in: DoubleYClick: "), ErrorLevel::Counted, [&] {
        // Both value axes double together, even one with no meters.
        for (QCPAxis* a : {Chart1->yAxis, Chart1->yAxis2}) {
            const auto [lo, hi] = doubled(a->range().lower, a->range().upper);
            a->setRange(lo, hi);
        }
        Chart1->replot();
        ViewAdded();
    });
}

// Records the current view as the newest History entry and marks the view as user-chosen.
void TChartForm::ViewAdded() {
    guarded(ctx_, QStringLiteral("Error in: ViewAdded: "), ErrorLevel::Counted, [&] {
        const AxisView v = currentView();
        History.ViewAdded(v);
        updateHistoryButtons();
        // Compared in day serials: LastPointXVal and v.xMax come from the same log times.
        LastPointInView = LastPointXVal <= v.xMax;
        ShowWholeRun = false;
    });
}

// Stores the current view at the given history index.
void TChartForm::SetArraytoAxes(int index) {
    guarded(ctx_, QStringLiteral("Error in: SetArrayToAxes: "), ErrorLevel::Counted,
            [&] { History.SetArraytoAxes(index, currentView()); });
}

// Shows the view stored at the given history index.
void TChartForm::SetAxestoArray(int index) {
    guarded(ctx_, QStringLiteral("Error in: SetAxesToArray: "), ErrorLevel::Counted,
            [&] { applyView(History.at(index)); });
}

void TChartForm::BackBtnClick() {
    guarded(ctx_, QStringLiteral("Error in: BackBtnClick: "), ErrorLevel::Counted, [&] {
        AxisView v;
        // back and fwd move PanZoomCount; the view at the new index is then shown.
        if (History.back(v)) SetAxestoArray(History.PanZoomCount);
        updateHistoryButtons();
    });
}

void TChartForm::FwdBtnClick() {
    guarded(ctx_, QStringLiteral("Error in: FwdBtnClick: "), ErrorLevel::Counted, [&] {
        AxisView v;
        if (History.fwd(v)) SetAxestoArray(History.PanZoomCount);
        updateHistoryButtons();
    });
}

// Runs after every replot but acts only once per drawing session: the first view drawn with graphs
// is stored at the current index, which gives Back and Undo Zoom somewhere to return to.
void TChartForm::Chart1AfterDraw() {
    guarded(ctx_, QStringLiteral("Error in: Chart1AfterDraw: "), ErrorLevel::Counted, [&] {
        if (DoneFirst || Chart1->graphCount() == 0) return;
        SetArraytoAxes(History.PanZoomCount);
        DoneFirst = true;
    });
}

void TChartForm::Chart1Zoom(const QRect& area) {
    // The band is normalized, so the left pixel gives the lower time; for the value axes the
    // bottom pixel gives the lower value because pixel rows grow downwards.
    const QRect a = area.normalized();
    Chart1->xAxis->setRange(Chart1->xAxis->pixelToCoord(a.left()),
                            Chart1->xAxis->pixelToCoord(a.right()));
    for (QCPAxis* y : {Chart1->yAxis, Chart1->yAxis2})
        y->setRange(y->pixelToCoord(a.bottom()), y->pixelToCoord(a.top()));
    Chart1->replot();
    ViewAdded();
}

// Index 0 holds the view stored by Chart1AfterDraw; the return is then recorded as a new view, so
// Back can undo the undo.
void TChartForm::Chart1UndoZoom() {
    // Back to the view the window first drew.
    SetAxestoArray(0);
    ViewAdded();
}

void TChartForm::Chart1Scroll(const QPoint& from, const QPoint& to) {
    QCPAxis* x = Chart1->xAxis;
    // The range moves by the coordinate distance from the old to the new mouse point, so the
    // content follows the mouse.
    x->moveRange(x->pixelToCoord(from.x()) - x->pixelToCoord(to.x()));
    for (QCPAxis* y : {Chart1->yAxis, Chart1->yAxis2})
        y->moveRange(y->pixelToCoord(from.y()) - y->pixelToCoord(to.y()));
    Scrolling = true;
    // Queued replots keep up with fast mouse moves; the view is recorded only when the button
    // comes up.
    Chart1->replot(QCustomPlot::rpQueuedReplot);
}

void TChartForm::Chart1MouseUp() {
    // Called on any mouse release; only a pan that moved the chart is recorded.
    if (!Scrolling) return;
    Chart1->replot();
    ViewAdded();
    Scrolling = false;
}

void TChartForm::Chart1MouseDown(const QPoint& pos) {
    // The first named graph within selection tolerance of the click wins; limit lines, having no
    // name, are skipped.
    for (int i = 0; i < Chart1->graphCount(); ++i) {
        QCPGraph* g = Chart1->graph(i);
        const double d = g->selectTest(pos, false);
        if (d < 0 || d > Chart1->selectionTolerance() || g->name().isEmpty()) continue;
        // The value is read from the left axis when the graph's axis title begins with 'L' (as the
        // "L: " titles do), otherwise from the right one.
        QCPAxis* valueAxis =
            g->valueAxis()->label().startsWith(QChar('L')) ? Chart1->yAxis : Chart1->yAxis2;
        // The time comes from the click position, not from the nearest logged point.
        CoordsMemo->setPlainText(
            g->name() + QChar('\n') +
            coordsTimeText(m_.FS, serialOf(Chart1->xAxis->pixelToCoord(pos.x()))) + QChar('\n') +
            coordsValueText(m_.FS, valueAxis->pixelToCoord(pos.y())));
        return;
    }
}

void TChartForm::onMousePress(QMouseEvent* event) {
    const QPoint pos = event->pos();
    // Coordinates are reported wherever the left click falls, but a zoom band and a pan start only
    // inside the axis rect.
    const bool inPlot = Chart1->axisRect()->rect().contains(pos);
    if (event->button() == Qt::LeftButton) {
        Chart1MouseDown(pos);
        if (!inPlot) return;
        leftDrag_ = true;
        pressAt_ = pos;
        band_->setGeometry(QRect(pos, QSize()));
        band_->show();
    } else if (event->button() == Qt::RightButton && inPlot) {
        rightDrag_ = true;
        lastAt_ = pos;
        // Frames follow the mouse quicker without smoothing; the view it stops at has it.
        Chart1->setNotAntialiasedElements(QCP::aeAll);
    }
}

void TChartForm::onMouseMove(QMouseEvent* event) {
    // The band follows the mouse from the press point, normalized so it can be drawn in any
    // direction.
    if (leftDrag_) band_->setGeometry(QRect(pressAt_, event->pos()).normalized());
    if (rightDrag_) {
        Chart1Scroll(lastAt_, event->pos());
        lastAt_ = event->pos();
    }
}

void TChartForm::onMouseRelease(QMouseEvent* event) {
    if (leftDrag_ && event->button() == Qt::LeftButton) {
        leftDrag_ = false;
        band_->hide();
        const QPoint d = event->pos() - pressAt_;
        // A drag must be at least kZoomMinPixels on both axes; down-right zooms, up-left returns
        // to the first view, and mixed directions do nothing.
        if (std::abs(d.x()) >= kZoomMinPixels && std::abs(d.y()) >= kZoomMinPixels) {
            if (d.x() > 0 && d.y() > 0)
                Chart1Zoom(QRect(pressAt_, event->pos()));
            else if (d.x() < 0 && d.y() < 0)
                Chart1UndoZoom();
        }
    }
    if (rightDrag_ && event->button() == Qt::RightButton) {
        rightDrag_ = false;
        // Smoothing comes back for the view the pan stops at.
        Chart1->setNotAntialiasedElements(QCP::aeNone);
    }
    Chart1MouseUp();
}

// ---- printing and display options ----------------------------------------------------

void TChartForm::PrintChartClick() {
    // The print dialog calls back into PrintChartTo with the chosen printer.
    openPrintDialog(*this, [this](QPrinter& printer) { PrintChartTo(printer); });
}

bool TChartForm::PrintChartTo(QPrinter& printer) {
    // Drawn at the screen's resolution, the fonts keep their size against the lines.
    printer.setResolution(Chart1->logicalDpiX());
    QCPPainter painter;
    // Returns false if the printer cannot be opened; otherwise the result is whether painting
    // ended cleanly.
    if (!painter.begin(&printer)) return false;
    // Vectorized and not cached, so the chart prints as drawing commands instead of a screen
    // bitmap.
    painter.setMode(QCPPainter::pmVectorized);
    painter.setMode(QCPPainter::pmNoCaching);
    const QRectF page = printer.pageRect(QPrinter::DevicePixel);

    // A header that says what the sheet shows, when and where it was printed, and from
    // which log, for a page that is filed or handed on.
    QFont titleFont = font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.4);
    const QFont lineFont = font();
    const QFontMetricsF titleMetrics(titleFont, &printer);
    const QFontMetricsF lineMetrics(lineFont, &printer);
    // The title lists the drawn meters, or a generic name if none is drawn.
    const QString title =
        Plot.count() > 0 ? QStringLiteral("Corvane: ") + Plot.labels().join(QStringLiteral(", "))
                         : QStringLiteral("Corvane Graph");
    // The details line gives the print time in the app's format, the machine's host name and the
    // log's file name.
    const QString details = QStringLiteral("Printed ") + m_.FS.timestamp(ctx_.now()) +
                            QStringLiteral("     Site: ") + QSysInfo::machineHostName() +
                            QStringLiteral("     Log: ") +
                            QFileInfo(Reader.pathOf(m_.CombLogFileName)).fileName();
    painter.setPen(Qt::black);
    painter.setFont(titleFont);
    painter.drawText(QPointF(0, titleMetrics.ascent()), title);
    painter.setFont(lineFont);
    painter.drawText(QPointF(0, titleMetrics.height() + lineMetrics.ascent()), details);
    // Header height is the title line plus 1.8 detail lines, leaving a gap before the chart.
    const double headerHeight = titleMetrics.height() + lineMetrics.height() * 1.8;

    // The chart fills the rest of the page: as wide as on the screen, as tall as the
    // page's proportions make it, then scaled to the page's width.
    const double areaHeight = std::max(1.0, page.height() - headerHeight);
    // Worked case: a page 4800 device pixels wide and a chart 800 wide give a scale of 6; with
    // 6000 pixels left below the header, the chart is drawn 1000 units tall and scaled up to fill
    // the page.
    const int w = std::max(Chart1->width(), 1);
    const double scale = page.width() / w;
    const int h = std::max(1, int(areaHeight / scale));
    painter.translate(0, headerHeight);
    painter.scale(scale, scale);
    Chart1->toPainter(&painter, w, h);
    return painter.end();
}

// All three style buttons redraw the same way; addValues reads which one is checked.
void TChartForm::rbDotsClick() {
    ChangeDotsLines();
}
void TChartForm::rbLinesClick() {
    ChangeDotsLines();
}
void TChartForm::rbBothClick() {
    ChangeDotsLines();
}

void TChartForm::UpDown1Click(bool up) {
    // Sizes outside 2 to 5 are ignored with no message.
    const int size = up ? DotLineSize + 1 : DotLineSize - 1;
    if (size < 2 || size > 5) return;
    DotLineSize = size;
    DotLineSizelbl->setText(QString::number(DotLineSize));
    ChangeDotsLines();
}

// Each label goes through DrawGraph, so a label already drawn would be removed again.
void TChartForm::redrawMeters(const QStringList& labels) {
    for (const QString& l : labels)
        DrawGraph(l);
}

// Redraws every meter in the new style: the stored view is taken before FormShow resets the chart,
// and after the read the same meters are redrawn and that view is shown again.
void TChartForm::ChangeDotsLines() {
    guarded(ctx_, QStringLiteral("Error in: ChangeDotsLines: "), ErrorLevel::Counted, [&] {
        // Taken from History, not the screen, so the view shown is the last one recorded.
        const AxisView view = History.at(History.PanZoomCount);
        FormShow();
        whenRead([this, view] {
            guarded(ctx_, QStringLiteral("Error in: ChangeDotsLines: "), ErrorLevel::Counted, [&] {
                const QStringList again = OldMetersInPlot;
                redrawMeters(again);
                // With no meters to redraw, the empty chart keeps its own view.
                if (!again.isEmpty()) applyView(view);
            });
        });
    });
}

// Validates the averaging text with a message, then rebuilds the chart; plotPoints reads the new
// value as each meter is redrawn.
void TChartForm::AverageOverbtnClick() {
    int N = 0;
    if (!parseWholeNumber(AverageOveredt->text(), N) || N < 1) {
        ctx_.prompts.showMessage(QStringLiteral("Invalid Average Over - must be integer > 0"));
        return;
    }
    FormShow();
    whenRead([this] {
        redrawMeters(OldMetersInPlot);
        // The fitted view is recorded and Back then steps to the entry held before it.
        ViewAdded();
        BackBtnClick();
    });
}

void TChartForm::Label3MouseEnter() {
    // Within the chart: a short window scrolls the notes instead of cutting them off.
    HintsMemo->setMaximumHeight(std::max(Chart1->height() - 20, 80));
    HintsMemo->raise();
    HintsMemo->show();
}

void TChartForm::Label3MouseLeave() {
    HintsMemo->hide();
}

// ---- lists and window events ---------------------------------------------------------

void TChartForm::setListIndex(QComboBox* list, int index) {
    // The guard keeps the list handlers from treating this change as a user choice.
    updatingLists_ = true;
    list->setCurrentIndex(index);
    updatingLists_ = false;
}

// Removes the entry if present and leaves no entry current, all under the guard flag.
void TChartForm::removeFromList(QComboBox* list, const QString& label) {
    updatingLists_ = true;
    const int i = list->findText(label);
    if (i >= 0) list->removeItem(i);
    list->setCurrentIndex(-1);
    updatingLists_ = false;
}

// Inserts a label into the Add list in case-insensitive order, ignoring a label already there.
void TChartForm::addToAddMeter(const QString& label) {
    if (AddMeter->findText(label) >= 0) return;
    // The list keeps itself in alphabetical order, regardless of case.
    int at = 0;
    // Stops before the first entry that sorts after the label: inserting "beta" into "alpha",
    // "Gamma" stops at "Gamma", index 1.
    while (at < AddMeter->count() &&
           QString::compare(AddMeter->itemText(at), label, Qt::CaseInsensitive) <= 0)
        ++at;
    updatingLists_ = true;
    AddMeter->insertItem(at, label);
    AddMeter->setCurrentIndex(-1);
    updatingLists_ = false;
}

void TChartForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Only a show the program asks for rebuilds the chart; a spontaneous show from the window
    // system does not.
    if (!event->spontaneous()) FormShow();
}

// A read in progress is dropped before closing, so logRead cannot run on a closed window.
void TChartForm::closeEvent(QCloseEvent* event) {
    cancelReading();
    // The next show reads the live log unless showOldLog sets the flag again.
    m_.IsGraphingOldLogs = false;
    if (!m_.UsersDirectory.isEmpty() && !placeName_.isEmpty()) {
        QString rw = QStringLiteral("W");
        // Saves the window position ("W") under the same condition as it was read in the
        // constructor.
        winPos_.DoForm(rw, this, m_.UsersDirectory, placeName_);
    }
    event->accept();
}

bool TChartForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Label3) {
        if (event->type() == QEvent::Enter)
            Label3MouseEnter();
        else if (event->type() == QEvent::Leave)
            Label3MouseLeave();
    } else if (watched == Chart1 && event->type() == QEvent::Resize) {
        // One time tick per kTimeLabelPitch pixels of chart width, at least two: an 800-pixel
        // chart asks for 20.
        Chart1->xAxis->ticker()->setTickCount(std::max(2, Chart1->width() / kTimeLabelPitch));
    }
    // Events pass on after being seen; nothing is swallowed here.
    return QWidget::eventFilter(watched, event);
}
