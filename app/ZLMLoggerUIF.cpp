/*
 * Implements the main window. It builds its controls and menus, then receives the communications
 * form and the other windows through attach calls and keeps plain pointers to them, which its
 * handlers check for null. The online state is kept in online_ and applied to the menus, buttons
 * and locked windows by setOnlineState. Logging, spot checks and going online are handed to
 * DataLogger, SpotChecks and GoOnline, which are given this window. Shared program state lives in
 * m_, so the Logging, InLoggingLoop, ToolBusy and Terminating flags there decide which commands
 * are refused.
 */
#include "app/ZLMLoggerUIF.h"

#include "access/PWForm.h"
#include "access/PasswordFile.h"
#include "app/DirectorySelection.h"
#include "app/QtPlatform.h"
#include "app/SpotChecks.h"
#include "base/ErrorAccounting.h"
#include "base/HelpForm.h"
#include "base/HelpPages.h"
#include "base/MessageArea.h"
#include "base/Version.h"
#include "base/WinPos.h"
#include "comms/ZLMLoggerCoreForm.h"
#include "config/MeterLibraryForm.h"
#include "config/PLAdConfigForm.h"
#include "logging/ConfigReader.h"
#include "logging/DataLogger.h"
#include "logging/GoingOnline.h"
#include "logging/NewLogFileSetting.h"
#include "publish/MqttForm.h"
#include "tools/MeterConfigForm.h"
#include "tools/SCBoard.h"
#include "warnings/SMSFrm.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

namespace {
const QString kMakerUrl = QStringLiteral("https://www.zelmark.com/");
const QString kStartLogHint = QStringLiteral("start writing values to the log file");
// Shown in the messages and added to the Start Log tooltip while offline, so both point to the
// command that enables Start Log.
const QString kGoOnlineFirst =
    QStringLiteral("Start Log needs the meters online: Line > OnLine first");

// The label is owned by parent, so Qt deletes it together with the parent. An empty hint leaves
// the tooltip unset.
QLabel* label(QWidget* parent, const QString& text, const QString& hint = {}) {
    auto* l = new QLabel(text, parent);
    if (!hint.isEmpty()) l->setToolTip(hint);
    return l;
}

// A small badge for the two link images.
QPixmap badge(const QString& text, const QColor& colour) {
    // A 56 by 28 pixel transparent pixmap. The rounded rectangle is inset by one pixel on each
    // side, and the text is centred over the whole pixmap.
    QPixmap pm(56, 28);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(colour);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(pm.rect().adjusted(1, 1, -1, -1), 6, 6);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setBold(true);
    p.setFont(f);
    p.drawText(pm.rect(), Qt::AlignCenter, text);
    return pm;
}
} // namespace

// memoArea.bind needs MemoMain, which buildControls creates, so the bind comes after it.
TZLMLoggerUIF::TZLMLoggerUIF(AppContext& ctx, PlainTextArea& memoArea, TWinPos& winPos)
    : ctx_(ctx), m_(ctx.m), winPos_(winPos), library_(ctx) {
    setWindowTitle(QStringLiteral("Corvane"));
    buildControls();
    buildMenu();
    memoArea.bind(MemoMain);
    resize(593, 613);
}

TZLMLoggerUIF::~TZLMLoggerUIF() = default;

// The logger and the spot checks are created here rather than in the constructor because both need
// the communications form. Until this call logger_ and spotChecks_ are null, and the button
// handlers return without doing anything.
void TZLMLoggerUIF::attachComms(TZLMLoggerCoreForm& comms) {
    comms_ = &comms;
    logger_ = std::make_unique<DataLogger>(ctx_, comms, *this);
    spotChecks_ = std::make_unique<SpotChecks>(ctx_, comms, *this);
    comms.reports().onConnectionLostWhileLogging = [this] {
        raise();
        activateWindow();
    };
}

void TZLMLoggerUIF::attachConfigWindow(TPLAdConfigForm& config) {
    config_ = &config;
    // The configuration window's Start Logging tool first goes online. It starts logging whenever
    // menuOnLineClick reports the window online afterwards, including when the click was refused
    // while the window was already online. Otherwise only a recorded OnlineFailure is shown.
    config.Tools.StartLogging = [this] {
        show();
        if (menuOnLineClick())
            StartLogClick();
        else if (!m_.OnlineFailure.isEmpty())
            ctx_.displayEvent(QStringLiteral(" Logging not started: ") + m_.OnlineFailure);
    };
}

