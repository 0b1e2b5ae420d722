/*
 * A test bench window for a serial communications board or an adapter. GoBtnClick opens the
 * adapter. The user then renumbers the meter through SetMeterBtnClick, or skips that with
 * ContinueBtnClick, and GoPart2 grades the board by its flow and, if chosen, its usage. With meter
 * number 0, ContinueBtnClick tests the adapter instead, reading the meter from the last good board
 * test (LastMeterNo) and comparing its flow with LastFlow. Each step enables and disables the
 * buttons so that Go, then Set or Continue, then OK come in that order. Settings load from
 * SCBoard.cfg when the window is shown and are saved on close.
 */
#include "tools/SCBoard.h"

#include "base/TextFile.h"
#include "base/Version.h"
#include "comms/MeterLink.h"
#include "comms/ZLMLoggerCoreForm.h"
#include "tools/MeterRegisters.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// A usage check expected to take longer than this is skipped and graded Unclear.
constexpr qint64 LongestUsageWaitMs = 20000;

// A checkbox that only displays a result: mouse clicks pass through it and it takes no focus, so
// only result() changes its tick.
QCheckBox* shownOnly(const QString& hint, QWidget* parent) {
    auto* box = new QCheckBox(parent);
    box->setToolTip(hint);
    box->setAttribute(Qt::WA_TransparentForMouseEvents);
    box->setFocusPolicy(Qt::NoFocus);
    return box;
}
} // namespace

TSCBoard::TSCBoard(AppContext& ctx, TZLMLoggerCoreForm& comms)
    : QWidget(nullptr, Qt::Window), ctx_(ctx), m_(ctx.m), comms_(comms) {
    setWindowTitle(QStringLiteral("Serial Communications Board or AdapterTest"));
    buildControls();
    resetResults();
}

