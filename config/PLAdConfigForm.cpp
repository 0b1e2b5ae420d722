/*
 * Builds and runs the window for editing the meter and adapter configuration: a grid of adapter
 * addresses, a meters grid for the adapter chosen in SelectAd, a sorted label list,
 * logging-interval settings, the site-wide serial and network locations, and a first-use checklist
 * marked by green outlines. Edits go from the widgets into the editor ed_ (its CAds records and
 * logging fields); ed_ reads the configuration on each programmatic show and writes it on save.
 * The meters grid holds one adapter at a time, and GridToRecords stores it back before another
 * adapter is shown and before the window saves or closes. The adapter grid is committed through
 * AdapterGrid when focus leaves it, while the locations panel writes ctx_.site to Corvane.ini on
 * every change. The filling_ flag marks writes made by the code itself, so the cellChanged
 * handlers ignore them; scans and connection tests run in the GUI thread and pump events between
 * steps.
 */
#include "config/PLAdConfigForm.h"

#include "base/HelpForm.h"
#include "base/HelpPages.h"
#include "base/UnsavedChanges.h"
#include "base/Version.h"
#include "base/WinPos.h"
#include "comms/ComPorts.h"
#include "comms/MeterLink.h"
#include "comms/ZLMLoggerCoreForm.h"
#include "config/ComPortsForm.h"
#include "config/IntervalAdvice.h"
#include "config/IpAddress.h"
#include "config/LabelList.h"
#include "config/MeterScan.h"
#include "config/Net485Setup.h"
#include "config/ScanProgress.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// Fixed row count of the meters grid: RecordstoGrid and a scan fill at most this many rows, and
// any further meters of an adapter are not shown.
constexpr int MeterRowsShown = 100;
// Starting row count of the scan grid; a scan that finds more meters adds rows, and ClearScanGrid
// shrinks the grid back to this count.
constexpr int ScanRows = 50;

// A green, hollow, three-pixel outline laid over a control: the next first-use step.
class Outline : public QWidget {
public:
    // Parented to the window rather than to the target, so the outline can reach 4 px past the
    // target's edges without being clipped by it. It is transparent to the mouse, so clicks go
    // through to the control beneath.
    Outline(QWidget* window, QWidget* target) : QWidget(window), target_(target) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // Watching the target lets the outline follow it whenever the layout moves or resizes it.
        target->installEventFilter(this);
        hide();
    }

protected:
    // Re-places the outline on the target's move, resize and show events, and returns false so the
    // target still handles every event itself.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Move || event->type() == QEvent::Resize ||
            event->type() == QEvent::Show)
            place();
        return false;
    }
    // raise() keeps the outline above sibling widgets created after it; otherwise the target could
    // paint over it.
    void showEvent(QShowEvent*) override {
        place();
        raise();
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(QPen(QColor(0, 160, 0), 3));
        // With a 3 px pen centred on the path, drawing the rect inset by 1 at the top-left and 2
        // at the bottom-right keeps the whole stroke inside the widget.
        p.drawRect(rect().adjusted(1, 1, -2, -2));
    }

private:
    // Maps the target's origin into the window and grows the rectangle by 4 px on every side. For
    // example, a target at (100, 50) sized 80x24 gives an outline at (96, 46) sized 88x32.
    void place() {
        const QPoint at = target_->mapTo(parentWidget(), QPoint(0, 0));
        setGeometry(QRect(at, target_->size()).adjusted(-4, -4, 4, 4));
    }
    QWidget* target_;
};

// Creates a table with one column per entry in widths and the given number of rows. An empty
// headings list hides the horizontal header, and rows are 20 px high with no row numbers.
QTableWidget* grid(QWidget* parent, int rows, const QStringList& headings,
                   const QList<int>& widths) {
    auto* g = new QTableWidget(rows, int(widths.size()), parent);
    if (headings.isEmpty())
        g->horizontalHeader()->hide();
    else
        g->setHorizontalHeaderLabels(headings);
    g->verticalHeader()->hide();
    g->verticalHeader()->setDefaultSectionSize(20);
    // Tab goes on to the next control; the arrow keys move between cells.
    g->setTabKeyNavigation(false);
    for (int c = 0; c < widths.size(); ++c)
        g->setColumnWidth(c, widths[c]);
    return g;
}

// Returns an empty string for a cell that has no item yet, so callers can read any cell of a fresh
// grid.
QString cell(const QTableWidget* g, int row, int column) {
    const QTableWidgetItem* item = g->item(row, column);
    return item ? item->text() : QString();
}

// Always creates a new item, replacing any item already in the cell. A non-editable cell keeps its
// other flags, so it can still be selected.
void setCell(QTableWidget* g, int row, int column, const QString& text, bool editable = true) {
    auto* item = new QTableWidgetItem(text);
    if (!editable) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    g->setItem(row, column, item);
}

// A check box the program ticks; the user cannot.
QCheckBox* stepBox(QWidget* parent, const QString& text) {
    // Being transparent to the mouse and taking no focus, the box changes only through setChecked
    // in code, for example in firstUseAdaptersConnected.
    auto* box = new QCheckBox(text, parent);
    box->setAttribute(Qt::WA_TransparentForMouseEvents);
    box->setFocusPolicy(Qt::NoFocus);
    return box;
}
} // namespace

// buildControls must run first, because toolsChanged, the shape hiding and the IP label all use
// the controls it creates.
TPLAdConfigForm::TPLAdConfigForm(AppContext& ctx, TWinPos& winPos, TZLMLoggerCoreForm& comms)
    : QWidget(nullptr, Qt::Window), ctx_(ctx), m_(ctx.m), winPos_(winPos), comms_(comms), ed_(ctx),
      library_(ctx) {
    setWindowTitle(QStringLiteral("Meter / Adapter Configuration"));
    buildControls();
    toolsChanged();
    for (QWidget* s : {ShapeA1, ShapeA2, ShapeB1, ShapeC1, ShapeC2, ShapeC3, ShapeD1})
        s->hide();
    // PCIPAddress is kept for TestConnectionsClick, which stops all network tests when it equals
    // "No TCP/IP Connection".
    PCIPAddress = FindPCIP();
    PCIPlbl->setText(QStringLiteral("This Computer's IP is:  ") + PCIPAddress);
    resize(1000, 820);
}

TPLAdConfigForm::~TPLAdConfigForm() {
    // The focus leaves the grid as the window goes, when its records are gone already.
    disconnect(focusWatch_);
}

