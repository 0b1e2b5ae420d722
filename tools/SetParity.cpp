/*
 * Lets the user pick a system parity (none or even) and a stop-bit count. It writes that parity
 * into every meter on every live adapter, then sets the network adapters up for it and saves it as
 * the program's own setting. The shared Model m_ holds Parity, SysParity, StopBits and
 * TempStopBits; they are loaded into the controls when the program shows the window and changed by
 * those controls. The progress grid has one column per adapter from Hooks.adapters, with the
 * address in row 0 and meter numbers below it. Entries turn red when the choice changes and green
 * as each meter takes the new value. HasChanged, MeterParityRun and CVParityRun let closing warn
 * when a change was made but either button was skipped.
 */
#include "tools/SetParity.h"

#include "base/UnsavedChanges.h"
#include "base/Version.h"
#include "tools/MeterRegisters.h"
#include "tools/ParityFile.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
const QColor kRed(255, 0, 0);
const QColor kGreen(0, 128, 0); // 32768
constexpr int RegisterParity = 124;

// Joined with newlines into the read-only instructions box each time the program shows the window;
// the empty strings become blank lines.
const QStringList kInstructions{
    QStringLiteral("ONLY USE WITH Zelmark Thermal Meters connected via COM, or via TCP/IP using "
                   "a GridConnect NET485"),
    QString(),
    QStringLiteral("This will set Corvane and all Zelmark meters to use the selected Parity and "
                   "Stop Bits."),
    QStringLiteral("Only necessary if other elements in your system require values other than "
                   "NONE, 2."),
    QString(),
    QStringLiteral("MUST have a valid Corvane config.  MUST be connected to the meters."),
    QString(),
    QStringLiteral("Select System Parity - NOTE - Odd parity is not supported"),
    QString(),
    QStringLiteral("Set Stop Bits - NOTE - Zelmark Meters always send 2 stop bits"),
    QString(),
    QStringLiteral("Click Set Meter Parities.  Software will select each meter in the grid."),
    QStringLiteral("When the meter's entry in the Progress Table turns green the meter change "
                   "has been made."),
    QString(),
    QStringLiteral("Power-cycle all meters to finalise settings changes, otherwise meters may "
                   "not be reachable."),
    QString(),
    QStringLiteral("Click Set Application Parity")};

} // namespace

TSetParity::TSetParity(AppContext& ctx, TZLMLoggerCoreForm& comms)
    : QWidget(nullptr, Qt::Window), ctx_(ctx), m_(ctx.m), comms_(comms) {
    setWindowTitle(QStringLiteral("Set System Parity and Stop Bits"));
    buildControls();
    // Replaces the "2" the stop-bits box was built with by the model's current value.
    Edit1->setText(QString::number(m_.TempStopBits));
}