void TZLMLoggerUIF::buildControls() {
    auto* central = new QWidget(this);
    setCentralWidget(central);

    MemoMain = new QPlainTextEdit(central);
    MemoMain->setObjectName(QStringLiteral("MemoMain"));
    MemoMain->setReadOnly(true);
    MemoMain->setToolTip(QStringLiteral("messages and logging values"));
    MemoMain->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    MemoMain->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    QFont fixed(QStringLiteral("Courier New"));
    fixed.setStyleHint(QFont::TypeWriter);
    MemoMain->setFont(fixed);

    StartLog = new QPushButton(QStringLiteral("&Start Log"), central);
    StartLog->setToolTip(kStartLogHint);
    StopLog = new QPushButton(QStringLiteral("S&top Log"), central);
    StopLog->setToolTip(QStringLiteral("stop writing values to the log file"));
    Label5 = label(central, QStringLiteral("Spot-Checks:"));
    SpotCheck0 = new QPushButton(QStringLiteral("&Instantaneous"), central);
    SpotCheck0->setToolTip(QStringLiteral("sceen only - not logged"));
    SpotCheckUsage = new QPushButton(QStringLiteral("&Cumulative"), central);
    LogToScreen = new QCheckBox(QStringLiteral("&Display Log On Screen"), central);
    LogToScreen->setToolTip(
        QStringLiteral("toggle screen display - log values always written to file"));

    // Starts checked, with the interval field disabled. FormActivate later sets both from the
    // stored interval.
    ExistingLog = new QRadioButton(QStringLiteral("Add to current log files"), central);
    ExistingLog->setToolTip(QStringLiteral("values are appended to current files"));
    ExistingLog->setChecked(true);
    NewLog = new QRadioButton(QStringLiteral("Start new log files every:"), central);
    NewLog->setToolTip(QStringLiteral("current log files renamed - no data is lost"));
    SNLFEvery = new QLineEdit(central);
    SNLFEvery->setEnabled(false);
    SNLFEvery->setMaximumWidth(70);
    SNLFEvery->setToolTip(
        QStringLiteral("Integer (8760 = 1 year).  0 or blank to start new log files now only."));
    Label2 = label(central, QStringLiteral("hours"));

    const QString intervalHint = QStringLiteral("change in Options \\ Adapter Meter config");
    LogIntervalLabel = label(central, QStringLiteral("Log Interval"), intervalHint);
    LogInterval = label(central, QString(), intervalHint);
    const QString economyHint = QStringLiteral("change in Options \\ Corvane config");
    Label1 = label(central, QStringLiteral("Log Economy (%):"), economyHint);
    LogEconDisplay = label(central, QString(), economyHint);
    Label3 = label(central, QStringLiteral("Flow Meter Units Logged:"));
    ZLMFlowUnits = label(central, QString());
    ZLMUsageUnits = label(central, QString());

    LoggerGoing = label(central, QStringLiteral("Logger is running"));
    LoggerGoing->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    LoggerGoing->setVisible(false);

    Label7 = label(central, QStringLiteral("Current Directory:"));
    Directorylbl =
        label(central, QString(), QStringLiteral("Double-click to open in File Explorer"));
    Directorylbl->installEventFilter(this);
    SMSOnOff = label(central, QStringLiteral("SMS Messaging is OFF"),
                     QStringLiteral("Set in Options / Warning Messages"));
    ParityLbl = label(central, QString(), QStringLiteral("System parity and number of stop bits"));
    CurrentErrors = label(central, QString());
    MaxErrors = label(central, QString());
    lblErrorPeriod = label(central, QString());
    for (QLabel* l : {CurrentErrors, MaxErrors, lblErrorPeriod})
        l->setVisible(false);
    Version =
        label(central, VersionText(), QStringLiteral("Quote version number in correspondence"));
    Weblinkslbl = label(central, QStringLiteral("Web Links:"));
    CVimg =
        label(central, QString(),
              QStringLiteral("Click: link to the start of web-based documentation for this Form."));
    CVimg->setPixmap(badge(QStringLiteral("CV"), QColor(0x1f, 0x5f, 0xa8)));
    zlmimg = label(central, QString(), QStringLiteral("Click: link to the Zelmark Inc. website"));
    zlmimg->setPixmap(badge(QStringLiteral("ZLM"), QColor(0x2e, 0x7d, 0x32)));
    for (QLabel* l : {CVimg, zlmimg}) {
        l->setCursor(Qt::PointingHandCursor);
        l->installEventFilter(this);
    }

    connect(StartLog, &QPushButton::clicked, this, &TZLMLoggerUIF::StartLogClick);
    connect(StopLog, &QPushButton::clicked, this, &TZLMLoggerUIF::StopLogClick);
    connect(SpotCheck0, &QPushButton::clicked, this, &TZLMLoggerUIF::SpotCheck0Click);
    connect(SpotCheckUsage, &QPushButton::clicked, this, &TZLMLoggerUIF::SpotCheckUsageClick);
    connect(LogToScreen, &QCheckBox::clicked, this, &TZLMLoggerUIF::LogToScreenClick);
    connect(ExistingLog, &QRadioButton::clicked, this, &TZLMLoggerUIF::ExistingLogClick);
    connect(NewLog, &QRadioButton::clicked, this, &TZLMLoggerUIF::NewLogClick);
    // The toggled signal fires both for clicks and for setChecked calls such as those in
    // FormActivate, so m_.NewLogChecked always follows the radio button.
    connect(NewLog, &QRadioButton::toggled, this, [this](bool on) { m_.NewLogChecked = on; });
    // textEdited fires only when the user types, not on setText. NewLogFileIntChanged therefore
    // marks an entry that has not been checked yet, which menuOnLineClick and closeEvent pass
    // through SNLFEveryExit.
    connect(SNLFEvery, &QLineEdit::textEdited, this, [this] { m_.NewLogFileIntChanged = true; });
    connect(SNLFEvery, &QLineEdit::editingFinished, this, &TZLMLoggerUIF::SNLFEveryExit);

    // A Qt-drawn dialog, so that GraphOldLogsClick can find its QTreeView child and size the
    // columns. A native dialog has no such child widgets.
    OpenDialog1 = new QFileDialog(this);
    OpenDialog1->setOption(QFileDialog::DontUseNativeDialog);
    OpenDialog1->setViewMode(QFileDialog::Detail);
    OpenDialog1->setFileMode(QFileDialog::ExistingFile);
    // fileSelected arrives after the non-modal open() in GraphOldLogsClick, and the chosen file is
    // handed to the views for graphing.
    connect(OpenDialog1, &QFileDialog::fileSelected, this,
            [this](const QString& file) { ctx_.views().GraphOldLog(file); });

    auto* top = new QHBoxLayout;
    top->addWidget(Label5);
    top->addWidget(SpotCheck0);
    top->addWidget(SpotCheckUsage);
    top->addStretch();
    top->addWidget(StartLog);
    top->addWidget(StopLog);

    auto* settings = new QGridLayout;
    settings->addWidget(LogToScreen, 0, 0);
    settings->addWidget(LoggerGoing, 0, 1, 1, 3);
    settings->addWidget(ExistingLog, 1, 0);
    settings->addWidget(LogIntervalLabel, 1, 1);
    settings->addWidget(LogInterval, 1, 2);
    auto* every = new QHBoxLayout;
    every->addWidget(NewLog);
    every->addWidget(SNLFEvery);
    every->addWidget(Label2);
    every->addStretch();
    settings->addLayout(every, 2, 0);
    settings->addWidget(Label1, 2, 1);
    settings->addWidget(LogEconDisplay, 2, 2);
    auto* units = new QHBoxLayout;
    units->addWidget(Label3);
    units->addWidget(ZLMFlowUnits);
    units->addWidget(ZLMUsageUnits);
    units->addStretch();
    settings->addLayout(units, 3, 0, 1, 3);
    // Column 3 takes all the spare width, so the label and value columns keep their natural size.
    settings->setColumnStretch(3, 1);

    auto* directory = new QHBoxLayout;
    directory->addWidget(Label7);
    directory->addWidget(Directorylbl, 1);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(SMSOnOff);
    bottom->addSpacing(16);
    bottom->addWidget(ParityLbl);
    bottom->addStretch();
    for (QLabel* l : {CurrentErrors, MaxErrors, lblErrorPeriod})
        bottom->addWidget(l);
    bottom->addWidget(Version);
    bottom->addSpacing(16);
    bottom->addWidget(Weblinkslbl);
    bottom->addWidget(CVimg);
    bottom->addWidget(zlmimg);

    auto* column = new QVBoxLayout(central);
    column->addLayout(top);
    column->addLayout(settings);
    column->addWidget(MemoMain, 1);
    // A few lines of messages stay readable however small the window is made.
    MemoMain->setMinimumHeight(6 * MemoMain->fontMetrics().lineSpacing());
    column->addLayout(directory);
    column->addLayout(bottom);
}