void TPLAdConfigForm::buildControls() {
    WarnCaption = new QLabel(QStringLiteral("Take Corvane offline to use this form"), this);
    WarnCaption->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    WarnCaption->hide();
    PCIPlbl = new QLabel(this);

    // Three columns: a fixed prefix, the typed address, and the adapter type (text, or a combo box
    // for network adapters).
    AdAddrsGrid =
        grid(this, AdapterGrid::Rows,
             {QStringLiteral("Prefix"), QStringLiteral("AdAddress"), QStringLiteral("Type")},
             {45, 95, 58});
    AdAddrsGrid->setToolTip(
        QStringLiteral("Add local IP addresses (eg 192.168.1.55)  or COM ports (eg COM4).  "
                       "Type of a network adapter: TCP for Modbus/TCP, RTU for a gateway that "
                       "passes RTU frames through unchanged"));
    // Adapter rows are numbered from 1, as in AdapterGrid, while the table's rows start at 0. The
    // prefix and type cells are read-only; only the address column is typed into.
    for (int r = 1; r <= AdapterGrid::Rows; ++r) {
        setCell(AdAddrsGrid, r - 1, 0, AdapterGrid::prefix(r), false);
        setCell(AdAddrsGrid, r - 1, 2, QString(), false);
    }
    AdAddrsGrid->setMinimumWidth(220);
    AutoConfig485 = new QCheckBox(QStringLiteral("Configure NET485 adapters"), this);
    AutoConfig485->setChecked(true);
    AutoConfig485->setToolTip(QStringLiteral(
        "Leave this checked if using NET485 devices that are not already configured"));
    TestConnections = new QPushButton(QStringLiteral("&Test Connections"), this);
    TestConnections->setToolTip(QStringLiteral(
        "Can the adapter be reached?  This is part of the config - test before leaving this form"));
    TryConnectLbl = new QLabel(this);
    TryConnectLbl->setStyleSheet(QStringLiteral("color: red;"));
    TryConnectLbl->hide();

    SelectAd = new QComboBox(this);
    SelectAd->setToolTip(QStringLiteral("Meters for the chosen adapter appear in the grid below"));
    SelectAd->setMinimumWidth(160);
    AutoScan = new QPushButton(QStringLiteral("Auto S&can"), this);
    AutoScan->setToolTip(QStringLiteral("Look for all the meters on this adapter"));
    AbortBtn = new QPushButton(QStringLiteral("A&bort Scan"), this);
    AbortBtn->setToolTip(
        QStringLiteral("Stop the scan when you are convinced all meters have been found!"));
    AutoAllrb = new QRadioButton(QStringLiteral("Find All"), this);
    AutoAllrb->setToolTip(QStringLiteral("Look for all meters"));
    AutoAllrb->setChecked(true);
    AutoConfigrb = new QRadioButton(QStringLiteral("Find in Config"), this);
    AutoConfigrb->setToolTip(QStringLiteral("Look only for meters in the current configuration"));
    LookingFor = new QLabel(this);
    // As wide as the widest thing it says, so what it says never widens the window.
    LookingFor->setFixedWidth(
        LookingFor->fontMetrics().horizontalAdvance(QStringLiteral("(Done)")) + 4);
    QuickScan = new QCheckBox(QStringLiteral("Quick scan"), this);
    QuickScan->setToolTip(QStringLiteral(
        "Wait for each meter only as long as logging does (the reply time-out); slower meters "
        "are not found"));
    // Meter numbers 1 to 246 can be scanned; by default the whole range is scanned.
    ScanFrom = new QSpinBox(this);
    ScanTo = new QSpinBox(this);
    for (QSpinBox* box : {ScanFrom, ScanTo}) {
        box->setRange(1, 246);
        box->setToolTip(QStringLiteral("Find All looks for the meter numbers from - to"));
    }
    ScanTo->setValue(246);
    // The range never turns round: each end stops at the other.
    connect(ScanFrom, &QSpinBox::valueChanged, ScanTo, &QSpinBox::setMinimum);
    connect(ScanTo, &QSpinBox::valueChanged, ScanFrom, &QSpinBox::setMaximum);
    // Find in Config scans only numbers already in the configuration, so the range boxes are
    // enabled only with Find All.
    connect(AutoAllrb, &QRadioButton::toggled, this, [this](bool all) {
        ScanFrom->setEnabled(all);
        ScanTo->setEnabled(all);
    });
    ScanBar = new QProgressBar(this);
    // A 0..1 range with value 0 shows an empty bar until a scan sets its real range.
    ScanBar->setRange(0, 1);
    ScanBar->setValue(0);
    ScanBar->setTextVisible(false);
    ScanBar->setMinimumWidth(60); // as narrow as the row leaves it: the window keeps its width

    MetersGrid = grid(this, MeterRowsShown,
                      {QStringLiteral("No."), QStringLiteral("MPID"), QStringLiteral("LLim"),
                       QStringLiteral("ULim"), QStringLiteral("Label")},
                      {30, 45, 40, 40, 110});
    MetersGrid->setToolTip(
        QStringLiteral("Meters for the selected adapter.  Add parameters as required."));
    MetersGrid->setEnabled(false);
    MetersGrid->setMinimumWidth(290);
    MetersGrid->horizontalHeader()->setStretchLastSection(true);
    auto* deleteHint = new QLabel(QStringLiteral("To Delete a meter ..."), this);
    deleteHint->setToolTip(
        QStringLiteral("To delete a meter just delete the meter number (not the other values!)"));
    // Read-only: filled only by the scan's onFind callback.
    ScanGrid = grid(this, ScanRows, {QStringLiteral("No."), QStringLiteral("MPID?")}, {40, 40});
    ScanGrid->setToolTip(QStringLiteral("Meters found during the scan"));
    ScanGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ScanGrid->setMaximumWidth(100);
    // Two columns with no header: the label and an asterisk when that label is a duplicate.
    LabelsGrid = grid(this, 0, {}, {120, 10});
    LabelsGrid->setToolTip(QStringLiteral(
        "Sorted list of all current labels.  Duplicates are marked with an asterisk"));
    LabelsGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    LabelsGrid->setMaximumWidth(150);
    DupLabel = new QLabel(QStringLiteral("0"), this);
    DupLabel->setToolTip(QStringLiteral("There must be zero duplicates!"));
    CheckGrid = new QPushButton(QStringLiteral("C&heck / Refresh"), this);
    CheckGrid->setToolTip(QStringLiteral("Check the Grid values and Refresh the Label List"));

    LogInterval = new QLineEdit(QStringLiteral("1"), this);
    LogInterval->setToolTip(QStringLiteral("Enter a positive integer value"));
    LogInterval->setMaximumWidth(70);
    LogIntUnits = new QComboBox(this);
    LogIntUnits->addItems({QStringLiteral("milliseconds"), QStringLiteral("seconds"),
                           QStringLiteral("minutes"), QStringLiteral("hours")});
    LogIntUnits->setCurrentText(QStringLiteral("minutes"));
    LogIntUnits->setToolTip(QStringLiteral("Select the units for the log interval"));
    auto* econLabel = new QLabel(QStringLiteral("<a href=\"docs\">Log Economy (%):</a>"), this);
    econLabel->setToolTip(QStringLiteral("Reduces the number of points logged without losing "
                                         "important detail.  Click to see documentation."));
    connect(econLabel, &QLabel::linkActivated, this, [this] {
        THelpForm::ShowHelp(this, m_.MainDirectory,
                            HelpPage::Config + QStringLiteral("#log-economy"));
    });
    LogEcon = new QLineEdit(QStringLiteral("0"), this);
    LogEcon->setMaximumWidth(70);
    WriteUsagelbl = new QLabel(this);
    WriteUsagelbl->setToolTip(
        QStringLiteral("Set on Meter / Param Selection.  User Main Form: Menu / Options."));
    // Hidden holder of the recommended minimum interval. Whenever its text changes,
    // LogIntUnitsChange shows it in the chosen unit in RMLIDisplay; text that is not an integer
    // shows nothing.
    RMLI = new QLineEdit(this);
    RMLI->setReadOnly(true);
    RMLI->hide();
    RMLIDisplay = new QLineEdit(this);
    RMLIDisplay->setReadOnly(true);
    // Room for the longest interval shown: six digits of a fraction of an hour.
    RMLIDisplay->setFixedWidth(
        RMLIDisplay->fontMetrics().horizontalAdvance(QStringLiteral("0.000277778")) + 16);
    RecMinUnits = new QLabel(this);
    auto* recLabel = new QLabel(QStringLiteral("Recommended Minimum Log Interval:"), this);
    recLabel->setToolTip(QStringLiteral("Based on number of meters and meter response times."));
    LIWarningLabel =
        new QLabel(QStringLiteral("Warning!  Log interval <  Recommended Minimum!"), this);
    LIWarningLabel->setStyleSheet(QStringLiteral("color: red;"));
    LIWarningLabel->setToolTip(
        QStringLiteral("Use Menu / Measure Meter Response Times to tune up polling parameters"));
    LIWarningLabel->hide();
    ValidMPs = new QLabel(QStringLiteral("Valid MPIDs are:  "), this);
    // Four read-only columns, filled by fillParameters from the parameter tables: type,
    // description, parameter and units.
    MPTypeSG = grid(this, 0, {}, {40, 120, 80, 60});
    MPTypeSG->setToolTip(QStringLiteral("Values from Meter / Param Selection"));
    MPTypeSG->setEditTriggers(QAbstractItemView::NoEditTriggers);
    CParitylbl = new QLabel(this);
    CParitylbl->setToolTip(QStringLiteral("System parity and number of stop bits"));

    ExitNoSavebtn = new QPushButton(QStringLiteral("E&xit without saving"), this);
    SaveandExitbtn = new QPushButton(QStringLiteral("Save and exit"), this);
    SaveandExitbtn->setShortcut(QKeySequence::Save);
    SaveandExitbtn->setToolTip(QStringLiteral("Write the current values to file.  Validity of "
                                              "entries is checked first.  Form closes if write "
                                              "file is successful"));
    SaveAndLogBtn = new QPushButton(QStringLiteral("Save and start &logging"), this);
    SaveAndLogBtn->setToolTip(QStringLiteral(
        "Write the current values to file.  Validity of entries is checked first.  Form closes "
        "if write file is successful, and logging starts"));

    Instructions = new QGroupBox(QStringLiteral("Instructions for first-time use"), this);
    Instructions->setToolTip(QStringLiteral("This panel will not appear after first-time use"));
    auto* docs = new QLabel(
        QStringLiteral("<a href=\"docs\">If not, click here to see the documentation</a>"),
        Instructions);
    connect(docs, &QLabel::linkActivated, this, [this] {
        THelpForm::ShowHelp(this, m_.MainDirectory,
                            HelpPage::Config + QStringLiteral("#first-use"));
    });
    // Four first-use steps, ticked in order: adapters connected, meters found, values checked,
    // then save. Each step is enabled only while it is the current one.
    AddAdapter =
        stepBox(Instructions, QStringLiteral(" Add an Adapter to the Grid, then click Test "
                                             "Connections.  This may take around 10 seconds."));
    ClickAutoScan = stepBox(Instructions,
                            QStringLiteral("Select Adapter to process, then click Auto Scan.  When "
                                           "all your meters have been found you can Abort Scan."));
    AddValues = stepBox(
        Instructions, QStringLiteral("Add meter lower && upper limits and change meter labels, if "
                                     "required.  Set the log interval.  Click Check / Refresh."));
    SaveAndLog = stepBox(Instructions,
                         QStringLiteral("Click Save and start logging.  You will get a message "
                                        "saying the Configuration has been updated.  Click OK."));
    StopQS = new QPushButton(QStringLiteral("Quit"), Instructions);
    StopQS->setToolTip(QStringLiteral("Quit Quick Start and enter data unaided"));
    auto* steps = new QVBoxLayout(Instructions);
    steps->addWidget(
        new QLabel(QStringLiteral("Assumes you have wired up the meters and set up the adapters."),
                   Instructions));
    steps->addWidget(docs);
    for (QWidget* w : {static_cast<QWidget*>(AddAdapter), static_cast<QWidget*>(ClickAutoScan),
                       static_cast<QWidget*>(AddValues), static_cast<QWidget*>(SaveAndLog)})
        steps->addWidget(w);
    steps->addWidget(StopQS, 0, Qt::AlignRight);

    auto* menu = new QMenuBar(this);
    ExitMenuItem = menu->addAction(QStringLiteral("Exit"));
    MeasureResponseTimes1 = menu->addAction(QStringLiteral("Measure Meter Response Times"));
    Parity1 = menu->addMenu(QStringLiteral("Parity"));
    NonStandardParities1 = Parity1->addAction(QStringLiteral("Non-Standard Parities"));
    DetectCOMPorts1 = menu->addAction(QStringLiteral("Detect COM Ports"));

    auto* version = new QLabel(VersionText(), this);
    auto* help = new QLabel(QStringLiteral("<a href=\"docs\">Help</a>"), this);
    help->setCursor(Qt::PointingHandCursor);
    connect(help, &QLabel::linkActivated, this,
            [this] { THelpForm::ShowHelp(this, m_.MainDirectory, HelpPage::Config); });

    // Layout: adapters on the left, the meters of the chosen one in the middle, labels and
    // settings on the right, the first-use panel and the buttons below.
    auto* adapters = new QVBoxLayout;
    adapters->addWidget(PCIPlbl);
    adapters->addWidget(AdAddrsGrid, 1);
    adapters->addWidget(AutoConfig485);
    adapters->addWidget(TestConnections);
    adapters->addWidget(TryConnectLbl);

    auto* scanRow = new QHBoxLayout;
    scanRow->addWidget(SelectAd);
    scanRow->addWidget(AutoScan);
    scanRow->addWidget(AbortBtn);
    scanRow->addWidget(AutoAllrb);
    scanRow->addWidget(AutoConfigrb);
    scanRow->addWidget(LookingFor);
    scanRow->addStretch();
    auto* scanChoices = new QHBoxLayout;
    scanChoices->addWidget(QuickScan);
    scanChoices->addWidget(new QLabel(QStringLiteral("Numbers"), this));
    scanChoices->addWidget(ScanFrom);
    scanChoices->addWidget(new QLabel(QStringLiteral("to"), this));
    scanChoices->addWidget(ScanTo);
    scanChoices->addWidget(ScanBar, 1);
    auto* meterGrids = new QHBoxLayout;
    meterGrids->addWidget(MetersGrid, 1);
    meterGrids->addWidget(ScanGrid);
    auto* meters = new QVBoxLayout;
    meters->addLayout(scanRow);
    meters->addLayout(scanChoices);
    meters->addLayout(meterGrids, 1);
    meters->addWidget(deleteHint);

    auto* settings = new QGridLayout;
    settings->addWidget(new QLabel(QStringLiteral("Log Interval:"), this), 0, 0);
    settings->addWidget(LogInterval, 0, 1);
    settings->addWidget(LogIntUnits, 0, 2);
    settings->addWidget(econLabel, 1, 0);
    settings->addWidget(LogEcon, 1, 1);
    settings->addWidget(new QLabel(QStringLiteral("Log Usage:"), this), 2, 0);
    settings->addWidget(WriteUsagelbl, 2, 1);
    settings->addWidget(recLabel, 3, 0, 1, 3);
    settings->addWidget(RMLIDisplay, 4, 1);
    settings->addWidget(RecMinUnits, 4, 2);
    settings->addWidget(LIWarningLabel, 5, 0, 1, 3);
    settings->addWidget(CParitylbl, 6, 0, 1, 3);
    auto* labels = new QVBoxLayout;
    labels->addWidget(new QLabel(QStringLiteral("Labels:"), this));
    labels->addWidget(LabelsGrid, 1);
    auto* dups = new QHBoxLayout;
    dups->addWidget(new QLabel(QStringLiteral("Duplicates:"), this));
    dups->addWidget(DupLabel);
    labels->addLayout(dups);
    labels->addWidget(CheckGrid);
    auto* right = new QVBoxLayout;
    right->addLayout(settings);
    right->addWidget(ValidMPs);
    right->addWidget(MPTypeSG, 1);
    auto* columns = new QHBoxLayout;
    columns->addLayout(adapters);
    columns->addLayout(meters, 1);
    columns->addLayout(labels);
    columns->addLayout(right);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(version);
    buttons->addWidget(help);
    buttons->addStretch();
    buttons->addWidget(ExitNoSavebtn);
    buttons->addWidget(SaveandExitbtn);
    buttons->addWidget(SaveAndLogBtn);

    auto* column = new QVBoxLayout(this);
    column->setMenuBar(menu);
    column->addWidget(WarnCaption);
    column->addLayout(columns, 1);
    column->addWidget(Locations = buildLocations());
    column->addWidget(Instructions);
    column->addLayout(buttons);

    // One outline per first-use target. showShapes shows only those for the current step: A for
    // the adapters, B for choosing one, C for entering values, D for saving.
    ShapeA1 = new Outline(this, TestConnections);
    ShapeA2 = new Outline(this, AdAddrsGrid);
    ShapeB1 = new Outline(this, SelectAd);
    ShapeC1 = new Outline(this, MetersGrid);
    ShapeC2 = new Outline(this, LogInterval);
    ShapeC3 = new Outline(this, CheckGrid);
    ShapeD1 = new Outline(this, SaveAndLogBtn);

    // The adapter grid is committed when the focus leaves it, editors included.
    focusWatch_ =
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget* from, QWidget* to) {
            // Cell editors are descendants of the grid, so typing in a cell still counts as being
            // inside the adapter grid.
            auto within = [this](QWidget* w) {
                return w && (w == AdAddrsGrid || AdAddrsGrid->isAncestorOf(w));
            };
            // Only crossings of the grid's boundary count. Moving between its cells or into an
            // editor fires neither handler, so the commit runs once, on leaving.
            if (!within(from) && within(to)) AdAddrsGridEnter();
            if (within(from) && !within(to)) AdAddrsGridExit();
        });
    connect(AdAddrsGrid, &QTableWidget::cellClicked, this,
            [this](int row, int) { AdAddrsGridSelectCell(row + 1); });
    connect(SelectAd, &QComboBox::activated, this, &TPLAdConfigForm::SelectAdSelect);
    connect(MetersGrid, &QTableWidget::cellChanged, this, &TPLAdConfigForm::MetersGridSetEditText);
    connect(LogInterval, &QLineEdit::editingFinished, this, &TPLAdConfigForm::LogIntervalExit);
    connect(LogEcon, &QLineEdit::editingFinished, this, &TPLAdConfigForm::LogEconExit);
    connect(LogIntUnits, &QComboBox::currentTextChanged, this, &TPLAdConfigForm::LogIntUnitsChange);
    connect(RMLI, &QLineEdit::textChanged, this, &TPLAdConfigForm::LogIntUnitsChange);
    connect(CheckGrid, &QPushButton::clicked, this, &TPLAdConfigForm::CheckGridClick);
    connect(SaveandExitbtn, &QPushButton::clicked, this, &TPLAdConfigForm::SaveandExitbtnClick);
    connect(SaveAndLogBtn, &QPushButton::clicked, this, &TPLAdConfigForm::SaveAndLogBtnClick);
    connect(ExitNoSavebtn, &QPushButton::clicked, this, &TPLAdConfigForm::ExitNoSavebtnClick);
    connect(StopQS, &QPushButton::clicked, this, &TPLAdConfigForm::StopQSClick);
    connect(ExitMenuItem, &QAction::triggered, this, &QWidget::close);
    // Wraps an optional tool so that the menu action does nothing while the tool is not set.
    auto run = [this](const std::function<void()>& tool) {
        return [&tool] {
            if (tool) tool();
        };
    };
    connect(TestConnections, &QPushButton::clicked, this, &TPLAdConfigForm::TestConnectionsClick);
    connect(AutoScan, &QPushButton::clicked, this, &TPLAdConfigForm::AutoScanClick);
    connect(AbortBtn, &QPushButton::clicked, this, &TPLAdConfigForm::AbortBtnClick);
    connect(MeasureResponseTimes1, &QAction::triggered, this, run(Tools.MeasureResponseTimes));
    connect(DetectCOMPorts1, &QAction::triggered, this, &TPLAdConfigForm::DetectCOMPortsClick);
    connect(NonStandardParities1, &QAction::triggered, this, [this] {
        if (!ctx_.prompts.askYesNo(QStringLiteral("Values do not need to be set for normal "
                                                  "operation - ") +
                                   m_.CRLF + QStringLiteral("Do you wish to continue?")))
            return;
        // The shown meters are stored (without clearing the grid) before the parity tool runs, so
        // edits typed into the meters grid are kept.
        if (OldSelectAdIndex >= 0) GridToRecords(shownEntry(), false);
        m_.NonStandardParities = true;
        if (Tools.NonStandardParities) Tools.NonStandardParities();
    });
}