void TSCBoard::buildControls() {
    AdapterAddEdt = new QLineEdit(QStringLiteral("COM4"), this);
    AdapterAddEdt->setToolTip(QStringLiteral("e.g. COM4 or 192.168.1.57"));
    auto* types = new QGroupBox(this);
    types->setToolTip(QStringLiteral("Choices limited depending on the Adapter Address"));
    Net485Rb = new QRadioButton(QStringLiteral("NET485"), types);
    X2Rb = new QRadioButton(QStringLiteral("X2"), types);
    UsOptl4Rb = new QRadioButton(QStringLiteral("USOPTL4"), types);
    // Ids 0, 1 and 2 are what AdapterTypeClick and readSettings use to tell NET485, X2 and USOPTL4
    // apart.
    types_ = new QButtonGroup(this);
    types_->addButton(Net485Rb, 0);
    types_->addButton(X2Rb, 1);
    types_->addButton(UsOptl4Rb, 2);
    auto* typeRow = new QHBoxLayout(types);
    for (QRadioButton* r : {Net485Rb, X2Rb, UsOptl4Rb})
        typeRow->addWidget(r);
    ConfigADCB = new QCheckBox(this);
    ConfigADCB->setToolTip(QStringLiteral("Configure a NET485?"));
    MeterEdt = new QLineEdit(QStringLiteral("1"), this);
    MeterEdt->setToolTip(QStringLiteral("Number to be set (or already set)"));
    TargetFlowEdt = new QLineEdit(QStringLiteral("500"), this);
    TargetFlowEdt->setToolTip(
        QStringLiteral("If the meter is generating a constant flow enter it here"));
    CheckUsageCB = new QCheckBox(this);
    CheckUsageCB->setToolTip(
        QStringLiteral("Try to check Usage? (Meter flow must be large enough)"));
    TestingLbl = new QLabel(QStringLiteral("SC Board"), this);
    TestingLbl->setToolTip(QStringLiteral("Test SC Board or Adapter"));
    GoBtn = new QPushButton(QStringLiteral("Connect to Adapter"), this);
    GoBtn->setToolTip(QStringLiteral("Start the test"));
    AdConnectedLbl = new QLabel(this);
    AdConnectedLbl->setToolTip(QStringLiteral("Shows Adapter connected (or not!)"));
    SetMeterBtn = new QPushButton(QStringLiteral("Set Meter Number"), this);
    SetMeterBtn->setToolTip(QStringLiteral("Set the meter number"));
    ContinueBtn = new QPushButton(QStringLiteral("Continue"), this);
    ContinueBtn->setToolTip(QStringLiteral("Continue without setting the meter number"));
    ResultsPnl = new QGroupBox(QStringLiteral("Results (SC Board)"), this);
    MeterCB = shownOnly(QStringLiteral("Correct meter number returned"), ResultsPnl);
    FlowCB = shownOnly(QStringLiteral("Flow value returned - checked against target"), ResultsPnl);
    UsageCB = shownOnly(QStringLiteral("Usage value returned - checked against flow (if not zero)"),
                        ResultsPnl);
    MeterErrLbl = new QLabel(ResultsPnl);
    FlowErrLbl = new QLabel(ResultsPnl);
    UsageErrLbl = new QLabel(ResultsPnl);
    Label15 = new QLabel(QStringLiteral("SC Board Overall:"), ResultsPnl);
    OverallLbl = new QLabel(ResultsPnl);
    OverallLbl->setToolTip(QStringLiteral("Overall result can be OK, Unclear or NOT OK"));
    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setToolTip(
        QStringLiteral("Clear results and increment Meter number if testing SC Board"));
    auto* memo = new QLabel(
        QStringLiteral("Test rig set-up:     CV <-> adapter (COM or TCP) <-> meter\n"
                       "Enter the adapter, its type and the meter number, then Connect to "
                       "Adapter.\nTo renumber the meter hold down its button and press Set "
                       "Meter Number; otherwise Continue.\nEnter 0 as the meter number to test "
                       "an adapter against the last good SC board.\nSuccessful tests are "
                       "reported in PLDiagnostic.txt"),
        this);
    memo->setWordWrap(true);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Adapter Address"), AdapterAddEdt);
    form->addRow(QStringLiteral("Adapter type"), types);
    form->addRow(QStringLiteral("Configure?"), ConfigADCB);
    form->addRow(QStringLiteral("Meter number"), MeterEdt);
    form->addRow(
        QString(),
        new QLabel(QStringLiteral("Enter 0 to test adapter using last SC board result"), this));
    form->addRow(QStringLiteral("Target meter flow"), TargetFlowEdt);
    form->addRow(QStringLiteral("Check Usage?"), CheckUsageCB);
    form->addRow(QStringLiteral("Testing:"), TestingLbl);
    form->addRow(GoBtn, AdConnectedLbl);
    form->addRow(new QLabel(QStringLiteral("Hold down the meter button then press ..."), this),
                 SetMeterBtn);
    form->addRow(new QLabel(QStringLiteral("Meter already has the right number ..."), this),
                 ContinueBtn);
    auto* results = new QFormLayout(ResultsPnl);
    auto row = [&](QCheckBox* box, QLabel* label, const QString& caption) {
        auto* line = new QHBoxLayout;
        line->addWidget(box);
        line->addWidget(label, 1);
        results->addRow(caption, line);
    };
    row(MeterCB, MeterErrLbl, QStringLiteral("Meter number"));
    row(FlowCB, FlowErrLbl, QStringLiteral("Flow"));
    row(UsageCB, UsageErrLbl, QStringLiteral("Usage"));
    results->addRow(Label15, OverallLbl);
    auto* column = new QVBoxLayout(this);
    column->addWidget(memo);
    column->addLayout(form);
    column->addWidget(ResultsPnl);
    column->addWidget(OKBtn, 0, Qt::AlignRight);
    column->addWidget(new QLabel(VersionText(), this));

    connect(AdapterAddEdt, &QLineEdit::editingFinished, this, [this] { AddressEntered(); });
    // Editing the address unlocks the type group, which AddressEntered locks for a serial address.
    connect(AdapterAddEdt, &QLineEdit::textEdited, this, [types] { types->setEnabled(true); });
    connect(types_, &QButtonGroup::idClicked, this, &TSCBoard::AdapterTypeClick);
    connect(ConfigADCB, &QCheckBox::clicked, MeterEdt, [this] { MeterEdt->setFocus(); });
    connect(MeterEdt, &QLineEdit::editingFinished, this, [this] { MeterEntered(); });
    // Text that does not parse leaves TargetFlow at its previous value.
    connect(TargetFlowEdt, &QLineEdit::editingFinished, this, [this] {
        double v = 0;
        if (m_.FS.parseDouble(TargetFlowEdt->text().trimmed(), v)) TargetFlow = v;
    });
    connect(GoBtn, &QPushButton::clicked, this, &TSCBoard::GoBtnClick);
    connect(SetMeterBtn, &QPushButton::clicked, this, &TSCBoard::SetMeterBtnClick);
    connect(ContinueBtn, &QPushButton::clicked, this, &TSCBoard::ContinueBtnClick);
    connect(OKBtn, &QPushButton::clicked, this, &TSCBoard::OKBtnClick);
}