void TZLMLoggerUIF::buildMenu() {
    // Each item gets the hint both as tooltip and as status tip. The tooltips appear because each
    // menu turns setToolTipsVisible on.
    auto item = [this](QMenu* menu, const QString& caption, const QString& hint) {
        QAction* a = menu->addAction(caption);
        a->setToolTip(hint);
        a->setStatusTip(hint);
        return a;
    };
    Line = menuBar()->addMenu(QStringLiteral("&Line"));
    Line->setToolTipsVisible(true);
    menuOnLine =
        item(Line, QStringLiteral("O&nLine"),
             QStringLiteral("Set Corvane online.  Test connections to adapters and meters.  "
                            "Affects menu options available."));
    menuOffline = item(Line, QStringLiteral("O&ffLine"),
                       QStringLiteral("Set Corvane offline.  Affects menu options available."));
    // Both Line commands are checkable, so a click toggles the tick before the handler runs.
    // tickLineMenu puts the ticks back to match online_ whenever the state did not change.
    menuOnLine->setCheckable(true);
    menuOffline->setCheckable(true);
    connect(menuOnLine, &QAction::triggered, this, &TZLMLoggerUIF::menuOnLineClick);
    // Runs each time the Line menu opens, and disables OnLine while logging or a tool is busy.
    connect(Line, &QMenu::aboutToShow, this, &TZLMLoggerUIF::LineClick);
    connect(menuOffline, &QAction::triggered, this, &TZLMLoggerUIF::menuOfflineClick);
    Communications =
        item(Line, QStringLiteral("&Communications"),
             QStringLiteral("Watch each meter's requests, replies and errors as they happen"));
    menuExit = item(Line, QStringLiteral("E&xit"), QStringLiteral("Exit Corvane"));
    menuExit->setShortcut(QKeySequence::Quit);
    connect(menuExit, &QAction::triggered, this, &TZLMLoggerUIF::menuExitClick);

    Options = menuBar()->addMenu(QStringLiteral("&Options"));
    Options->setToolTipsVisible(true);
    Options->menuAction()->setStatusTip(
        QStringLiteral("Use Line / Online / Offline to toggle option availability "));
    // Runs each time the Options menu opens. It decides whether Invoke Password is offered.
    connect(Options, &QMenu::aboutToShow, this, &TZLMLoggerUIF::OptionsClick);
    DirectorySelection = item(Options, QStringLiteral("&Directory Selection"),
                              QStringLiteral("Select the directory for Corvane files"));
    DeviceSelection =
        item(Options, QStringLiteral("Meter / &Param Selection"),
             QStringLiteral("Identify the meters and their parameters on your system"));
    PLConfigMI = item(Options, QStringLiteral("&Adapter / Meter Config"),
                      QStringLiteral("Set or adjust the meter / adapter configuration and logging "
                                     "parameters"));
    MeterStatus = item(Options, QStringLiteral("Meter &Status"),
                       QStringLiteral("Show the All Meters and Meter Status Forms"));
    connect(MeterStatus, &QAction::triggered, this, &TZLMLoggerUIF::MeterStatusClick);
    connect(PLConfigMI, &QAction::triggered, this, &TZLMLoggerUIF::PLConfigMIClick);
    connect(DeviceSelection, &QAction::triggered, this, &TZLMLoggerUIF::DeviceSelectionClick);
    GraphOldLogs = item(Options, QStringLiteral("&Graph Old Logs"),
                        QStringLiteral("Graphs of previous log files"));
    connect(GraphOldLogs, &QAction::triggered, this, &TZLMLoggerUIF::GraphOldLogsClick);
    ConsumptionReport =
        item(Options, QStringLiteral("&Consumption Report"),
             QStringLiteral("Air used per shift, day, week or month, base load and cost, from "
                            "the usage logs"));
    MeterConfig = item(Options, QStringLiteral("Meter &Renumbering"),
                       QStringLiteral("Applies only to ZLM Flowmeters"));
    InvokePassword = item(Options, QStringLiteral("&Invoke Password"),
                          QStringLiteral("Password protection on Forms that affect configuration"));
    connect(InvokePassword, &QAction::triggered, this, &TZLMLoggerUIF::InvokePasswordClick);
    SCBoardAdapterCheck1 = item(Options, QStringLiteral("SC &Board / Adapter Check"), QString());
    SMSMessaging1 = item(Options, QStringLiteral("&Warning Messages"), QString());
    MqttPublishing = item(Options, QStringLiteral("&MQTT Publishing"),
                          QStringLiteral("Publish every logged round to an MQTT broker"));

    // After the directory dialog the label is refreshed from m_.UsersDirectory, whether or not a
    // new directory was chosen.
    connect(DirectorySelection, &QAction::triggered, this, [this] {
        DirectorySelectionClick(ctx_);
        showDirectory();
    });
    // The board-test and warnings windows are attached only after the menu is built, so these
    // commands check the pointer first.
    connect(SCBoardAdapterCheck1, &QAction::triggered, this, [this] {
        if (board_) board_->show();
    });
    // Guarded by the password like the configuration commands. withPassword checks again that
    // MeterConfig is still enabled when the answer arrives.
    connect(MeterConfig, &QAction::triggered, this, [this] {
        if (!renumber_) return;
        withPassword(MeterConfig,
                     QStringLiteral("A correct password has not been entered - "
                                    "Meter numbers cannot be changed"),
                     [this] { renumber_->show(); });
    });
    connect(SMSMessaging1, &QAction::triggered, this, [this] {
        if (warnings_) warnings_->show();
    });

    HelpMenu = menuBar()->addMenu(QStringLiteral("&Help"));
    HelpMenu->setToolTipsVisible(true);
    // AddHelpKey returns the main window's F1 action. It is given its own caption and becomes the
    // first item of the Help menu.
    HelpMainMI = THelpForm::AddHelpKey(this, m_, HelpPage::Main);
    HelpMainMI->setText(QStringLiteral("&Main Window"));
    HelpMainMI->setToolTip(QStringLiteral("What this window does and how to start logging"));
    HelpMenu->addAction(HelpMainMI);
    HelpContentsMI =
        item(HelpMenu, QStringLiteral("&Contents"), QStringLiteral("Every window's help page"));
    connect(HelpContentsMI, &QAction::triggered, this,
            [this] { THelpForm::ShowHelp(this, m_.MainDirectory, HelpPage::Contents); });
}