// ---- where the meters are -------------------------------------------------------------

QWidget* TPLAdConfigForm::buildLocations() {
    auto* box = new QGroupBox(
        QStringLiteral("Where the meters are (for every user of this computer, in Corvane.ini)"),
        this);
    // Rows are built by showLocations; column 0 is the read-only "COMn" name and column 1 the
    // editable device.
    ComDevicesGrid = grid(box, 0, {QStringLiteral("COM"), QStringLiteral("Device")}, {50, 330});
    ComDevicesGrid->horizontalHeader()->setStretchLastSection(true);
    ComDevicesGrid->setMaximumHeight(110);
    ComDevicesGrid->setToolTip(QStringLiteral(
        "The serial device behind each COM port of the adapter grid (grey: the default).  "
        "Type a device, or use Detect COM Ports; empty it for the default."));
    BaudBox = new QComboBox(box);
    for (int baud : SiteSettings::supportedBauds())
        BaudBox->addItem(QString::number(baud));
    BaudBox->setToolTip(QStringLiteral("The bit rate of the serial ports"));
    TcpPortEdit = new QLineEdit(box);
    TcpPortEdit->setToolTip(QStringLiteral("The Modbus/TCP port of network adapters"));
    AltAddressEdit = new QLineEdit(box);
    AltAddressEdit->setToolTip(
        QStringLiteral("One network adapter that is reached on a port of its own"));
    AltPortEdit = new QLineEdit(box);
    AltPortEdit->setToolTip(QStringLiteral("The Modbus/TCP port of that adapter"));
    for (QLineEdit* e : {TcpPortEdit, AltPortEdit})
        e->setMaximumWidth(70);
    auto* detect = new QPushButton(QStringLiteral("Detect COM Ports..."), box);
    detect->setToolTip(QStringLiteral("List the serial devices of this computer"));

    auto* serial = new QFormLayout;
    serial->addRow(QStringLiteral("Bit rate:"), BaudBox);
    serial->addRow(detect);
    auto* network = new QFormLayout;
    network->addRow(QStringLiteral("Modbus/TCP port:"), TcpPortEdit);
    network->addRow(QStringLiteral("Adapter on its own port:"), AltAddressEdit);
    network->addRow(QStringLiteral("Its port:"), AltPortEdit);
    PausesGrid = grid(box, 0, {QStringLiteral("Adapter"), QStringLiteral("Pause ms")}, {100, 65});
    PausesGrid->setMaximumHeight(110);
    PausesGrid->setMaximumWidth(190);
    PausesGrid->setToolTip(QStringLiteral(
        "The quiet time an adapter needs after each reply before the next request (0: none)"));
    auto* row = new QHBoxLayout(box);
    row->addWidget(ComDevicesGrid, 1);
    row->addLayout(serial);
    row->addLayout(network);
    row->addWidget(PausesGrid);

    ComPortsForm = new TComPortsForm(this);
    // Assigning a device from the detection list stores and saves it at once, redraws the
    // locations panel, and lists the ports again so the list shows the new assignment.
    ComPortsForm->onAssign = [this](int com, const QString& device) {
        ctx_.site.setSerialDevice(com, device);
        saveLocations();
        showLocations();
        DetectCOMPortsClick();
    };
    connect(detect, &QPushButton::clicked, this, &TPLAdConfigForm::DetectCOMPortsClick);
    connect(ComDevicesGrid, &QTableWidget::cellChanged, this, &TPLAdConfigForm::ComDeviceChanged);
    connect(PausesGrid, &QTableWidget::cellChanged, this, &TPLAdConfigForm::PauseChanged);
    connect(BaudBox, &QComboBox::activated, this, [this] {
        // Choosing the current rate again writes nothing.
        if (BaudBox->currentText().toInt() == ctx_.site.baud) return;
        ctx_.site.baud = BaudBox->currentText().toInt();
        saveLocations();
    });
    connect(TcpPortEdit, &QLineEdit::editingFinished, this, [this] { TcpPortsExit(TcpPortEdit); });
    connect(AltPortEdit, &QLineEdit::editingFinished, this, [this] { TcpPortsExit(AltPortEdit); });
    connect(AltAddressEdit, &QLineEdit::editingFinished, this, [this] {
        // The address is stored trimmed and upper-cased; one equal to the stored address is not
        // saved again.
        const QString address = AltAddressEdit->text().trimmed().toUpper();
        if (address == ctx_.site.altPortAddress) return;
        ctx_.site.altPortAddress = address;
        saveLocations();
    });
    return box;
}