QString TSCBoard::configFile() const {
    return m_.userFile(QStringLiteral("SCBoard.cfg"));
}

void TSCBoard::log(const QString& text) {
    ctx_.appendDiagnostics({ctx_.timestamp() + text});
}

void TSCBoard::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A show sent by the window system, such as a restore from minimised, neither clears the
    // connection label nor rereads the file.
    if (event->spontaneous()) return;
    AdConnectedLbl->clear();
    log(QStringLiteral("  SCAdTest initiated"));
    readSettings();
}

// A missing, empty or unparsable file each gets its own message, and the BoardTestSettings()
// defaults fill the fields.
void TSCBoard::readSettings() {
    const QString path = configFile();
    const std::optional<QStringList> lines = TextFile::readLines(path);
    std::optional<BoardTestSettings> s;
    if (!QFileInfo::exists(path))
        ctx_.prompts.showMessage(QStringLiteral("No config file yet, it will be written when you "
                                                "exit the program"));
    else if (!lines || lines->isEmpty() || lines->first().trimmed().isEmpty())
        ctx_.prompts.showMessage(QStringLiteral("Config file empty.  Set all values."));
    else if (!(s = parseBoardSettings(*lines)))
        ctx_.prompts.showMessage(QStringLiteral("Config file error"));
    const BoardTestSettings use = s.value_or(BoardTestSettings());
    MeterEdt->setText(use.meter);
    // The meter number is checked and applied through MeterEntered only when the settings came
    // from the file.
    if (s) MeterEntered();
    AdapterAddEdt->setText(use.address);
    // AddressEntered runs before the saved type is applied, because it decides which type buttons
    // are enabled. A saved USOPTL4 with a network address therefore stays on the NET485 that
    // AddressEntered chose.
    AddressEntered();
    // Any saved type text other than NET485 or X2 maps to button 2, USOPTL4.
    const int type = use.adapterType == QLatin1String("NET485") ? 0
                     : use.adapterType == QLatin1String("X2")   ? 1
                                                                : 2;
    if (QAbstractButton* b = types_->button(type); b && b->isEnabled()) b->setChecked(true);
    // AdapterType follows the checked button, and keeps its previous text when none is checked.
    AdapterType = types_->checkedButton() ? types_->checkedButton()->text() : AdapterType;
    ConfigADCB->setChecked(use.configure);
    CheckUsageCB->setChecked(use.checkUsage);
    TargetFlowEdt->setText(use.targetFlow);
    double target = 0;
    if (m_.FS.parseDouble(use.targetFlow.trimmed(), target)) TargetFlow = target;
    LastMeterNo = use.LastMeterNo;
    LastFlow = use.LastFlow;
}

// Saves the fields and the last good board result (LastMeterNo, LastFlow). The window closes even
// when the write fails.
void TSCBoard::closeEvent(QCloseEvent* event) {
    BoardTestSettings s;
    s.meter = MeterEdt->text();
    s.address = AdapterAddEdt->text();
    s.adapterType = AdapterType;
    s.configure = ConfigADCB->isChecked();
    s.checkUsage = CheckUsageCB->isChecked();
    s.targetFlow = TargetFlowEdt->text();
    s.LastMeterNo = LastMeterNo;
    s.LastFlow = LastFlow;
    if (!TextFile::writeLines(configFile(), boardSettingsLines(s)))
        ctx_.prompts.showMessage(QStringLiteral("Config file error"));
    log(QStringLiteral("  SCAdTest terminated"));
    event->accept();
}