void TZLMLoggerUIF::FormCreate(const PlatformFolders& folders) {
    if (!NewlyInstalled(ctx_, folders)) {
        ctx_.prompts.showMessage(QStringLiteral("Failed in NewlyInstalled"));
        ctx_.events.requestQuit();
        ctx_.events.processEvents();
    }
    // The locale format and the site settings are loaded before the directory file is read. The
    // site settings come from the program-data folder.
    m_.FS = LocaleFormat::fromSystem();
    ctx_.site = SiteSettings::load(m_.ProgDataDir);
    // When the directory file cannot be read, the program is asked to quit. The later steps that
    // write into the user directory each test UsersDirectory first.
    if (ReadDirectoryFile(ctx_)) {
        showDirectory();
        ParityLbl->setText(m_.SysParity + QStringLiteral("  ") + QString::number(m_.TempStopBits));
        QString rw = QStringLiteral("R");
        // Mode "R" reads the saved position stored under CVMain in the user directory. closeEvent
        // writes it back with "W".
        winPos_.DoForm(rw, this, m_.UsersDirectory, QStringLiteral("CVMain"));
    } else {
        ctx_.events.requestQuit();
    }

    Version->setText(VersionText());
    m_.ErrorCount = 10;
    m_.ErrorPeriodStart = ctx_.steadyMs();
    // From here on every change of the error count refills the three labels. The direct call fills
    // them once now.
    ctx_.onErrorCountChanged = [this] { showErrorCounts(); };
    showErrorCounts();

    // Starts offline: OffLine is ticked and disabled, OnLine is enabled, the logging and
    // spot-check controls are greyed, and renumbering and status are disabled.
    menuOffline->setChecked(true);
    menuOffline->setEnabled(false);
    menuOnLine->setEnabled(true);
    ButtonsOnOff(false);
    LoggerGoing->setVisible(false);
    MeterConfig->setEnabled(false);
    MeterStatus->setEnabled(false);

    OpenDialog1->setDirectory(m_.UsersDirectory);
    OpenDialog1->setNameFilter(QStringLiteral("ZLM Combined Log Files (ZLMCD*.txt)"));

    // Without a user directory there is no diagnostics log to write to; the program is
    // already on its way out.
    if (!m_.UsersDirectory.isEmpty() && !WriteStartLines(ctx_)) {
        ctx_.prompts.showMessage(QStringLiteral(
            "Diagnostic file read error - Application closing.  Please contact Zelmark"));
        ctx_.events.requestQuit();
        ctx_.events.processEvents();
    }
    if (!m_.UsersDirectory.isEmpty()) WritePWFile(ctx_, NoPasswordConstant);
    // A site setting that cannot be used would otherwise fail quietly every round.
    if (!m_.UsersDirectory.isEmpty()) {
        for (const QString& problem : std::as_const(ctx_.site.problems))
            WriteErrors(ctx_, QStringLiteral("Corvane.ini: ") + problem, QStringLiteral(" "),
                        ErrorLevel::Shown);
    }
}