// Lists every COM port that either has a mapped device or is typed into the adapter grid, and
// every adapter a request goes to, with its pause. filling_ stays set while the grids are rebuilt
// so that ComDeviceChanged and PauseChanged ignore the writes.
void TPLAdConfigForm::showLocations() {
    const SiteSettings& site = ctx_.site;
    QList<int> coms = site.mappedSerialDevices().keys();
    const AdapterGrid::Cells cells = adapterCells();
    QStringList paused; // every adapter that a request goes to
    for (int r = 1; r <= AdapterGrid::Rows; ++r) {
        // Cells are indexed from 1 (index 0 is unused), matching the adapter rows.
        const AdapterAddress where = AdapterAddress::parse(cells[size_t(r)].toUpper(), site);
        if (where.kind == AdapterKind::Serial && where.comNumber > 0) coms << where.comNumber;
        // A serial adapter needs a COM number above 0; a network adapter needs a host that is not
        // empty and not DELETED. Either kind then gets a row in the pauses grid.
        if ((where.kind == AdapterKind::Serial && where.comNumber > 0) ||
            (isNetwork(where.kind) && !where.host.isEmpty() &&
             where.host != QLatin1String("DELETED")))
            paused << where.text();
    }
    // Sorting before std::unique drops the repeats. For example, mapped COM3 plus grid entries
    // COM4 and COM3 give [3, 4, 3], then [3, 3, 4], then [3, 4].
    std::sort(coms.begin(), coms.end());
    coms.erase(std::unique(coms.begin(), coms.end()), coms.end());
    filling_ = true;
    ComDevicesGrid->setRowCount(int(coms.size()));
    for (int r = 0; r < coms.size(); ++r) {
        setCell(ComDevicesGrid, r, 0, QStringLiteral("COM%1").arg(coms[r]), false);
        setCell(ComDevicesGrid, r, 1, site.serialDevice(coms[r]));
        // A grey device means the port has no mapping of its own, so the tooltip's default is in
        // use.
        if (!site.mappedSerialDevices().contains(coms[r]))
            ComDevicesGrid->item(r, 1)->setForeground(Qt::gray);
    }
    PausesGrid->setRowCount(int(paused.size()));
    for (int r = 0; r < paused.size(); ++r) {
        setCell(PausesGrid, r, 0, paused[r], false);
        setCell(PausesGrid, r, 1, QString::number(site.pauseAfterReply(paused[r])));
    }
    filling_ = false;
    // Adapter types are redrawn here too, since every caller has just changed the adapters or
    // their locations.
    showAdapterTypes();
    BaudBox->setCurrentText(QString::number(site.baud));
    TcpPortEdit->setText(QString::number(site.modbusTcpPort));
    AltAddressEdit->setText(site.altPortAddress);
    AltPortEdit->setText(QString::number(site.altPort));
}

// Only edits to the device column are handled.
void TPLAdConfigForm::ComDeviceChanged(int row, int column) {
    if (filling_ || column != 1) return;
    // The name cell reads "COMn", so dropping the first three characters leaves the number:
    // "COM12" gives 12.
    const int com = cell(ComDevicesGrid, row, 0).mid(3).toInt();
    const QString device = cell(ComDevicesGrid, row, 1).trimmed();
    // An unchanged device is ignored, but an empty one is always passed on, so emptying the cell
    // clears the mapping and the default applies.
    if (device == ctx_.site.serialDevice(com) && !device.isEmpty()) return;
    ctx_.site.setSerialDevice(com, device);
    saveLocations();
    // Deferred: the cell's item may not be replaced while its change is being handled.
    QMetaObject::invokeMethod(this, &TPLAdConfigForm::showLocations, Qt::QueuedConnection);
}

// Reads the adapter from column 0 and the pause in ms from column 1, and stores only a value that
// is valid and different from the current one.
void TPLAdConfigForm::PauseChanged(int row, int column) {
    if (filling_ || column != 1) return;
    const QString adapter = cell(PausesGrid, row, 0);
    bool ok = false;
    const int ms = cell(PausesGrid, row, 1).trimmed().toInt(&ok);
    // Text that is not a whole number, or is outside 0 to 60000, is refused with a message. The
    // queued redraw below then puts the stored value back into the cell.
    if (!ok || ms < 0 || ms > 60000) {
        ctx_.prompts.showMessage(QStringLiteral("The pause after each reply must be a whole "
                                                "number of ms from 0 to 60000, not ") +
                                 cell(PausesGrid, row, 1));
    } else if (ms != ctx_.site.pauseAfterReply(adapter)) {
        ctx_.site.setPauseAfterReply(adapter, ms);
        saveLocations();
    }
    // Deferred: the cell's item may not be replaced while its change is being handled.
    QMetaObject::invokeMethod(this, &TPLAdConfigForm::showLocations, Qt::QueuedConnection);
}