// normaliseBoardAddress may rewrite the text and sets Serial. The rewritten text is shown even
// when it is invalid. Set and Continue are disabled, so a changed address needs Go again.
bool TSCBoard::AddressEntered() {
    SetMeterBtn->setEnabled(false);
    ContinueBtn->setEnabled(false);
    GoBtn->setEnabled(true);
    QString address = AdapterAddEdt->text();
    const bool valid = normaliseBoardAddress(address, Serial);
    AdapterAddEdt->setText(address);
    AdAddress = address;
    if (!valid) {
        ctx_.prompts.showMessage(QStringLiteral("Invalid entry - ") + address);
        AdapterAddEdt->setFocus();
        return false;
    }
    QWidget* types = Net485Rb->parentWidget();
    // A serial address allows only USOPTL4 and locks the group. A network address disables USOPTL4
    // and moves to NET485 when USOPTL4 or nothing was checked.
    if (Serial) {
        UsOptl4Rb->setEnabled(true);
        UsOptl4Rb->setChecked(true);
        types->setEnabled(false);
        AdapterType = QStringLiteral("USOPTL4");
    } else {
        types->setEnabled(true);
        if (UsOptl4Rb->isChecked() || !types_->checkedButton()) {
            Net485Rb->setChecked(true);
            AdapterType = QStringLiteral("NET485");
        }
        UsOptl4Rb->setEnabled(false);
    }
    return true;
}

// Configure is offered only for NET485 (id 0); focus goes to it, or else to the meter number.
void TSCBoard::AdapterTypeClick(int id) {
    SetMeterBtn->setEnabled(false);
    ContinueBtn->setEnabled(false);
    const bool net485 = id == 0;
    ConfigADCB->setEnabled(net485);
    (net485 ? static_cast<QWidget*>(ConfigADCB) : MeterEdt)->setFocus();
    AdapterType = types_->button(id)->text();
}

// 0 selects an adapter test, and any other number a board test. The labels and MeterNo change
// before the range check, so a rejected 300 still shows "SC Board" and stays in MeterNo.
bool TSCBoard::MeterEntered() {
    const QString text = MeterEdt->text().trimmed();
    if (text.isEmpty()) {
        ctx_.prompts.showMessage(QStringLiteral("Invalid meter number (blank)"));
        MeterEdt->setFocus();
        return false;
    }
    bool ok = false;
    const int n = text.toInt(&ok);
    if (!ok) {
        ctx_.prompts.showMessage(QStringLiteral("Invalid meter number - ") + text);
        MeterEdt->setFocus();
        return false;
    }
    MeterNo = n;
    SetMeterBtn->setEnabled(false);
    ContinueBtn->setEnabled(false);
    TestingSC = n != 0;
    TestingLbl->setText(TestingSC ? QStringLiteral("SC Board") : QStringLiteral("Adapter"));
    ResultsPnl->setTitle(TestingSC ? QStringLiteral("Results (SC Board)")
                                   : QStringLiteral("Results (Adapter)"));
    Label15->setText(TestingSC ? QStringLiteral("SC Board Overall:")
                               : QStringLiteral("Adapter Overall:"));
    if (TestingSC && (n < 1 || n > 246)) {
        ctx_.prompts.showMessage(QStringLiteral("Invalid meter number - ") + text);
        return false;
    }
    return true;
}

void TSCBoard::resetResults() {
    for (auto [box, label] : {std::pair{MeterCB, MeterErrLbl}, std::pair{FlowCB, FlowErrLbl},
                              std::pair{UsageCB, UsageErrLbl}})
        result(box, label, false, QStringLiteral("???"));
    overall(QStringLiteral("???"));
}

void TSCBoard::result(QCheckBox* box, QLabel* label, bool ok, const QString& text) {
    box->setChecked(ok);
    label->setText(text);
}

void TSCBoard::overall(const QString& text) {
    OverallLbl->setText(text);
    const QString colour = text == QLatin1String("OK")        ? QStringLiteral("lime")
                           : text == QLatin1String("Unclear") ? QStringLiteral("#FFA500")
                           : text == QLatin1String("NOT OK")  ? QStringLiteral("red")
                                                              : QStringLiteral("black");
    OverallLbl->setStyleSheet(QStringLiteral("font-weight: bold; color: %1;").arg(colour));
}