// Returns what ReadCVMLFiles returned, or false at once when that read led to a quit request. In
// that case the SMS file and the configuration are not read.
bool TZLMLoggerUIF::FormShow() {
    const bool selected = library_.ReadCVMLFiles();
    if (ctx_.events.quitRequested()) return false;
    if (warnings_) warnings_->ReadSMSFile();
    showConfiguration();
    // Cumulative spot checks are offered only when SpotCheckSetup allows them. Before attachComms,
    // the WriteUsage setting decides instead.
    SpotCheckUsage->setVisible(spotChecks_ ? spotChecks_->SpotCheckSetup() : m_.WriteUsage);
    Version->setText(VersionText());
    return selected;
}

// Re-reads AdConfig.txt through ReadConfigFile, which fills the label texts in m_ that are copied
// below.
void TZLMLoggerUIF::showConfiguration() {
    ReadConfigFile(ctx_, QStringLiteral("AdConfig.txt"));
    LogIntervalLabel->setText(m_.LogIntervalLabelText);
    LogInterval->setText(m_.LogIntervalText);
    LogEconDisplay->setText(m_.LogEconDisplay);
    showFlowUnits();
}

// Runs on every activation. The new-log radios and the interval field are reset from the stored
// interval. The memo shows the welcome box while AdConfig.txt is missing; once a configuration
// exists, it switches to the normal message style.
void TZLMLoggerUIF::FormActivate() {
    m_.NewLogFileInterval = readNewLogFileInterval(m_);
    // NeverNewLogFiles selects Add to current log files and leaves the field empty. Any other
    // value, for example 24, checks Start new log files and shows 24 in the field.
    const bool never = m_.NewLogFileInterval == NeverNewLogFiles;
    ExistingLog->setChecked(never);
    NewLog->setChecked(!never);
    SNLFEvery->setText(never ? QString() : QString::number(m_.NewLogFileInterval));
    // Cleared because the field now shows the stored value, so there is no entry left to check.
    m_.NewLogFileIntChanged = false;
    m_.NewLogFileInProgress = false;
    m_.FirstUse = false;

    if (!QFileInfo::exists(m_.userFile(QStringLiteral("AdConfig.txt")))) {
        MemoMain->clear();
        QFont f(QStringLiteral("Courier New"));
        f.setStyleHint(QFont::TypeWriter);
        MemoMain->setFont(f);
        MemoMain->setStyleSheet(QStringLiteral("color: green;"));
        MemoMain->setPlainText(welcomeBoxLines().join(QChar('\n')));
        welcomeShown_ = true;
        m_.FirstUse = true;
    }
    // Once MemoMainReset has been set below, later activations skip this block.
    if (!m_.FirstUse && !m_.MemoMainReset) {
        // Only the welcome box goes: what going online reported before the window was first
        // shown (an unattended start) stays.
        if (welcomeShown_) MemoMain->clear();
        welcomeShown_ = false;
        QFont f(QStringLiteral("Tahoma"));
        f.setStyleHint(QFont::SansSerif);
        MemoMain->setFont(f);
        MemoMain->setStyleSheet(QStringLiteral("color: black;"));
        m_.MemoMainReset = true;
        // A restart with a configuration finds Start Log greyed: say what ungreys it.
        if (!online_) ctx_.displayEvent(QChar(' ') + kGoOnlineFirst);
    }
}

// Refused while logging or a tool is busy. Otherwise close() goes through closeEvent, which saves
// the state and quits the program.
void TZLMLoggerUIF::menuExitClick() {
    if (m_.Logging || m_.ToolBusy) {
        ctx_.prompts.showMessage(
            QStringLiteral("Data logging in progress!  Please stop logging before exiting."));
        return;
    }
    close();
}