// Gives each network adapter that is not deleted a combo box in the type column, and gives every
// other row plain read-only text: its AdType, or nothing when there is no live adapter.
void TPLAdConfigForm::showAdapterTypes() {
    for (int r = 1; r <= AdapterGrid::Rows; ++r) {
        const Ad* ad = AdapterGrid::adapterAt(ed_.CAds, r);
        const bool network = ad && !ad->isDeleted() && isNetwork(ad->kind());
        auto* choice = qobject_cast<QComboBox*>(AdAddrsGrid->cellWidget(r - 1, 2));
        if (!network) {
            if (choice) AdAddrsGrid->removeCellWidget(r - 1, 2);
            setCell(AdAddrsGrid, r - 1, 2, ad && !ad->isDeleted() ? ad->AdType : QString(), false);
            continue;
        }
        // The combo box is created once per row and reused on later calls; only its current text
        // is updated.
        if (!choice) {
            choice = new QComboBox(AdAddrsGrid);
            choice->addItems(AdapterGrid::networkTypes());
            choice->setToolTip(QStringLiteral("TCP: a Modbus/TCP adapter.  RTU: a gateway that "
                                              "passes RTU frames through unchanged"));
            connect(choice, &QComboBox::activated, this, [this, r, choice] {
                // The choice goes straight into the adapter record, and the configuration counts
                // as changed only when chooseNetworkType reports a change.
                if (AdapterGrid::chooseNetworkType(ed_.CAds, r, choice->currentText()))
                    ed_.ConfigChanged = true;
            });
            AdAddrsGrid->setCellWidget(r - 1, 2, choice);
        }
        choice->setCurrentText(ad->AdType);
    }
}

void TPLAdConfigForm::TcpPortsExit(QLineEdit* edit) {
    // The edit decides which site field is checked and updated: the common Modbus/TCP port or the
    // port of the single adapter that has its own port.
    int& port = edit == TcpPortEdit ? ctx_.site.modbusTcpPort : ctx_.site.altPort;
    bool ok = false;
    const int typed = edit->text().trimmed().toInt(&ok);
    // Anything other than a whole number from 1 to 65535 is refused, and the edit shows the stored
    // port again.
    if (!ok || typed < 1 || typed > 65535) {
        ctx_.prompts.showMessage(QStringLiteral("Modbus/TCP port must be a whole number from 1 "
                                                "to 65535, not ") +
                                 edit->text());
        edit->setText(QString::number(port));
        return;
    }
    if (typed == port) return;
    port = typed;
    saveLocations();
}

// When the file cannot be written, the values stay in ctx_.site for the rest of the run, and the
// user is told so.
void TPLAdConfigForm::saveLocations() {
    if (ctx_.site.saveMeterLocations(m_.ProgDataDir)) return;
    ctx_.prompts.showMessage(QStringLiteral("Could not write Corvane.ini in ") + m_.ProgDataDir +
                             QStringLiteral(" - the ports set are used until Corvane ends"));
}

// The list is detected again on each call, so it shows the current state each time it opens.
void TPLAdConfigForm::DetectCOMPortsClick() {
    ComPortsForm->showPorts(detectComPorts(ctx_.site));
    ComPortsForm->show();
    ComPortsForm->raise();
}

// Each menu item is enabled only while its tool is set.
void TPLAdConfigForm::toolsChanged() {
    MeasureResponseTimes1->setEnabled(bool(Tools.MeasureResponseTimes));
    NonStandardParities1->setEnabled(bool(Tools.NonStandardParities));
}

// ---- opening -------------------------------------------------------------------------

void TPLAdConfigForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous shows (from the window system, such as un-minimising) keep the form as it is;
    // only a show requested by the program restores the saved position and reloads everything.
    if (event->spontaneous()) return;
    QString rw = QStringLiteral("R");
    winPos_.DoForm(rw, this, m_.UsersDirectory, QStringLiteral("AdConfig"));
    FormShow();
}

// Clears every grid and the editor, then reads the configuration file. Success fills the adapters,
// their list and the logging settings. Failure starts the first-use checklist, outlining the
// adapter grid and the Test Connections button.
void TPLAdConfigForm::FormShow() {
    ed_.SetUpPLDiagnostic();
    ClearAdAddrsGrid();
    ClearMetersGrid();
    ClearLabelsGrid();
    ClearScanGrid();
    SelectAd->clear();
    ed_.reset();
    OldSelectAdIndex = -1;
    MetersGrid->setEnabled(false);
    LogInterval->setText(QStringLiteral("1"));
    LogEcon->setText(QStringLiteral("0"));
    showShapes({});

    if (ed_.ReadConfigFile()) {
        m_.FirstUse = false;
        Instructions->hide();
        Parity1->setEnabled(true);
        SaveAndLogBtn->setEnabled(true);
        showAdapterCells(ed_.AdAddrs);
        fillSelectAd(ed_.SelectAdItems, QString());
        // The first adapter's meters are shown at once: a configuration opened and saved
        // as it is goes on, instead of being refused for want of a chosen adapter.
        if (SelectAd->count() > 0) {
            SelectAd->setCurrentIndex(0);
            SelectAdSelect(0);
        }
        LogInterval->setText(ed_.LogInterval);
        LogIntUnits->setCurrentText(ed_.LogIntUnits);
        LogEcon->setText(ed_.LogEcon);
    } else {
        m_.FirstUse = true;
        Instructions->show();
        SaveAndLogBtn->setEnabled(false);
        Parity1->setEnabled(false);
        showShapes({ShapeA1, ShapeA2});
    }
    LabelsGridRefresh();
    library_.ReadCVMLFiles();
    // Cleared after loading, because showing the first adapter's meters and refreshing the labels
    // may have marked the configuration as changed.
    ed_.ConfigChanged = false;
    ed_.ConfigUpdated = false;

    WriteUsagelbl->setText(m_.WriteUsage ? QStringLiteral("  Yes") : QStringLiteral("  No"));
    fillParameters();
    AddAdapter->setEnabled(true);
    for (QCheckBox* b : {AddAdapter, ClickAutoScan, AddValues, SaveAndLog})
        b->setChecked(false);
    for (QCheckBox* b : {ClickAutoScan, AddValues, SaveAndLog})
        b->setEnabled(false);
    SaveAndStartLogging = false;
    m_.MaxLabelLength = 6;
    // Refreshes the unit label, the recommended-interval display and the interval warning for the
    // values just loaded.
    LogIntUnitsChange();
    CParitylbl->setText(m_.SysParity + QStringLiteral("  ") + QString::number(m_.TempStopBits));
    ExitNoSave = false;
    // Records which adapter rows are in use now, for AdapterGrid::commit to compare against when
    // focus next leaves the adapter grid.
    inUse_ = AdapterGrid::bindRows(adapterCells(), ed_.CAds, ctx_.prompts);
    showLocations();
}

void TPLAdConfigForm::fillParameters() {
    const ParamTables& p = m_.P;
    // Capped at ParamSlots, so a larger selection count never reads past the parameter tables.
    const int count = std::min(m_.Sel.CVMLConfigCount, ParamSlots);
    MPTypeSG->setRowCount(count);
    for (int n = 0; n < count; ++n) {
        const QStringList row{p.ParamMPTypes[size_t(n)], p.ParamMPDesc[size_t(n)],
                              p.ParamMPParam[size_t(n)], p.ParamMPUnits[size_t(n)]};
        for (int c = 0; c < 4; ++c)
            setCell(MPTypeSG, n, c, row[c], false);
    }
    // Each column as wide as its longest entry: the grid shows the selection whole.
    MPTypeSG->resizeColumnsToContents();
}

// While online the whole window is disabled and shows the red warning; going offline also hides
// the window.
void TPLAdConfigForm::setOnline(bool online) {
    setEnabled(!online);
    WarnCaption->setVisible(online);
    if (!online) hide();
}

// ---- the adapter grid ------------------------------------------------------------------

AdapterGrid::Cells TPLAdConfigForm::adapterCells() const {
    // Index 0 is left empty; entries 1..Rows hold the trimmed address typed in each row.
    AdapterGrid::Cells cells;
    for (int r = 1; r <= AdapterGrid::Rows; ++r)
        cells[size_t(r)] = cell(AdAddrsGrid, r - 1, 1).trimmed();
    return cells;
}

void TPLAdConfigForm::showAdapterCells(const AdapterGrid::Cells& cells) {
    for (int r = 1; r <= AdapterGrid::Rows; ++r)
        setCell(AdAddrsGrid, r - 1, 1, cells[size_t(r)]);
}

void TPLAdConfigForm::AdAddrsGridEnter() {
    inUse_ = AdapterGrid::bindRows(adapterCells(), ed_.CAds, ctx_.prompts);
    inAdapterGrid_ = true;
}

// Commits the addresses through AdapterGrid. The shown entry is read before fillSelectAd rebuilds
// the adapter list, so the same adapter can be selected again afterwards.
void TPLAdConfigForm::AdAddrsGridExit() {
    inAdapterGrid_ = false;
    AdapterGrid::Cells cells = adapterCells();
    const QString shown = shownEntry();
    const AdapterGrid::Commit c = AdapterGrid::commit(cells, inUse_, ed_.CAds, ctx_.prompts);
    // The commit may rewrite cells (for example, marking a row DELETED), so the grid is redrawn
    // from the committed cells.
    showAdapterCells(cells);
    ed_.AdAddrsValid = c.AdAddrsValid;
    Othermeters = c.Othermeters;
    if (c.ConfigChanged) ed_.ConfigChanged = true;
    // The shown adapter counts as deleted when its first two characters followed by " : DELETED"
    // appear among the deleted entries; its meters are then cleared from the grid.
    if (c.deleted.contains(shown.left(2) + QStringLiteral(" : DELETED"))) ClearMetersGrid();
    fillSelectAd(c.SelectAdItems, shown);
    inUse_ = AdapterGrid::bindRows(cells, ed_.CAds, ctx_.prompts);
    showLocations();
}

