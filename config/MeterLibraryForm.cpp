/*
 * Builds the selection window and drives it through MeterLibrary and ParamSelection. Each showing
 * re-reads both files, takes a snapshot of the model's selection and rebuilds every row. Each pick
 * goes through ParamSelection::pick, and then all rows are rebuilt. The check boxes and axis boxes
 * write straight into the model, so a close without saving restores the snapshot. Save runs the
 * warnings first and closes only once the file has been written.
 */
#include "config/MeterLibraryForm.h"

#include "base/EscapeKey.h"
#include "base/HelpForm.h"
#include "base/HelpPages.h"
#include "base/UnsavedChanges.h"
#include "base/Version.h"
#include "base/WinPos.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

TMeterLibraryForm::TMeterLibraryForm(AppContext& ctx, TWinPos& winPos)
    : QWidget(nullptr, Qt::Window), ctx_(ctx), m_(ctx.m), winPos_(winPos), library_(ctx) {
    setWindowTitle(QStringLiteral("Meter and Parameter Selection"));
    buildControls();
    QString rw = QStringLiteral("R");
    // The stored window position is read ("R") from the user directory before the first showing.
    winPos_.DoForm(rw, this, m_.UsersDirectory, QStringLiteral("MeterLib"));
}

void TMeterLibraryForm::buildControls() {
    auto* heading = new QLabel(QStringLiteral("Select the required meters and parameters from "
                                              "the dropdowns NB units are what the meter is "
                                              "sending!:"),
                               this);
    heading->setToolTip(
        QStringLiteral("ZLM is happy to add devices to the Library - contact Zelmark Inc"));
    auto* rows = new QGridLayout;
    rows->addWidget(new QLabel(QStringLiteral("Graph axis"), this), 0, 2);
    for (int k = 0; k < ParamSelection::Rows; ++k) {
        DSelect[size_t(k)] = new QComboBox(this);
        DSelect[size_t(k)]->setMinimumWidth(368);
        DSelect[size_t(k)]->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        ASelect[size_t(k)] = new QComboBox(this);
        ASelect[size_t(k)]->addItems({QStringLiteral("L"), QStringLiteral("R")});
        ASelect[size_t(k)]->setFixedWidth(60);
        rows->addWidget(new QLabel(QString::number(k + 1), this), k + 1, 0);
        rows->addWidget(DSelect[size_t(k)], k + 1, 1);
        rows->addWidget(ASelect[size_t(k)], k + 1, 2);
        // Each row's boxes capture their index k by value. activated is emitted only for user
        // choices, so refilling the boxes in code does not trigger a pick.
        connect(DSelect[size_t(k)], &QComboBox::activated, this, [this, k] { ComboBoxSelect(k); });
        connect(ASelect[size_t(k)], &QComboBox::activated, this, [this, k] { ComboChange(k); });
    }
    rows->setColumnStretch(1, 1);

    LogUsage = new QCheckBox(QStringLiteral("Log Usages?"), this);
    LogUsage->setToolTip(QStringLiteral("Generate log files for cumulative parameters"));
    SpecialFlowLog = new QCheckBox(QStringLiteral("Special Flow Log?"), this);
    SpecialFlowLog->setToolTip(
        QStringLiteral("Write Special Format Flow Log File for Oracle import"));
    // The options go into the model as soon as they are clicked; the snapshot taken at showing
    // lets a close without saving undo them.
    connect(LogUsage, &QCheckBox::clicked, this, [this](bool on) { m_.WriteUsage = on; });
    connect(SpecialFlowLog, &QCheckBox::clicked, this, [this](bool on) { m_.WriteOracle = on; });
    ExitNoSavebtn = new QPushButton(QStringLiteral("E&xit without saving"), this);
    SaveandExitbtn = new QPushButton(QStringLiteral("Save and exit"), this);
    SaveandExitbtn->setShortcut(QKeySequence::Save);
    connect(ExitNoSavebtn, &QPushButton::clicked, this, &TMeterLibraryForm::ExitNoSavebtnClick);
    connect(SaveandExitbtn, &QPushButton::clicked, this, &TMeterLibraryForm::SaveandExitbtnClick);
    // Escape acts like Exit without saving, so it also passes through closeEvent's check for
    // changes.
    onEscape(this, [this] { ExitNoSavebtn->click(); });

    auto* options = new QVBoxLayout;
    options->addWidget(LogUsage);
    options->addWidget(SpecialFlowLog);
    options->addStretch();
    options->addWidget(ExitNoSavebtn);
    options->addWidget(SaveandExitbtn);

    auto* body = new QHBoxLayout;
    body->addLayout(rows, 1);
    body->addSpacing(20);
    body->addLayout(options);

    auto* help = new QLabel(QStringLiteral("<a href=\"docs\">Help</a>"), this);
    help->setCursor(Qt::PointingHandCursor);
    connect(help, &QLabel::linkActivated, this,
            [this] { THelpForm::ShowHelp(this, m_.MainDirectory, HelpPage::Selection); });
    auto* footer = new QHBoxLayout;
    footer->addWidget(new QLabel(VersionText(), this));
    footer->addWidget(help);
    footer->addStretch();

    auto* column = new QVBoxLayout(this);
    column->addWidget(heading);
    column->addLayout(body);
    column->addWidget(new QLabel(
        QStringLiteral("First meter / param must be a ZLM Flow Meter measuring flow (select "
                       "units)"),
        this));
    column->addWidget(new QLabel(
        QStringLiteral("After each selection remaining dropdowns are adjusted to show valid "
                       "values"),
        this));
    column->addLayout(footer);
}

void TMeterLibraryForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Only non-spontaneous shows, where the program itself shows the window, re-read the files. A
    // show that comes from the window system keeps the current edits.
    if (!event->spontaneous()) FormShow();
}

void TMeterLibraryForm::FormShow() {
    library_.ReadCVMLFiles();
    // Every library row readable in full in the pick rows.
    int widest = 368;
    // Widths start at 368 pixels and grow to the widest entry plus 40.
    for (const QString& text : std::as_const(library_.DropDowns))
        widest = std::max(widest, DSelect[0]->fontMetrics().horizontalAdvance(text) + 40);
    for (QComboBox* box : DSelect)
        box->setMinimumWidth(widest);
    // Cleared here so closeEvent can tell whether a save happened during this opening.
    m_.Sel.ConfigWritten = false;
    // This is the state a close without saving restores and the state changes are measured
    // against.
    opened_ = ParamSelection::snapshot(m_);
    // The flow units of a selection made earlier hold as well as those of a new first pick.
    FlowUnitsSelected = ParamSelection::firstPickUnits(library_, m_.Sel);
    LogUsage->setChecked(m_.WriteUsage);
    SpecialFlowLog->setChecked(m_.WriteOracle);
    RefreshScreen();
}

void TMeterLibraryForm::RefreshScreen() {
    // The count is clamped so a bad count never indexes past the rows.
    const int picks = std::clamp(m_.Sel.CVMLConfigCount, 0, ParamSelection::Rows);
    for (int k = 0; k < ParamSelection::Rows; ++k) {
        QComboBox* box = DSelect[size_t(k)];
        // Blocked so clearing and refilling the box emits nothing.
        const QSignalBlocker quiet(box);
        box->clear();
        const ParamSelection::Offer offer =
            ParamSelection::offered(library_, m_.Sel, FlowUnitsSelected, k);
        if (offer.blank) box->addItem(QString());
        for (int row : offer.rows)
            box->addItem(library_.DropDowns[row]);
        if (k < picks) {
            // The pick is shown even when this row would no longer offer it.
            const int row = library_.RowForMPID(m_.Sel.CVMLConfig[size_t(k)]);
            // A pick the library does not know is shown as its raw MPID.
            const QString text = row >= 0 ? library_.DropDowns[row] : m_.Sel.CVMLConfig[size_t(k)];
            // For example, if a row's pick is no longer offered, it is inserted just after the
            // blank entry (index 1), or at the top when there is none, and then selected.
            if (box->findText(text) < 0) box->insertItem(offer.blank ? 1 : 0, text);
            box->setCurrentIndex(box->findText(text));
        } else {
            // An index of -1 leaves the box with nothing selected when it offers no blank entry.
            box->setCurrentIndex(offer.blank ? 0 : -1);
        }
        // A row with nothing to offer is disabled.
        box->setEnabled(box->count() > 0);
        const QSignalBlocker quietAxis(ASelect[size_t(k)]);
        ASelect[size_t(k)]->setCurrentText(m_.P.ParamAxes[size_t(k)]);
    }
}

void TMeterLibraryForm::ComboBoxSelect(int k) {
    // The returned flow units replace the current ones before every row is rebuilt with them.
    FlowUnitsSelected = ParamSelection::pick(library_, m_.Sel, FlowUnitsSelected, k,
                                             DSelect[size_t(k)]->currentText());
    RefreshScreen();
}

void TMeterLibraryForm::ComboChange(int k) {
    // The axis goes straight into the model; only closing without saving undoes it.
    m_.P.ParamAxes[size_t(k)] = ASelect[size_t(k)]->currentText();
}

bool TMeterLibraryForm::Checks() {
    // Every warning is shown first. The save goes ahead when there were none, or when the user
    // answers yes.
    const QStringList said = ParamSelection::warnings(library_, m_.Sel, m_.P.ParamAxes);
    for (const QString& warning : said)
        ctx_.prompts.showMessage(warning);
    return said.isEmpty() || ctx_.prompts.askYesNo(QStringLiteral(
                                 "There are warnings - do you wish to contine with Save?"));
}

int TMeterLibraryForm::CheckConfigChanged() const {
    return ParamSelection::changed(opened_, ParamSelection::snapshot(m_));
}

void TMeterLibraryForm::SaveandExitbtnClick() {
    // The window closes only when the checks pass and the file was written. After a failed write
    // it stays open, and WriteCVMLConfigFile has told the user.
    if (Checks() && library_.WriteCVMLConfigFile()) close();
}

void TMeterLibraryForm::closeEvent(QCloseEvent* event) {
    const bool changed = CheckConfigChanged() != 0;
    // With unsaved changes the user may stay. Leaving restores the snapshot and returns before the
    // window position is written.
    if (changed && !m_.Sel.ConfigWritten) {
        if (!MayDropUnsavedChanges(
                ctx_, windowTitle(),
                QStringLiteral("Configuration changed.  Exit without updating?"))) {
            event->ignore();
            return;
        }
        // What was not saved is not left behind for the other windows to use.
        ParamSelection::restore(m_, opened_);
        event->accept();
        return;
    }
    // A saved change opens the configuration window, unless the program is terminating.
    if (changed && !m_.Terminating) {
        ctx_.prompts.showMessage(
            QStringLiteral("Config Form will now open.  You MUST Save and Exit there for the "
                           "changes you made here to take effect."));
        if (OpenConfigWindow) OpenConfigWindow();
    }
    // The window position is stored ("W") under the same name it was read from.
    QString rw = QStringLiteral("W");
    winPos_.DoForm(rw, this, m_.UsersDirectory, QStringLiteral("MeterLib"));
    event->accept();
}