void TSetParity::buildControls() {
    auto* group = new QGroupBox(QStringLiteral("System Parity"), this);
    group->setToolTip(QStringLiteral("Select System Parity"));
    NoneRb = new QRadioButton(QStringLiteral("None"), group);
    OddRb = new QRadioButton(QStringLiteral("Odd"), group);
    EvenRb = new QRadioButton(QStringLiteral("Even"), group);
    // Odd stays visible but cannot be picked, so choice() only ever returns 0 or 2 from a click.
    OddRb->setEnabled(false);
    parities_ = new QButtonGroup(this);
    // The button ids double as the parity values: they are written to the meters' register, stored
    // in m_.Parity and used to find the button to check on show.
    parities_->addButton(NoneRb, 0);
    parities_->addButton(OddRb, 1);
    parities_->addButton(EvenRb, 2);
    auto* radios = new QVBoxLayout(group);
    for (QRadioButton* r : {NoneRb, OddRb, EvenRb})
        radios->addWidget(r);
    Edit1 = new QLineEdit(QStringLiteral("2"), this);
    Edit1->setToolTip(QStringLiteral("Set Stop Bits - 1 or 2"));
    Edit1->setMaximumWidth(50);
    Instructions = new QPlainTextEdit(this);
    Instructions->setReadOnly(true);
    MeterParityBtn = new QPushButton(QStringLiteral("Set Meter Parities"), this);
    MeterParityBtn->setToolTip(QStringLiteral("Set Meter Parities and Stop Bits"));
    ProgressGrid = new QTableWidget(this);
    ProgressGrid->setToolTip(QStringLiteral("Meter change progress"));
    ProgressGrid->horizontalHeader()->hide();
    ProgressGrid->verticalHeader()->hide();
    // Tight rows keep a long column of meter numbers visible without much scrolling.
    ProgressGrid->verticalHeader()->setDefaultSectionSize(16);
    ProgressGrid->horizontalHeader()->setDefaultSectionSize(100);
    ProgressGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ProgressGrid->setTabKeyNavigation(false);
    CVParitybtn = new QPushButton(QStringLiteral("Set Application Parity"), this);
    CVParitybtn->setToolTip(QStringLiteral("Set Corvane Parity and Stop Bits"));
    ConfigAdLbl = new QLabel(QStringLiteral("Configuring Adapter  ..."), this);
    ConfigAdLbl->setStyleSheet(QStringLiteral("color: red;"));
    ConfigAdLbl->hide();
    CloseBtn = new QPushButton(QStringLiteral("Close"), this);
    CloseBtn->setToolTip(QStringLiteral("Close this Form"));

    auto* left = new QVBoxLayout;
    left->addWidget(group);
    auto* stops = new QHBoxLayout;
    stops->addWidget(new QLabel(QStringLiteral("Stop Bits: (1 or 2)"), this));
    stops->addWidget(Edit1);
    left->addLayout(stops);
    left->addWidget(MeterParityBtn);
    left->addWidget(CVParitybtn);
    left->addWidget(ConfigAdLbl);
    left->addStretch();
    left->addWidget(CloseBtn);
    auto* right = new QVBoxLayout;
    right->addWidget(Instructions, 1);
    right->addWidget(ProgressGrid, 1);
    auto* row = new QHBoxLayout;
    row->addLayout(left);
    row->addLayout(right, 1);
    auto* column = new QVBoxLayout(this);
    column->addLayout(row, 1);
    column->addWidget(new QLabel(VersionText(), this));

    // Stop bits are checked only when editing finishes (Enter or focus leaving), not on each
    // keystroke.
    connect(parities_, &QButtonGroup::idClicked, this, &TSetParity::SetParityRGClick);
    connect(Edit1, &QLineEdit::editingFinished, this, &TSetParity::Edit1Change);
    connect(MeterParityBtn, &QPushButton::clicked, this, &TSetParity::MeterParityBtnClick);
    connect(CVParitybtn, &QPushButton::clicked, this, &TSetParity::CVParitybtnClick);
    connect(CloseBtn, &QPushButton::clicked, this, &QWidget::close);
}

// checkedId() is -1 while no button is checked; clamping makes that read as 0, None.
int TSetParity::choice() const {
    return std::max(0, parities_->checkedId());
}

QString TSetParity::choiceName() const {
    const QAbstractButton* b = parities_->button(choice());
    // Falls back to "None" if no button has that id, so the saved name is never empty.
    return b ? b->text() : QStringLiteral("None");
}

void TSetParity::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous shows come from the window system, for example restoring from minimised; only a
    // show requested by the program reloads the model and resets the run flags.
    if (event->spontaneous()) return;
    Instructions->setPlainText(kInstructions.join(QChar('\n')));
    // Parity 2 checks Even. A value with no button leaves the current check as it is, and the next
    // two lines then copy whatever is checked back into the model.
    if (QAbstractButton* b = parities_->button(m_.Parity)) b->setChecked(true);
    m_.Parity = choice();
    m_.SysParity = choiceName();
    Edit1->setText(QString::number(m_.TempStopBits));
    // A fresh show starts with no pending change, so closing without touching anything gives no
    // warning.
    HasChanged = MeterParityRun = CVParityRun = false;
    rebuildGrid();
}