// Go, Continue and OK stay disabled during the attempt and are enabled again only by the later
// steps or the early returns.
void TSCBoard::GoBtnClick() {
    for (QPushButton* b : {ContinueBtn, OKBtn, GoBtn})
        b->setEnabled(false);
    resetResults();
    if (!Serial) {
        const QString pc = Hooks.pcAddress ? Hooks.pcAddress() : QString();
        // The PC address comes from the pcAddress hook; without that hook it is empty and the
        // check passes.
        if (pc == QLatin1String("No TCP/IP Connection")) {
            ctx_.prompts.showMessage(QStringLiteral("There is no TCP/IP connection to this PC") +
                                     m_.CRLF +
                                     QStringLiteral("Establish a connection and restart the "
                                                    "Application"));
            GoBtn->setEnabled(true);
            return;
        }
        if (AdAddress.startsWith(QLatin1String("0."))) {
            ctx_.prompts.showMessage(AdAddress + QStringLiteral(" is not a valid format"));
            GoBtn->setEnabled(true);
            return;
        }
        AdConnectedLbl->setStyleSheet(QStringLiteral("color: red;"));
        AdConnectedLbl->setText(QStringLiteral("Trying to connect to: ") + AdAddress +
                                QStringLiteral(".  Please wait ..."));
        // Lets the "Trying to connect" text paint before the blocking open.
        QCoreApplication::processEvents();
        // This link only proves the adapter is reachable. It closes at the end of its scope, and
        // each later step opens its own.
        const std::unique_ptr<MeterLink> link = comms_.open(AdAddress);
        const bool open = link->isOpen();
        AdConnectedLbl->setStyleSheet(QString());
        AdConnectedLbl->clear();
        if (!open) {
            ctx_.prompts.showMessage(QStringLiteral("Could not connect this PC (") + pc +
                                     QStringLiteral(") to ") + AdAddress +
                                     link->address().triedHint(ctx_.site));
            return;
        }
        AdConnectedLbl->setText(QStringLiteral("Connected OK to: ") + AdAddress);
        // Configuring applies only to a network address (type group enabled) with Configure
        // ticked. A message appears only when the hook returns a result.
        if (Net485Rb->parentWidget()->isEnabled() && ConfigADCB->isChecked() &&
            Hooks.setUpAdapter) {
            if (const std::optional<bool> setUp = Hooks.setUpAdapter(AdAddress, m_.SysParity))
                ctx_.prompts.showMessage(
                    *setUp ? QStringLiteral("Successfully configured: ") + AdAddress
                           : QStringLiteral("Cannot configure : ") + AdAddress +
                                 QStringLiteral(" - it is not a local NET485."));
        }
    } else {
        const std::unique_ptr<MeterLink> link = comms_.open(AdAddress);
        if (!link->isOpen()) {
            ctx_.prompts.showMessage(QStringLiteral("Could not connect to ") + AdAddress +
                                     link->address().triedHint(ctx_.site));
            GoBtn->setEnabled(true);
            return;
        }
        AdConnectedLbl->setText(QStringLiteral("Connected OK to ") + AdAddress);
    }
    ContinueBtn->setEnabled(true);
    // A board test on anything but X2 stops here for the user to choose Set or Continue. X2 and
    // adapter tests go straight to ContinueBtnClick.
    if (TestingSC && AdapterType != QLatin1String("X2")) {
        SetMeterBtn->setEnabled(true);
        OKBtn->setEnabled(false);
        GoBtn->setEnabled(false);
        return; // the user renumbers the meter or goes on without
    }
    ContinueBtnClick();
}

// The number counts as set only when writeMeterNumber returns exactly MeterNo. The no-value marker
// or any other number grades NOT OK. With no adapter, the method returns with only Go enabled.
void TSCBoard::SetMeterBtnClick() {
    for (QPushButton* b : {ContinueBtn, SetMeterBtn, OKBtn})
        b->setEnabled(false);
    GoBtn->setEnabled(true);
    const std::optional<int> got = writeMeterNumber(ctx_, comms_, AdAddress, MeterNo);
    if (!got) return; // the adapter could not be reached: told already
    if (*got == MeterNo) {
        result(MeterCB, MeterErrLbl, true, QStringLiteral("No errors"));
        ctx_.prompts.showMessage(QStringLiteral("Meter number set"));
        GoPart2();
        return;
    }
    result(MeterCB, MeterErrLbl, false, QStringLiteral("Not set - button pressed?"));
    ctx_.prompts.showMessage(QStringLiteral("Meter number not set, please try again"));
    overall(QStringLiteral("NOT OK"));
}