// Returns whether the window is online afterwards, so that callers such as the Start Logging tool
// can decide whether to continue.
bool TZLMLoggerUIF::menuOnLineClick() {
    // Going online again mid-run would re-read the configuration and move the live logs
    // to a new generation.
    if (m_.Logging || m_.InLoggingLoop || m_.ToolBusy) {
        tickLineMenu();
        return online_;
    }
    // An interval entry that has not been checked yet is checked before going online.
    if (m_.NewLogFileIntChanged) SNLFEveryExit();
    // Only an open configuration window with unsaved changes blocks going online. A hidden one
    // does not.
    if (config_ && config_->isVisible() && config_->hasUnsavedChanges()) {
        tickLineMenu();
        ctx_.prompts.showMessage(
            QStringLiteral("Configuration has changed but values have not been written to file."));
        return online_;
    }
    // Without an attached communications form, going online fails. The interval and economy labels
    // are refreshed either way, from what GoOnline left in m_.
    const bool online = comms_ && GoOnline(ctx_, *comms_, *this);
    LogIntervalLabel->setText(m_.LogIntervalLabelText);
    LogInterval->setText(m_.LogIntervalText);
    LogEconDisplay->setText(m_.LogEconDisplay);
    if (!online) {
        tickLineMenu(); // the click ticked the command; the state did not change
        return false;
    }
    setWindowTitle(QStringLiteral("Corvane: Online"));
    setOnlineState(true);
    show();
    // The status windows were shown while going online: the keyboard stays here.
    raise();
    activateWindow();
    MemoMain->setFocus();
    ctx_.views().HideGraphWindow();
    return true;
}

// Refused while logging or a tool is busy. Otherwise it stops any spot check, applies the offline
// state, closes the view windows and clears ConfigBeenRead and StatusSet in m_.
void TZLMLoggerUIF::menuOfflineClick() {
    if (m_.Logging || m_.ToolBusy) {
        tickLineMenu();
        ctx_.prompts.showMessage(
            QStringLiteral("Data logging in progress!  Please stop logging before going Offline."));
        return;
    }
    // Offline, no meter is asked: a spot check under way stops, closing its adapter.
    if (spotChecks_) spotChecks_->stop();
    setWindowTitle(QStringLiteral("Corvane: Offline"));
    ctx_.displayEvent(QStringLiteral(" Corvane  Offline"));
    setOnlineState(false);
    LogInterval->clear();
    ctx_.views().CloseViewWindows();
    m_.ConfigBeenRead = false;
    m_.StatusSet = false;
}

// Sets the Line menu ticks from online_. This is needed after a refused click, because the
// checkable action has already toggled its own tick.
void TZLMLoggerUIF::tickLineMenu() {
    menuOnLine->setChecked(online_);
    menuOffline->setChecked(!online_);
}

// The one place where the online state is applied. Online enables OffLine, the logging buttons,
// renumbering and status, and disables the configuration commands, the locked windows and the
// new-log choices; offline reverses each of these. OnLine is left alone here, because LineClick
// sets it when the menu opens.
void TZLMLoggerUIF::setOnlineState(bool online) {
    online_ = online;
    tickLineMenu();
    menuOffline->setEnabled(online);
    ButtonsOnOff(online);
    Options->menuAction()->setEnabled(true);
    MeterConfig->setEnabled(online);
    MeterStatus->setEnabled(online);
    // Old logs stay on offer: online they open in a graph window of their own.
    for (QAction* a : {PLConfigMI, DeviceSelection, DirectorySelection, SCBoardAdapterCheck1})
        a->setEnabled(!online);
    if (config_) config_->setOnline(online);
    for (QWidget* w : lockedOnline_)
        w->setEnabled(!online);
    ExistingLog->setEnabled(!online);
    NewLog->setEnabled(!online);
    // The interval field and its hours label are enabled only while offline and only while Start
    // new log files is chosen.
    SNLFEvery->setEnabled(!online && NewLog->isChecked());
    Label2->setEnabled(!online && NewLog->isChecked());
}

// Also reached from the configuration window's tool, so the button's state is checked here. A
// greyed Start Log does nothing even when called directly.
void TZLMLoggerUIF::StartLogClick() {
    if (!StartLog->isEnabled() || !logger_) return;
    logger_->StartLogClick();
}

void TZLMLoggerUIF::StopLogClick() {
    if (logger_) logger_->StopLogClick();
}

void TZLMLoggerUIF::SpotCheck0Click() {
    if (spotChecks_) spotChecks_->SpotCheck0Click();
}

void TZLMLoggerUIF::SpotCheckUsageClick() {
    if (spotChecks_) spotChecks_->SpotCheckUsageClick();
}

void TZLMLoggerUIF::LogToScreenClick() {
    ctx_.displayEvent(LogToScreen->isChecked() ? QStringLiteral("  Display log screen started")
                                               : QStringLiteral("  Display log on screen stopped"));
}

// Choosing Add to current log files stores NeverNewLogFiles at once. Choosing Start new log files
// stores nothing until the field's entry is finished.
void TZLMLoggerUIF::ExistingLogClick() {
    SNLFEvery->clear();
    SNLFEvery->setEnabled(false);
    Label2->setEnabled(false);
    m_.NewLogFileInterval = NeverNewLogFiles;
    storeNewLogFileInterval(ctx_);
}

void TZLMLoggerUIF::NewLogClick() {
    SNLFEvery->setEnabled(true);
    Label2->setEnabled(true);
    SNLFEvery->setFocus();
}

void TZLMLoggerUIF::SNLFEveryExit() {
    // The message box of a bad entry takes the focus, which would finish the edit again.
    if (checkingInterval_) return;
    checkingInterval_ = true;
    // A rejected entry puts the focus back in the field so it can be corrected. checkingInterval_
    // is cleared only after the check has returned.
    if (!::SNLFEveryExit(ctx_, SNLFEvery->text())) SNLFEvery->setFocus();
    checkingInterval_ = false;
}

void TZLMLoggerUIF::MeterStatusClick() {
    ctx_.views().ShowMeterStatus();
}