void TSetParity::rebuildGrid() {
    const std::vector<Ad> ads = Hooks.adapters ? Hooks.adapters() : std::vector<Ad>{};
    // Row 0 holds addresses, so the row count is the largest meter count plus one, never below 2;
    // adapters with 3 and 5 meters give 6 rows.
    int rows = 2;
    for (const Ad& ad : ads)
        rows = std::max(rows, ad.MeterCount + 1);
    // clear() drops every item, including colours left from an earlier run.
    ProgressGrid->clear();
    ProgressGrid->setColumnCount(int(ads.size()));
    ProgressGrid->setRowCount(rows);
    for (int c = 0; c < int(ads.size()); ++c) {
        const Ad& ad = ads[size_t(c)];
        ProgressGrid->setItem(0, c, new QTableWidgetItem(ad.AddressEntry));
        if (ad.isDeleted()) continue; // a deleted adapter keeps an empty column
        for (int k = 0; k < ad.MeterCount; ++k)
            ProgressGrid->setItem(k + 1, c,
                                  new QTableWidgetItem(QString::number(ad.Number[size_t(k)])));
    }
    // At least 100 pixels, and wide enough for a network adapter's whole address.
    ProgressGrid->resizeColumnsToContents();
    // Columns sized to their contents are then widened to at least 100 pixels if narrower.
    for (int c = 0; c < ProgressGrid->columnCount(); ++c)
        ProgressGrid->setColumnWidth(c, std::max(100, ProgressGrid->columnWidth(c)));
}

void TSetParity::markAll(const QColor& colour) {
    for (int c = 0; c < ProgressGrid->columnCount(); ++c) {
        // Starts at row 1 so the address row keeps its colour; only meter entries are marked.
        for (int r = 1; r < ProgressGrid->rowCount(); ++r) {
            if (QTableWidgetItem* item = ProgressGrid->item(r, c)) item->setForeground(colour);
        }
    }
}

void TSetParity::SetParityRGClick() {
    // Clicking the parity already stored changes nothing and leaves the grid colours alone.
    if (choice() == m_.Parity) return;
    HasChanged = true;
    markAll(kRed);
}

void TSetParity::Edit1Change() {
    bool ok = false;
    const int bits = Edit1->text().trimmed().toInt(&ok);
    // Any whole number from 0 to 2 is kept. Text such as "5" or "abc" gives a message and falls
    // back to 2.
    if (!ok || bits < 0 || bits > 2) {
        ctx_.prompts.showMessage(QStringLiteral("Invalid value for stop-bits - set to 2."));
        m_.TempStopBits = 2;
        Edit1->setText(QStringLiteral("2"));
    } else {
        m_.TempStopBits = bits;
    }
    // A new stop-bit count counts as a change like a new parity: everything goes red, and StopBits
    // follows at once, so a second edit to the same value marks nothing.
    if (m_.StopBits != m_.TempStopBits) {
        HasChanged = true;
        markAll(kRed);
        m_.StopBits = m_.TempStopBits;
    }
}

void TSetParity::MeterParityBtnClick() {
    MeterParityRun = true;
    const int value = choice();
    const QString name = choiceName();
    // tried counts meters attempted and set counts those marked green; last holds the most recent
    // value read back, starting as NoValue.
    int tried = 0, set = 0;
    int last = NoValue;
    const std::vector<Ad> ads = Hooks.adapters ? Hooks.adapters() : std::vector<Ad>{};
    for (int c = 0; c < int(ads.size()); ++c) {
        const Ad& ad = ads[size_t(c)];
        if (ad.isDeleted()) continue;
        for (int k = 0; k < ad.MeterCount; ++k) {
            // A shutdown leaves at once: no summary message and no diagnostics line.
            if (m_.Terminating) return;
            ++tried;
            const int meter = ad.Number[size_t(k)];
            const AdapterKind kind = ad.kind();
            // Only serial and network adapters get a register write; meters on any other kind keep
            // the value of last from the meter before.
            if (kind == AdapterKind::Serial || isNetwork(kind)) {
                const std::optional<int> got =
                    writeRegisterAt(ctx_, comms_, ad.address(), meter, ParityRegister, value);
                if (!got) {
                    // A network adapter that cannot be reached ends the run; a serial port
                    // only that meter.
                    if (isNetwork(kind)) return;
                    continue;
                }
                last = *got;
                // A read-back of NoValue means the meter did not take the write; only serial
                // meters report this one by one.
                if (last == NoValue && kind == AdapterKind::Serial)
                    ctx_.prompts.showMessage(QStringLiteral("Could not set value (%1) in Meter %2")
                                                 .arg(value)
                                                 .arg(meter));
            }
            // Meters whose write was not confirmed stay red and are not counted in set.
            if (last == NoValue) continue;
            if (QTableWidgetItem* item = ProgressGrid->item(k + 1, c)) item->setForeground(kGreen);
            ProgressGrid->viewport()->update();
            // Painted as it goes; a click meanwhile must not start the run again inside this one.
            ctx_.events.processEventsWithoutInput();
            ++set;
        }
    }
    const QString stops = QStringLiteral(".  Stop Bits = ") + QString::number(m_.TempStopBits);
    // With none set the run ends here, so no diagnostics line is written.
    if (set == 0) {
        ctx_.prompts.showMessage(QStringLiteral("Nothing changed!"));
        return;
    }
    // Only a full success enables Set Application Parity; 3 of 3 reads "all 3 meters", while 2 of
    // 3 gives the partial message and leaves the button as it was.
    if (set == tried) {
        if (set == 1)
            ctx_.prompts.showMessage(QStringLiteral("Parity on one meter set for: ") + name +
                                     stops);
        else if (set == 2)
            ctx_.prompts.showMessage(QStringLiteral("Parity on both meters set for: ") + name +
                                     stops);
        else
            ctx_.prompts.showMessage(
                QStringLiteral("Parities on all %1 meters changed to: ").arg(set) + name + stops);
        CVParitybtn->setEnabled(true);
    } else {
        ctx_.prompts.showMessage(
            QStringLiteral("%1 out of %2 meters set for: ").arg(set).arg(tried) + name + m_.CRLF +
            QStringLiteral("Try repeating the changes - otherwise contact "
                           "Zelmark"));
    }
    ctx_.appendDiagnostics(
        {ctx_.timestamp() +
         QStringLiteral("Parity: %1 out of %2meters set for: ").arg(set).arg(tried) + name});
}