void TPLAdConfigForm::fillSelectAd(const QStringList& items, const QString& keep) {
    SelectAd->clear();
    SelectAd->addItems(items);
    // A keep entry that is missing from the new list gives index -1: nothing is selected, and the
    // meters grid is cleared and disabled.
    OldSelectAdIndex = keep.isEmpty() ? -1 : int(items.indexOf(keep));
    SelectAd->setCurrentIndex(OldSelectAdIndex);
    if (OldSelectAdIndex < 0) {
        ClearMetersGrid();
        MetersGrid->setEnabled(false);
    }
}

// A click on a row selects that row's adapter in the list, as long as the row holds a live address
// that the list contains.
void TPLAdConfigForm::AdAddrsGridSelectCell(int row) {
    const QString address = cell(AdAddrsGrid, row - 1, 1).trimmed().toUpper();
    if (address.isEmpty() || address == QLatin1String("DELETED")) return;
    const int index =
        SelectAd->findText(AdapterGrid::prefix(row) + QStringLiteral(" : ") + address);
    if (index < 0) return;
    SelectAd->setCurrentIndex(index);
    SelectAdSelect(index);
}

// Before another adapter's meters are shown, the current ones are stored and the grid is cleared.
// When storing fails, the list goes back to the old adapter and nothing else changes. Choosing the
// adapter already shown only enables the grid.
void TPLAdConfigForm::SelectAdSelect(int index) {
    if (index < 0) return;
    if (index != OldSelectAdIndex) {
        if (OldSelectAdIndex >= 0 && !GridToRecords(SelectAd->itemText(OldSelectAdIndex), true)) {
            ctx_.prompts.showMessage(QStringLiteral("Errors in grid data - please correct"));
            SelectAd->setCurrentIndex(OldSelectAdIndex);
            return;
        }
        RecordstoGrid(SelectAd->itemText(index));
        OldSelectAdIndex = index;
        MetersGrid->scrollToTop();
        ClearScanGrid();
        LookingFor->clear();
    }
    MetersGrid->setEnabled(true);
}

// ---- the meters grid -------------------------------------------------------------------

AdapterAddress TPLAdConfigForm::whereOf(const QString& entry) {
    // The adapter as the window holds it: its type may not be saved yet.
    const Ad* record = recordOf(entry);
    return record ? AdapterAddress::of(*record, ctx_.site)
                  : AdapterAddress::parse(Ad::addressOf(entry), ctx_.site);
}

// Linear search over the editor's records; the first record with that exact entry text wins, and
// null is returned when none matches.
Ad* TPLAdConfigForm::recordOf(const QString& entry) {
    for (Ad& ad : ed_.CAds) {
        if (ad.AddressEntry == entry) return &ad;
    }
    return nullptr;
}

QString TPLAdConfigForm::shownEntry() const {
    return OldSelectAdIndex >= 0 ? SelectAd->itemText(OldSelectAdIndex) : QString();
}

// The MPIDs offered by the current selection, capped at ParamSlots as in fillParameters.
QStringList TPLAdConfigForm::validMPIDs() const {
    QStringList ids;
    for (int n = 0; n < std::min(m_.Sel.CVMLConfigCount, ParamSlots); ++n)
        ids << m_.Sel.CVMLConfig[size_t(n)];
    return ids;
}

// Every row of the grid, empty ones included, as five cells each; MeterRows decides which rows are
// meters.
std::vector<MeterRow> TPLAdConfigForm::meterRows() const {
    std::vector<MeterRow> rows;
    for (int r = 0; r < MetersGrid->rowCount(); ++r) {
        MeterRow row;
        for (int c = 0; c < 5; ++c)
            row[size_t(c)] = cell(MetersGrid, r, c);
        rows.push_back(row);
    }
    return rows;
}

// filling_ keeps MetersGridSetEditText from reacting to these writes.
void TPLAdConfigForm::setMeterRow(int row, const MeterRow& cells) {
    filling_ = true;
    for (int c = 0; c < 5; ++c)
        setCell(MetersGrid, row, c, cells[size_t(c)]);
    filling_ = false;
}

// Stores the meters grid into the adapter record for entry. The rows are stored into a copy, so a
// refused grid (false, after MeterRows' own messages) leaves the record untouched. A change
// redraws the grid from the record, so it shows the values as stored; clear empties the grid
// afterwards.
bool TPLAdConfigForm::GridToRecords(const QString& entry, bool clear) {
    Ad* ad = recordOf(entry);
    if (!ad) return true; // nothing shown to store
    Ad stored = *ad;
    if (!MeterRows::store(meterRows(), validMPIDs(), m_.FS, ctx_.prompts, stored)) return false;
    const bool changed = MeterRows::AdChanged(*ad, stored);
    *ad = stored;
    if (changed) {
        ed_.ConfigChanged = true;
        RecordstoGrid(entry);
    }
    LabelsGridRefresh();
    // The drop-downs are updated only for an adapter that now has meters, and only when that tool
    // is set.
    if (ad->MeterCount > 0 && Tools.UpdateDropDowns) Tools.UpdateDropDowns();
    if (clear) ClearMetersGrid();
    return true;
}

// Returns false when entry has no record, leaving the grid as it was; otherwise the grid is
// cleared and refilled.
bool TPLAdConfigForm::RecordstoGrid(const QString& entry) {
    const Ad* ad = recordOf(entry);
    if (!ad) return false;
    ClearMetersGrid();
    const std::vector<MeterRow> rows = MeterRows::show(*ad, m_.FS);
    for (size_t r = 0; r < rows.size() && int(r) < MetersGrid->rowCount(); ++r)
        setMeterRow(int(r), rows[r]);
    return true;
}

// After a user edit in a meter row, MeterRows may give the row a new label. The second character
// of the adapter entry is passed as its letter, so entries shorter than two characters are
// skipped.
void TPLAdConfigForm::MetersGridSetEditText(int row, int column) {
    if (filling_) return;
    const QString entry = SelectAd->currentText();
    if (entry.size() < 2) return;
    MeterRow cells;
    for (int c = 0; c < 5; ++c)
        cells[size_t(c)] = cell(MetersGrid, row, c);
    const std::optional<QString> label =
        MeterRows::labelAfterEdit(entry[1], column, cells, ctx_.prompts);
    if (!label) return;
    // Only the label's text changes: the cell being edited keeps its item.
    filling_ = true;
    if (QTableWidgetItem* item = MetersGrid->item(row, MeterRows::Label))
        item->setText(*label);
    else
        setCell(MetersGrid, row, MeterRows::Label, *label);
    filling_ = false;
}

// Rebuilds the label list from every adapter record and records in the editor whether the labels
// are valid, which depends on the duplicate count shown.
void TPLAdConfigForm::LabelsGridRefresh() {
    const LabelList list = SortTheLabels(ed_.CAds);
    LabelsGrid->setRowCount(int(list.labels.size()));
    for (int r = 0; r < list.labels.size(); ++r) {
        setCell(LabelsGrid, r, 0, list.labels[r], false);
        setCell(LabelsGrid, r, 1, list.duplicate[size_t(r)] ? QStringLiteral("*") : QString(),
                false);
    }
    DupLabel->setText(QString::number(list.Duplicates));
    ed_.LabelsValid = list.valid();
}

// ---- logging settings ------------------------------------------------------------------

void TPLAdConfigForm::ValuesChanged() {
    ed_.ConfigChanged = true;
    ed_.ConfigUpdated = false;
    SaveandExitbtn->setEnabled(true);
}

void TPLAdConfigForm::LogIntervalExit() {
    ValuesChanged();
    bool ok = false;
    const int v = LogInterval->text().trimmed().toInt(&ok);
    // Only a whole number above 0 is valid: "0", "-5" and "1.5" all fail, and focus goes back to
    // the field.
    ed_.LogIntervalValid = ok && v > 0;
    if (!ed_.LogIntervalValid) {
        ctx_.prompts.showMessage(QStringLiteral("Log Interval must be a positive integer"));
        LogInterval->setFocus();
        return;
    }
    // The warning is rechecked only for a valid interval.
    RMLIChange();
}

void TPLAdConfigForm::LogEconExit() {
    ValuesChanged();
    bool ok = false;
    const int v = LogEcon->text().trimmed().toInt(&ok);
    // Valid from 0 to 50. An out-of-range integer such as 60 gives a message; text that is not a
    // number is marked invalid without one.
    ed_.LogEconValid = ok && v >= 0 && v <= 50;
    if (ok && !ed_.LogEconValid)
        ctx_.prompts.showMessage(QStringLiteral("Log Economy must be an integer between 0 and 50"));
}

// Shows the recommended minimum in the chosen unit, then rechecks the warning against the log
// interval.
void TPLAdConfigForm::LogIntUnitsChange() {
    const QString unit = LogIntUnits->currentText();
    RecMinUnits->setText(QStringLiteral(" ") + unit);
    bool ok = false;
    const qint64 rmli = RMLI->text().toLongLong(&ok);
    RMLIDisplay->setText(ok ? IntervalAdvice::shown(rmli, unit) : QString());
    RMLIDisplay->setCursorPosition(0); // its start, should it ever not fit
    RMLIChange();
}