// Runs go at once when no password window is attached. Otherwise the answer comes later through
// askPassword's callback, which either shows refusal or runs go.
void TZLMLoggerUIF::withPassword(QAction* command, const QString& refusal,
                                 std::function<void()> go) {
    if (!password_) {
        go();
        return;
    }
    // Going online, or logging, may have taken the command away while the window was open.
    password_->askPassword([this, command, refusal, go = std::move(go)](bool given) {
        if (!given)
            ctx_.prompts.showMessage(refusal);
        else if (command->isEnabled())
            go();
    });
}

void TZLMLoggerUIF::showConfigWindow() {
    if (!config_) return;
    config_->show();
    config_->raise();
}

void TZLMLoggerUIF::PLConfigMIClick() {
    withPassword(PLConfigMI,
                 QStringLiteral("A correct password has not been entered - Configuration "
                                "cannot be changed"),
                 [this] { showConfigWindow(); });
}

void TZLMLoggerUIF::attachSelectionWindow(TMeterLibraryForm& selection) {
    selection_ = &selection;
    selection.OpenConfigWindow = [this] {
        raise();
        activateWindow();
        showConfigWindow(); // the password was given for the selection
    };
}

// The warnings window reports its on/off state through showSmsOnOff, and the main window shows
// "on" in red.
void TZLMLoggerUIF::attachWarningsWindow(TSMSFrm& warnings) {
    warnings_ = &warnings;
    warnings.showSmsOnOff = [this](bool on) {
        SMSOnOff->setText(on ? QStringLiteral("SMS messaging is ON")
                             : QStringLiteral("SMS messaging is OFF"));
        SMSOnOff->setStyleSheet(on ? QStringLiteral("color: red;")
                                   : QStringLiteral("color: black;"));
    };
}

// Saved MQTT settings are passed to the logger once one exists. Before attachComms they go
// nowhere.
void TZLMLoggerUIF::attachMqttWindow(TMqttForm& mqtt) {
    mqtt.settingsSaved = [this] {
        if (logger_) logger_->mqttSettingsChanged();
    };
}

void TZLMLoggerUIF::DeviceSelectionClick() {
    if (!selection_) return;
    withPassword(DeviceSelection,
                 QStringLiteral("A correct password has not been entered - "
                                "Device Selection cannot be changed"),
                 [this] {
                     selection_->show();
                     selection_->raise();
                 });
}

void TZLMLoggerUIF::GraphOldLogsClick() {
    // The file list shows its details, the name column wide enough for a log's name.
    if (auto* list = OpenDialog1->findChild<QTreeView*>()) {
        list->header()->resizeSection(0, 150);
        list->header()->resizeSection(1, 50);
    }
    // Without an event loop of its own, so nothing that waits in the background waits for
    // the user; the chosen file is graphed when the dialog reports it.
    OpenDialog1->open();
}

void TZLMLoggerUIF::prepareStatusWindows() {
    MeterStatusClick();
}

// Cancels every pending prompt, then hands over to the main window if one is among the top-level
// widgets. Only when there is none is the event loop asked to quit directly.
void endOnSignal(QtPrompts& prompts, EventLoop& events) {
    prompts.cancelAll();
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* main = qobject_cast<TZLMLoggerUIF*>(w)) {
            main->terminationRequested();
            return;
        }
    }
    events.requestQuit();
}

// Ends the program in one of three ways: through the logging loop when a run is in progress, by a
// direct quit request while the user directory is still unset, or otherwise through close() and
// closeEvent. closeEvent does not refuse while Terminating is set.
void TZLMLoggerUIF::terminationRequested() {
    // From here on no window asks before closing and a running tool stops.
    m_.Terminating = true;
    m_.UnattendedStart = false;
    // The other windows first, so that what they drop unsaved is logged before the end.
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* w : windows) {
        if (w != this && w->isVisible()) w->close();
    }
    if (m_.InLoggingLoop) {
        // As if the flag file had been deleted: the round in hand is finished and written,
        // the wait for the next one is cut short, and the program ends.
        QFile::remove(m_.userFile(QStringLiteral("LoggerIsRunning.txt")));
        m_.Logging = false;
        return;
    }
    // Still settling the user directory: there is nothing to close the normal way yet.
    if (m_.UsersDirectory.isEmpty())
        ctx_.events.requestQuit();
    else
        close();
}

bool TZLMLoggerUIF::logToScreen() const {
    return LogToScreen->isChecked();
}

void TZLMLoggerUIF::setLoggerGoing(bool on) {
    LoggerGoing->setVisible(on);
}

void TZLMLoggerUIF::setStartLogEnabled(bool on) {
    StartLog->setEnabled(on);
}

void TZLMLoggerUIF::setLogOptionsEnabled(bool on) {
    ExistingLog->setEnabled(on);
    NewLog->setEnabled(on);
}

void TZLMLoggerUIF::setRenumberingEnabled(bool on) {
    MeterConfig->setEnabled(on);
    if (!on && renumber_) renumber_->hide();
}

void TZLMLoggerUIF::setOptionsEnabled(bool on) {
    Options->menuAction()->setEnabled(on);
}

void TZLMLoggerUIF::showFlowUnits() {
    ZLMFlowUnits->setText(m_.ZLMFlowUnits);
}

void TZLMLoggerUIF::LineClick() {
    // OnLine is offered only while no logging run, logging loop or tool is active, so a busy
    // program cannot be sent online again from the menu.
    menuOnLine->setEnabled(!m_.Logging && !m_.InLoggingLoop && !m_.ToolBusy);
}