void TSetParity::CVParitybtnClick() {
    // Answering No only adds a warning; the set-up goes ahead either way.
    if (!ctx_.prompts.askYesNo(QStringLiteral("Have the meters been power-cycled?")))
        ctx_.prompts.showMessage(
            QStringLiteral("You may lose connection to meters until they are power-cycled!"));
    CVParityRun = true;
    const std::vector<Ad> ads = Hooks.adapters ? Hooks.adapters() : std::vector<Ad>{};
    for (const Ad& ad : ads) {
        if (m_.Terminating) return; // the program is ending: no further set-up, nothing saved
        if (ad.isDeleted()) continue;
        // The model's parity is taken from the current choice at each live adapter, before the
        // kind check, so serial adapters update it too.
        m_.OldSysParity = m_.SysParity;
        m_.Parity = choice();
        m_.SysParity = choiceName();
        // Only network adapters need setting up again; serial ports are covered by the saved
        // parity file.
        if (ad.kind() != AdapterKind::Tcp) continue;
        // Waits 100 ms before each network adapter.
        ctx_.clock.sleepMs(100);
        ConfigAdLbl->setText(QStringLiteral("Configuring ") + ad.address());
        ConfigAdLbl->show();
        ctx_.events.processEventsWithoutInput(); // no second set-up started from a click
        // Close is disabled while the adapter is set up, so the window cannot be closed in the
        // middle of it.
        CloseBtn->setEnabled(false);
        if (Hooks.setUpAdapter) Hooks.setUpAdapter(ad.address(), m_.SysParity);
        CloseBtn->setEnabled(true);
        ConfigAdLbl->hide();
    }
    // The parity name and stop-bit count, separated by two spaces, are sent to the other windows'
    // labels.
    const QString shown = m_.SysParity + QStringLiteral("  ") + QString::number(m_.TempStopBits);
    if (Hooks.showParity) Hooks.showParity(shown);
    // Written after every adapter is done, so the saved setting follows the adapter set-up.
    WriteParityFile(ctx_);
    ctx_.prompts.showMessage(QStringLiteral(" Corvane parity set to: ") + m_.SysParity +
                             QStringLiteral(".  Stop bits = ") + QString::number(m_.TempStopBits));
}

void TSetParity::closeEvent(QCloseEvent* event) {
    // A warning is needed only when a change was made and at least one of the two steps has not
    // run since the window was shown.
    if (HasChanged && (!MeterParityRun || !CVParityRun)) {
        QString text = QStringLiteral("Values changed but ");
        if (!MeterParityRun)
            text += m_.CRLF + QStringLiteral(" Set Meter Parities has not been run");
        if (!CVParityRun) text += m_.CRLF + QStringLiteral(" Set CV Parities has not been run");
        text += m_.CRLF + QStringLiteral("Exit anyway?");
        // Declining keeps the window open by ignoring the close.
        if (!MayDropUnsavedChanges(ctx_, windowTitle(), text)) {
            event->ignore();
            return;
        }
    }
    event->accept();
}