void TPLAdConfigForm::RMLIChange() {
    // IntervalAdvice compares the two texts as shown, so the display must already be in the same
    // unit as the log interval.
    LIWarningLabel->setVisible(IntervalAdvice::warn(RMLIDisplay->text(), LogInterval->text()));
}

// ---- checking, saving, leaving ---------------------------------------------------------

bool TPLAdConfigForm::oneOtherMetersAtMost() {
    // Othermeters is the count from the last commit of the adapter grid.
    if (Othermeters <= 1) return true;
    ctx_.prompts.showMessage(
        QStringLiteral("Only one instance of OTHERMETERS is allowed.  Please correct"));
    return false;
}

void TPLAdConfigForm::CheckGridClick() {
    if (!oneOtherMetersAtMost()) return;
    // With no adapter shown there is nothing to check.
    if (OldSelectAdIndex < 0) return;
    GridToRecords(shownEntry(), false);
    // The third first-use step is ticked only while it is current, that is after meters were found
    // and before it was ticked. That step then enables saving and outlines the Save and start
    // logging button.
    if (m_.FirstUse && AddValues->isEnabled() && !AddValues->isChecked()) {
        AddValues->setChecked(true);
        AddValues->setEnabled(false);
        SaveAndLog->setEnabled(true);
        SaveAndLogBtn->setEnabled(true);
        showShapes({ShapeD1});
    }
}

void TPLAdConfigForm::AutoScanClick() {
    // With adapters listed but none chosen, the first adapter is chosen and its meters are shown
    // before the scan.
    if (SelectAd->currentIndex() < 0 && SelectAd->count() > 0) {
        SelectAd->setCurrentIndex(0); // no adapter chosen: the first one is scanned
        SelectAdSelect(0);
    }
    const QString entry = SelectAd->currentText();
    const QString address = Ad::addressOf(entry);
    // Addresses are taken from the list entry; an empty entry or a deleted adapter cannot be
    // scanned.
    if (entry.isEmpty() || address == QLatin1String("DELETED")) {
        ctx_.prompts.showMessage(QStringLiteral("Please select an adapter"));
        SelectAd->setFocus();
        return;
    }
    MetersGrid->setEnabled(true);
    ClearScanGrid();
    const AdapterAddress where = whereOf(entry);
    // The numbers come from the chosen range under Find All, or from the numbers the configuration
    // already holds for this address under Find in Config.
    const std::vector<int> numbers = numbersToScan(ed_.CAds, address, AutoAllrb->isChecked(),
                                                   ScanFrom->value(), ScanTo->value());
    AbortListVal = false;
    // The choices hold still while they are in use.
    auto scanning = [this](bool on) {
        for (QWidget* w : {static_cast<QWidget*>(QuickScan), static_cast<QWidget*>(ScanFrom),
                           static_cast<QWidget*>(ScanTo)})
            w->setEnabled(!on && (w == QuickScan || AutoAllrb->isChecked()));
        AutoScan->setEnabled(!on);
        ScanBar->setTextVisible(on);
        ScanBar->setRange(0, 1);
        ScanBar->setValue(0);
    };
    scanning(true);
    ScanOptions options;
    options.pace = QuickScan->isChecked() ? ScanPace::Quick : ScanPace::Full;
    int rows = 0;
    // Each find goes into the next scan-grid row; the grid grows by one row whenever the finds
    // outgrow it.
    options.onFind = [this, &rows](const ScanFind& f) {
        if (rows >= ScanGrid->rowCount()) ScanGrid->setRowCount(rows + 1);
        setCell(ScanGrid, rows, 0, QString::number(f.number), false);
        setCell(ScanGrid, rows, 1, f.MPID, false);
        ++rows;
    };
    // The progress estimate starts now and allows, for each number, the time an empty number takes
    // with this kind of adapter at this pace.
    ScanProgress progress(numbers, ctx_.clock.steadyMs(),
                          emptyNumberMs(m_, where.kind, options.pace));
    size_t place = 0;
    std::vector<ScanFind> found;
    const bool scanned = scanAdapter(
        ctx_, comms_, where, numbers,
        [&](int i) {
            LookingFor->setText(QString::number(i));
            progress.asking(place++, ctx_.clock.steadyMs());
            ScanBar->setRange(0, progress.count());
            ScanBar->setValue(progress.done());
            ScanBar->setFormat(progress.text());
            QCoreApplication::processEvents(); // "Abort Scan" is heard between meters
            return !AbortListVal && !m_.Terminating;
        },
        found, options);
    scanning(false);
    // A scan that did not finish leaves the label showing the last number asked for, and the
    // meters grid is not touched.
    if (!scanned) return;
    LookingFor->setText(QStringLiteral("(Done)"));
    AbortBtn->setFocus();
    // An empty meters grid takes what was found; one that holds meters is left alone.
    if (!cell(MetersGrid, 0, 0).trimmed().isEmpty() || found.empty()) return;
    ed_.ConfigChanged = true;
    // The entry's second character goes into each scanned label; '?' stands in when the entry is
    // too short to have one.
    const QChar letter = entry.size() > 1 ? entry[1] : QChar('?');
    // Finds fill rows in order from the top, up to the grid's fixed row count; LLim and ULim are
    // left empty for the user.
    for (size_t r = 0; r < found.size() && int(r) < MetersGrid->rowCount(); ++r) {
        const QString number = QString::number(found[r].number);
        setMeterRow(int(r), {number, found[r].MPID, QString(), QString(),
                             MeterRows::scanLabel(letter, number, found[r].MPID)});
    }
    firstUseMetersFound();
}

void TPLAdConfigForm::TestConnectionsClick() {
    // Guards against a second test starting from events pumped while the first is running.
    if (testing_) return;
    // The user waits for the test: the window takes no input meanwhile, but repaints.
    testing_ = true;
    setEnabled(false);
    auto finish = [this] {
        TryConnectLbl->hide();
        setEnabled(true);
        testing_ = false;
    };
    // repaint() draws the status at once, since the test keeps the event loop busy between steps.
    auto showStatus = [this](const QString& text) {
        TryConnectLbl->setText(text);
        TryConnectLbl->setVisible(!text.isEmpty());
        TryConnectLbl->repaint();
    };
    const AdapterGrid::Cells cells = adapterCells();
    bool AllConnectedOK = true;
    int tested = 0;
    // Tests each live address in row order and shows a message for each failure. Serial ports only
    // need to open. Network adapters also need a TCP/IP connection on this PC and a valid address
    // format, and may then be set up as NET485.
    for (int r = 1; r <= AdapterGrid::Rows; ++r) {
        const QString address = cells[size_t(r)].toUpper();
        if (address.isEmpty() || address == QLatin1String("DELETED")) continue;
        if (m_.Terminating) break; // the program is ending: the rest is not tested
        ++tested;
        showStatus(QStringLiteral("Connecting to: ") + address);
        QCoreApplication::processEvents();
        auto failed = [&](const QString& message) {
            ctx_.prompts.showMessage(message);
            AllConnectedOK = false;
        };
        const AdapterAddress where =
            whereOf(AdapterGrid::prefix(r) + QStringLiteral(" : ") + address);
        if (!isNetwork(where.kind)) {
            if (!comms_.open(where)->isOpen())
                failed(QStringLiteral("Could not connect to ") + address +
                       where.triedHint(ctx_.site));
            continue;
        }
        // Without a network connection no network adapter can be reached, so the whole test ends
        // here with no summary message.
        if (PCIPAddress == QLatin1String("No TCP/IP Connection")) {
            ctx_.prompts.showMessage(
                QStringLiteral("There is no TCP/IP connection to this PC") + m_.CRLF +
                QStringLiteral("Establish a connection and restart ") + QStringLiteral("Corvane"));
            finish();
            return;
        }
        if (!isValidAdapterAddress(address)) {
            failed(address + QStringLiteral(" is not a valid format"));
            continue;
        }
        if (!comms_.open(where)->isOpen()) {
            failed(QStringLiteral("Could not connect this PC (") + PCIPAddress +
                   QStringLiteral(") to ") + address + where.triedHint(ctx_.site));
            continue;
        }
        Ad* ad = recordOf(AdapterGrid::prefix(r) + QStringLiteral(" : ") + address);
        // Adapters with no record, or already configured, are only tested for a connection.
        if (!ad || ad->AdConfigured) continue;
        if (AutoConfig485->isChecked()) {
            const Net485Outcome outcome = DoTelnet(ctx_, address, m_.SysParity, showStatus);
            // A NET485 whose set-up failed (told already) is no adapter connected OK; one the
            // user left as it is is asked about again at the next test.
            if (outcome == Net485Outcome::Failed) AllConnectedOK = false;
            if (outcome == Net485Outcome::Declined) continue;
            // The user asked for a set-up that could not even begin: said here, not only in
            // the diagnostics log.
            if (outcome == Net485Outcome::NoSetUpPort)
                failed(QStringLiteral("The NET485 set-up at ") + address +
                       QStringLiteral(" (port %1) did not answer: the adapter was not set up, "
                                      "and is used as it is.")
                           .arg(Net485Link{}.port) +
                       m_.CRLF +
                       QStringLiteral("Untick \"Configure NET485 adapters\" for adapters of "
                                      "another kind."));
            // Only a completed set-up marks the adapter Local; every other outcome marks it Public
            // and logs that in the diagnostics.
            const bool local = outcome == Net485Outcome::SetUp;
            ad->LocalPublic = local ? QStringLiteral("Local") : QStringLiteral("Public");
            if (!local)
                ctx_.appendDiagnostics({ctx_.timestamp() + QStringLiteral(" IP Address ") +
                                        ad->AddressEntry + QStringLiteral(" Not Local NET485")});
        }
        // Reached by every record that connected and was not declined, including when NET485
        // set-up is unticked, so a later test only checks the connection.
        ad->AdConfigured = true;
        ed_.ConfigChanged = true;
    }
    finish();
    // The all-OK message and the first-use step follow only when at least one adapter was tested
    // and none failed.
    if (tested == 0) {
        ctx_.prompts.showMessage(QStringLiteral("No adapters to test!"));
    } else if (AllConnectedOK) {
        ctx_.prompts.showMessage(QStringLiteral("All adapters connected OK"));
        firstUseAdaptersConnected();
    }
}