void TSCBoard::ContinueBtnClick() {
    for (QPushButton* b : {ContinueBtn, SetMeterBtn, OKBtn, GoBtn})
        b->setEnabled(false);
    // In a board test the meter number is left unproven here; GoPart2 infers it from any flow
    // reply.
    if (TestingSC) {
        result(MeterCB, MeterErrLbl, false,
               QStringLiteral("Not set or tested - value OK if any flow value returned"));
        GoPart2();
        return;
    }
    // An adapter test needs LastMeterNo from a previous good board test; -1 means none.
    if (LastMeterNo == -1) {
        ctx_.prompts.showMessage(
            QStringLiteral("Need to get a result from a 'good' Adapter and SC Board") + m_.CRLF +
            QStringLiteral("against which to test the next Adapter") + m_.CRLF +
            QStringLiteral("The last test did not have a 'good' result."));
        GoBtn->setEnabled(true);
        return;
    }
    std::unique_ptr<MeterLink> link = comms_.open(AdAddress);
    // The raw flow is in tenths, compared with LastFlow as an integer. A raw 5000 is shown as 500.
    const int value = link->isOpen() ? readRawFlow(*link, LastMeterNo) : int(NoValue);
    const QString usage = QStringLiteral("Usage not checked during Adapter test");
    if (value == NoValue) {
        result(FlowCB, FlowErrLbl, false,
               QStringLiteral("No flow value from meter ") + QString::number(LastMeterNo));
        result(MeterCB, MeterErrLbl, false, QStringLiteral("Meter number may not be OK"));
        result(UsageCB, UsageErrLbl, false, usage);
        overall(QStringLiteral("NOT OK"));
        // A failed adapter test clears the reference, so the next adapter test needs a new board
        // test.
        LastMeterNo = -1;
    } else {
        result(MeterCB, MeterErrLbl, true,
               QStringLiteral("Meter number must be OK - a flow value was returned"));
        result(UsageCB, UsageErrLbl, false, usage);
        const QString shown = m_.FS.plain(value / 10.0);
        if (value == LastFlow) {
            result(FlowCB, FlowErrLbl, true,
                   QStringLiteral("Meter flow matches last value (") + shown + QChar(')'));
            overall(QStringLiteral("OK"));
            // Only a matching flow logs the adapter as successful; a mismatch is Unclear and keeps
            // the reference.
            log(QStringLiteral("  Adapter test successful - Adapter Type = ") + AdapterType +
                QStringLiteral(" - Address = ") + AdAddress);
        } else {
            result(FlowCB, FlowErrLbl, false,
                   QStringLiteral("Meter flow(") + shown +
                       QStringLiteral(") does not match last value (") +
                       m_.FS.plain(LastFlow / 10.0) + QChar(')'));
            overall(QStringLiteral("Unclear"));
        }
    }
    link.reset();
    OKBtn->setEnabled(true);
    GoBtn->setEnabled(true);
}