void TZLMLoggerUIF::OptionsClick() {
    // Its question would hold up the rounds or a tool; what it protects is locked while
    // online anyway.
    const bool busy = m_.Logging || m_.InLoggingLoop || m_.ToolBusy;
    // Invoke Password is offered only while the password file still holds NoPasswordConstant.
    InvokePassword->setEnabled(!busy && ReadPWFile(ctx_) == NoPasswordConstant);
}

// Asks for confirmation, then sets the site's default password and announces it, with the lines of
// the announcement joined by m_.CRLF.
void TZLMLoggerUIF::InvokePasswordClick() {
    const QString& br = m_.CRLF;
    if (!ctx_.prompts.confirmOkCancel(
            QStringLiteral("If you invoke this option, Configuration Forms will be password "
                           "protected.") +
            br + QStringLiteral("Are you sure?")))
        return;
    const QString password = ctx_.site.defaultPassword;
    // Written before it is announced: a file that could not be written leaves no password.
    if (!WritePWFile(ctx_, password)) {
        ctx_.prompts.showMessage(QStringLiteral("Could not write PLPW.txt - the password is not "
                                                "set"));
        return;
    }
    ctx_.prompts.showMessage(
        QStringLiteral("The password is set to -  ") + password + br +
        QStringLiteral("Make a note of this - you will not be able to see it again.") + br +
        QStringLiteral("When you next try to access a Form affecting Configuration, ") + br +
        QStringLiteral("you will be asked for the password.  ") + br +
        QStringLiteral("At that point you could change the password."));
    // Disabled right away. OptionsClick enables it again only if the file holds
    // NoPasswordConstant.
    InvokePassword->setEnabled(false);
}

// Spontaneous show events come from the window system, for example when the window is restored,
// and are skipped. Only show() calls made by the program run FormShow.
void TZLMLoggerUIF::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (event->spontaneous()) return;
    FormShow();
    // Without a window manager (a bare X server, the offscreen platform) a window is never
    // activated, so the first display does what the first activation would.
    if (!shownOnce_) {
        shownOnce_ = true;
        FormActivate();
    }
}

void TZLMLoggerUIF::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // Runs on every activation, not only the first, so each return to this window re-reads the
    // new-log interval.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
}

// Before accepting, it checks any pending interval entry, writes the terminated line, closes the
// view windows and saves the position under CVMain. It then asks the whole program to quit, so
// closing this window ends the program.
void TZLMLoggerUIF::closeEvent(QCloseEvent* event) {
    // While terminating, logging has been told to stop and a tool stops by itself.
    if ((m_.Logging || m_.ToolBusy) && !m_.Terminating) {
        ctx_.prompts.showMessage(
            QStringLiteral("Logging in progress!  Please stop logging before exiting"));
        event->ignore();
        return;
    }
    if (m_.NewLogFileIntChanged) SNLFEveryExit();
    WriteTerminatedLine(ctx_);
    ctx_.views().CloseViewWindows();
    QString rw = QStringLiteral("W");
    winPos_.DoForm(rw, this, m_.UsersDirectory, QStringLiteral("CVMain"));
    event->accept();
    ctx_.events.requestQuit();
}

// Handles the three labels that buildControls filters. A double-click on the directory opens it in
// the desktop file manager. A button release on the first badge opens the main help page, and on
// the second the maker's website. These events are consumed; all others pass on.
bool TZLMLoggerUIF::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Directorylbl && event->type() == QEvent::MouseButtonDblClick) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(m_.UsersDirectory));
        return true;
    }
    if ((watched == CVimg || watched == zlmimg) && event->type() == QEvent::MouseButtonRelease) {
        if (watched == CVimg)
            THelpForm::ShowHelp(this, m_.MainDirectory, HelpPage::Main);
        else
            QDesktopServices::openUrl(QUrl(kMakerUrl));
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void TZLMLoggerUIF::showDirectory() {
    Directorylbl->setText(directoryLabelText(m_.UsersDirectory));
}

// The count comes from m_. The period and the limit are the ErrorPeriodHours and ErrorLimit
// values.
void TZLMLoggerUIF::showErrorCounts() {
    CurrentErrors->setText(QString::number(m_.ErrorCount));
    lblErrorPeriod->setText(QString::number(ErrorPeriodHours));
    MaxErrors->setText(QString::number(ErrorLimit));
}

// When enabled, Start Log gets the plain tooltip. When disabled, the go-online hint is added, so
// the greyed button says what enables it.
void TZLMLoggerUIF::ButtonsOnOff(bool OnOff) {
    SpotChecksOnOff(OnOff);
    StartLog->setEnabled(OnOff);
    StartLog->setToolTip(OnOff ? kStartLogHint
                               : kStartLogHint + QStringLiteral(" - ") + kGoOnlineFirst);
    StopLog->setEnabled(OnOff);
}

// Spot checks are paused with giveWay for the length of a logging round, and resumed with resume
// when the round finishes.
void TZLMLoggerUIF::roundStarting() {
    if (spotChecks_) spotChecks_->giveWay();
}

void TZLMLoggerUIF::roundFinished() {
    if (spotChecks_) spotChecks_->resume();
}

// LogToScreen is greyed together with the spot-check buttons, so it can only be toggled while
// online.
void TZLMLoggerUIF::SpotChecksOnOff(bool OnOff) {
    SpotCheck0->setEnabled(OnOff);
    SpotCheckUsage->setEnabled(OnOff);
    LogToScreen->setEnabled(OnOff);
}