// Ticks the first first-use step and moves the outline to the adapter list.
void TPLAdConfigForm::firstUseAdaptersConnected() {
    if (!m_.FirstUse) return;
    AddAdapter->setChecked(true);
    AddAdapter->setEnabled(false);
    ClickAutoScan->setEnabled(true);
    showShapes({ShapeB1});
}

// Ticks the scan step and outlines the meters grid, the log interval and Check / Refresh for the
// third step.
void TPLAdConfigForm::firstUseMetersFound() {
    if (!m_.FirstUse) return;
    ClickAutoScan->setChecked(true);
    ClickAutoScan->setEnabled(false);
    AddValues->setEnabled(true);
    showShapes({ShapeC1, ShapeC2, ShapeC3});
}

// Each of the seven outlines is visible only if it is listed, so an empty list hides them all.
void TPLAdConfigForm::showShapes(std::initializer_list<QWidget*> shown) {
    for (QWidget* s : {ShapeA1, ShapeA2, ShapeB1, ShapeC1, ShapeC2, ShapeC3, ShapeD1})
        s->setVisible(std::find(shown.begin(), shown.end(), s) != shown.end());
}

// Copies the logging fields into the editor, trimmed; the editor writes and checks these copies,
// not the widgets.
void TPLAdConfigForm::syncEditor() {
    ed_.LogInterval = LogInterval->text().trimmed();
    ed_.LogIntUnits = LogIntUnits->currentText();
    ed_.LogEcon = LogEcon->text().trimmed();
}

// Stores the shown meters, writes the file when something changed, then closes. Returns true only
// when the window actually closed, which is the condition for starting logging.
bool TPLAdConfigForm::saveAndClose() {
    if (!oneOtherMetersAtMost()) return false;
    // Saving needs an adapter shown in the meters grid; otherwise the editor's errors are listed
    // and nothing is written.
    if (OldSelectAdIndex < 0) {
        ctx_.prompts.showMessage(QStringLiteral("Config errors - Config file not written") +
                                 m_.CRLF + configErrors().join(m_.CRLF));
        return false;
    }
    if (!GridToRecords(shownEntry(), false)) {
        ctx_.prompts.showMessage(QStringLiteral("Grid errors - Config file not written"));
        return false;
    }
    const AdapterGrid::Cells cells = adapterCells();
    // Adapters without meters are reported but do not stop the save. Rows marked DELETED in the
    // grid and deleted records are not reported.
    for (const Ad& ad : ed_.CAds) {
        const bool deletedRow = ad.AdPosition >= 1 && ad.AdPosition <= AdapterGrid::Rows &&
                                cells[size_t(ad.AdPosition)] == QLatin1String("DELETED");
        if (ad.MeterCount == 0 && !deletedRow && !ad.isDeleted())
            ctx_.prompts.showMessage(QStringLiteral("Adapter ") + ad.AddressEntry +
                                     QStringLiteral(" has no meters!  Please correct this."));
    }
    LabelsGridRefresh();
    if (ed_.ConfigChanged) {
        syncEditor();
        // Refused by its own checks (with their messages) or not written (a full disk): the
        // window stays open with the user's edits, and nothing goes on to logging.
        if (!ed_.WriteConfigFile()) return false;
        m_.FirstUse = false;
        // Cleared so that the written configuration counts as not yet read.
        m_.ConfigBeenRead = false;
        ed_.ConfigChanged = false;
    } else {
        ctx_.prompts.showMessage(QStringLiteral("Config unchanged"));
    }
    return close(); // a scan still running keeps it open, and nothing goes on to logging
}

// The first line says whether adapters exist but none is chosen, or none exist at all. With no
// adapters, the editor's "No valid adapters" errors are left out because that first line already
// says so.
QStringList TPLAdConfigForm::configErrors() {
    syncEditor();
    const bool anyAdapter =
        std::any_of(ed_.CAds.begin(), ed_.CAds.end(), [](const Ad& ad) { return !ad.isDeleted(); });
    QStringList errors{
        anyAdapter
            ? QStringLiteral("No adapter chosen - choose one in the list above the meters grid")
            : QStringLiteral("No adapters - add one to the adapter grid")};
    for (const QString& error : ed_.errors()) {
        if (anyAdapter || !error.startsWith(QLatin1String("No valid adapters"))) errors << error;
    }
    return errors;
}

void TPLAdConfigForm::SaveandExitbtnClick() {
    // Logging starts only after a save that closed the window, and only when Save and start
    // logging asked for it.
    if (saveAndClose() && SaveAndStartLogging && Tools.StartLogging) Tools.StartLogging();
}

void TPLAdConfigForm::SaveAndLogBtnClick() {
    // The flag holds only for this one call and is cleared afterwards, so a plain Save and exit
    // never starts logging.
    SaveAndStartLogging = true;
    SaveandExitbtnClick();
    m_.FirstUse = false;
    SaveAndStartLogging = false;
}

void TPLAdConfigForm::ExitNoSavebtnClick() {
    // ExitNoSave makes closeEvent skip committing the grids; changes already held by the editor
    // still bring the unsaved-changes question.
    ExitNoSave = true;
    close();
}

// Ends the first-use checklist for this session: the panel and all outlines are hidden.
void TPLAdConfigForm::StopQSClick() {
    m_.FirstUse = false;
    Instructions->hide();
    showShapes({});
}

// Refuses to close while a test, a busy tool or logging holds the window, unless the program is
// terminating. Otherwise it commits pending edits, asks before dropping unsaved changes, and saves
// the window position.
void TPLAdConfigForm::closeEvent(QCloseEvent* event) {
    // A tool still running stops by itself once the program is being terminated.
    if (testing_ && !m_.Terminating) { // the connection test ends by itself within seconds
        event->ignore();
        return;
    }
    // A logging run holds the window, left open locked, as a scan does: its questions
    // would hold up the rounds.
    if ((m_.ToolBusy || m_.Logging) && !m_.Terminating) {
        ctx_.prompts.showMessage(
            QStringLiteral("Autoscan in progress - please abort before leaving the Form"));
        event->ignore();
        return;
    }
    if (!ExitNoSave) {
        // Addresses typed without leaving the grid (the title-bar X) are a change too: an
        // open cell editor hands its text over and the grid is committed as on leaving it.
        AdAddrsGrid->setCurrentIndex(QModelIndex());
        if (inAdapterGrid_) AdAddrsGridExit();
        if (OldSelectAdIndex >= 0) GridToRecords(shownEntry(), false);
        LabelsGridRefresh();
        ExitNoSavebtn->setFocus();
    }
    if (hasUnsavedChanges() &&
        !MayDropUnsavedChanges(ctx_, windowTitle(),
                               QStringLiteral("Configuration changed.  Exit without updating?"))) {
        // Declining keeps the window open, and the next close commits the grids again instead of
        // skipping them.
        ExitNoSave = false;
        event->ignore();
        return;
    }
    QString rw = QStringLiteral("W");
    winPos_.DoForm(rw, this, m_.UsersDirectory, QStringLiteral("ADConfig"));
    event->accept();
}

void TPLAdConfigForm::keyPressEvent(QKeyEvent* event) {
    // Escape leaves the window as Exit does (a cell being edited takes its Escape first).
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

// ---- clearing --------------------------------------------------------------------------

void TPLAdConfigForm::ClearMetersGrid() {
    // filling_ keeps MetersGridSetEditText from reacting to the cleared cells; the fixed row count
    // is kept.
    filling_ = true;
    MetersGrid->clearContents();
    filling_ = false;
}

// Only the address column is cleared; the prefixes and types stay.
void TPLAdConfigForm::ClearAdAddrsGrid() {
    for (int r = 0; r < AdapterGrid::Rows; ++r)
        setCell(AdAddrsGrid, r, 1, QString());
}

void TPLAdConfigForm::ClearLabelsGrid() {
    LabelsGrid->setRowCount(0);
}

void TPLAdConfigForm::ClearScanGrid() {
    ScanGrid->clearContents();
    ScanGrid->setRowCount(ScanRows); // a long scan may have added rows
}