void TSCBoard::GoPart2() {
    for (QPushButton* b : {ContinueBtn, SetMeterBtn, OKBtn, GoBtn})
        b->setEnabled(false);
    // This link closes when the lambda returns, before grading; the usage check opens its own.
    const int raw = [this] {
        const std::unique_ptr<MeterLink> link = comms_.open(AdAddress);
        return link->isOpen() ? readRawFlow(*link, MeterNo) : int(NoValue);
    }();
    if (raw == NoValue) {
        result(FlowCB, FlowErrLbl, false,
               QStringLiteral("No flow value from meter ") + QString::number(MeterNo));
        result(MeterCB, MeterErrLbl, false,
               QStringLiteral("Meter number may be wrong - no flow value was returned"));
        LastMeterNo = -1;
        result(UsageCB, UsageErrLbl, false,
               QStringLiteral("No flow value from meter - Usage not tested"));
        overall(QStringLiteral("NOT OK"));
    } else {
        // Any flow reply becomes the reference for adapter tests, even if graded Unclear. A later
        // usage failure clears LastMeterNo again.
        LastFlow = raw;
        LastMeterNo = MeterNo;
        const double flow = raw * 0.1;
        result(MeterCB, MeterErrLbl, true,
               QStringLiteral("Meter number must be OK - a flow value was returned"));
        // Flow and target are compared as formatted text. A raw 5000 gives 500.0, which matches a
        // target of 500 when both print the same.
        if (m_.FS.plain(flow) == m_.FS.plain(TargetFlow)) {
            result(FlowCB, FlowErrLbl, true,
                   QStringLiteral("Meter flow matches target (") + m_.FS.plain(flow) + QChar(')'));
            overall(QStringLiteral("OK"));
        } else {
            result(FlowCB, FlowErrLbl, false,
                   QStringLiteral("Meter flow(") + m_.FS.plain(flow) +
                       QStringLiteral(") does not match target (") + m_.FS.plain(TargetFlow) +
                       QChar(')'));
            overall(QStringLiteral("Unclear"));
        }
        if (!CheckUsageCB->isChecked()) {
            result(UsageCB, UsageErrLbl, false, QStringLiteral("Usage not checked - User choice"));
        } else if (flow <= 0) {
            result(UsageCB, UsageErrLbl, false,
                   QStringLiteral("Meter flow is zero or negative - cannot check Usage"));
            overall(QStringLiteral("Unclear"));
        } else if (const qint64 wait = usageWaitMs(flow); wait > LongestUsageWaitMs) {
            result(UsageCB, UsageErrLbl, false,
                   QStringLiteral("Usage not checked - would take %1 secs - meter flow too low")
                       .arg(qRound64(wait / 1000.0)));
            overall(QStringLiteral("Unclear"));
        } else {
            UsageErrLbl->setStyleSheet(QStringLiteral("color: red;"));
            // Shows the rounded seconds plus one; a 12 400 ms wait shows "around 13 seconds".
            UsageErrLbl->setText(QStringLiteral("Checking usage - will take around %1 seconds ...")
                                     .arg(qRound64(wait / 1000.0) + 1));
            // Forces the label to paint before the blocking usage read.
            UsageErrLbl->repaint();
            std::unique_ptr<MeterLink> link = comms_.open(AdAddress);
            const qint64 first = link->isOpen() ? readRawUsage(*link, MeterNo) : NoValue;
            if (first == NoValue) {
                result(UsageCB, UsageErrLbl, false, QStringLiteral("No Usage value returned!"));
                overall(QStringLiteral("NOT OK"));
                LastMeterNo = -1;
            } else {
                // Up to 20 s while the meter counts: the window repaints and a shutdown is
                // heard, but a click starts nothing inside the test.
                for (qint64 waited = 0; waited < wait && !m_.Terminating; waited += 50) {
                    ctx_.clock.sleepMs(int(std::min<qint64>(50, wait - waited)));
                    ctx_.events.processEventsWithoutInput();
                }
                const qint64 second = readRawUsage(*link, MeterNo);
                if (second != NoValue) {
                    const qint64 delta = second - first;
                    // A usage rise of 2 to 4 is accepted as around the 3 expected. No rise grades
                    // NOT OK and clears the reference. Any other rise is Unclear.
                    if (delta >= 2 && delta <= 4) {
                        result(UsageCB, UsageErrLbl, true,
                               QStringLiteral("Usage matches meter flow"));
                    } else if (delta <= 0) {
                        result(UsageCB, UsageErrLbl, false,
                               QStringLiteral("Usage did not increase!"));
                        overall(QStringLiteral("NOT OK"));
                        LastMeterNo = -1;
                    } else {
                        result(UsageCB, UsageErrLbl, false,
                               QStringLiteral("Usage increased %1, not 3").arg(delta));
                        overall(QStringLiteral("Unclear"));
                    }
                }
            }
            link.reset();
            UsageErrLbl->setStyleSheet(QString());
        }
    }
    // Logged only when the overall result is OK; "Usage Checked" reports the usage tick.
    if (OverallLbl->text() == QLatin1String("OK"))
        log(QStringLiteral("  SC Board test successful - Meter No = %1.  Usage Checked = ")
                .arg(MeterNo) +
            (UsageCB->isChecked() ? QStringLiteral("True") : QStringLiteral("False")));
    SetMeterBtn->setEnabled(false);
    ContinueBtn->setEnabled(false);
    AdConnectedLbl->clear();
    OKBtn->setEnabled(true);
    GoBtn->setEnabled(true);
}

// For a board test, moves to the next meter number for the next board, up to 255. At 255 the user
// must enter a new number. Then Configure and the results are cleared.
void TSCBoard::OKBtnClick() {
    if (TestingSC) {
        if (MeterNo + 1 > 255) {
            ctx_.prompts.showMessage(QStringLiteral("Cannot increment Meter Number beyond 255 - "
                                                    "set a new meter number"));
            MeterEdt->setFocus();
        } else {
            MeterNo += 1;
            MeterEdt->setText(QString::number(MeterNo));
        }
    }
    for (QPushButton* b : {SetMeterBtn, ContinueBtn, OKBtn})
        b->setEnabled(false);
    ConfigADCB->setChecked(false);
    resetResults();
    AdConnectedLbl->clear();
}
