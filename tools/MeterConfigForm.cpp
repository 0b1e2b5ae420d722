/*
 * Renumbers a meter on an adapter, in one of two modes. In stepwise mode the user picks a listed
 * meter and pings it, then confirms that the lights lit. Next they choose a free new number, which
 * is checked by a ping that must go unanswered, and finally they send it. Each step enables the
 * next, and resetLaterSteps undoes them whenever an earlier choice changes. In fast mode only an
 * adapter and a new number are needed, and nothing is checked. After a confirmed write the
 * adapter's number list in the shared settings is updated at the position the ping found.
 * Stepping, AdNumber, AdNumberChanged and AdAddress carry state between the handlers.
 */
#include "tools/MeterConfigForm.h"

#include "base/ErrorAccounting.h"
#include "base/Version.h"
#include "tools/MeterRegisters.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
// The range offered in the new-number list and accepted by the check; numbers outside it are
// refused before any ping.
constexpr int FirstNumber = 1;
constexpr int LastNumber = 246;

// A check box that only shows a state set by the code. Clicks pass through it and it takes no
// focus, so the user cannot tick PingOK or NewNoOK by hand.
QCheckBox* shownOnly(QWidget* parent) {
    auto* box = new QCheckBox(parent);
    box->setAttribute(Qt::WA_TransparentForMouseEvents);
    box->setFocusPolicy(Qt::NoFocus);
    return box;
}

// Editable so any number can be typed. NoInsert keeps typed text out of the list, which lets
// findText in PingMeterClick tell listed numbers from typed ones.
QComboBox* typable(QWidget* parent) {
    auto* box = new QComboBox(parent);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    return box;
}
} // namespace

TMeterConfigForm::TMeterConfigForm(AppContext& ctx, TZLMLoggerCoreForm& comms)
    : QWidget(nullptr, Qt::Window), ctx_(ctx), m_(ctx.m), comms_(comms) {
    setWindowTitle(QStringLiteral("Corvane Meter Renumbering"));
    buildControls();
    // Laying out stepwise matches StepWise being checked in buildControls.
    layOut(true);
}

void TMeterConfigForm::buildControls() {
    auto* menu = new QMenuBar(this);
    connect(menu->addAction(QStringLiteral("Exit")), &QAction::triggered, this, &QWidget::hide);
    StepWise = new QRadioButton(QStringLiteral("StepWise"), this);
    FastChange = new QRadioButton(QStringLiteral("FastChange"), this);
    for (QRadioButton* r : {StepWise, FastChange}) {
        r->setToolTip(QStringLiteral("select this option to see details"));
        // Both radio buttons go to one handler, which reads StepWise's state, so a click on either
        // one sets the mode.
        connect(r, &QRadioButton::clicked, this, &TMeterConfigForm::StepWiseClick);
    }
    StepWise->setChecked(true);
    Instructions = new QPlainTextEdit(this);
    Instructions->setReadOnly(true);
    SelectAd = new QComboBox(this);
    MeterToChange = typable(this);
    PingMeter = new QPushButton(QStringLiteral("Ping Meter"), this);
    PingOK = shownOnly(this);
    DidLightsLight = new QLabel(QStringLiteral("Did  the send/recieve lights illuminate?"), this);
    SendRec = new QCheckBox(this);
    NewMeterLabel = new QLabel(QStringLiteral("New Meter Number"), this);
    NewMeterNumber = typable(this);
    CheckNewMeterNumber = new QPushButton(QStringLiteral("Check New Meter Number"), this);
    NewNoOK = shownOnly(this);
    SetMeterNumber = new QPushButton(QStringLiteral("Set Meter Number"), this);
    ChangeResult = new QLabel(QStringLiteral("Nothing changed"), this);

    auto* g = new QGridLayout;
    g->addWidget(new QLabel(QStringLiteral("Select Adapter..."), this), 0, 0);
    g->addWidget(SelectAd, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("Meter to Change"), this), 1, 0);
    g->addWidget(MeterToChange, 1, 1);
    g->addWidget(PingMeter, 1, 2);
    g->addWidget(PingOK, 1, 3);
    g->addWidget(DidLightsLight, 2, 0, 1, 3);
    g->addWidget(SendRec, 2, 3);
    g->addWidget(NewMeterLabel, 3, 0);
    g->addWidget(NewMeterNumber, 3, 1);
    g->addWidget(CheckNewMeterNumber, 3, 2);
    g->addWidget(NewNoOK, 3, 3);
    g->addWidget(SetMeterNumber, 4, 2);
    g->addWidget(new QLabel(QStringLiteral("(Hold down the meter button while doing this)"), this),
                 4, 0, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("Result:"), this), 5, 0);
    g->addWidget(ChangeResult, 5, 1, 1, 3);
    auto* modes = new QHBoxLayout;
    modes->addWidget(StepWise);
    modes->addWidget(FastChange);
    modes->addStretch();
    auto* column = new QVBoxLayout(this);
    column->setMenuBar(menu);
    column->addLayout(modes);
    column->addWidget(Instructions, 1);
    column->addLayout(g);
    column->addWidget(new QLabel(VersionText(), this));

    connect(SelectAd, &QComboBox::activated, this, &TMeterConfigForm::SelectAdSelect);
    connect(MeterToChange, &QComboBox::currentTextChanged, this,
            &TMeterConfigForm::MeterToChangeSelect);
    connect(PingMeter, &QPushButton::clicked, this, &TMeterConfigForm::PingMeterClick);
    connect(SendRec, &QCheckBox::clicked, this, &TMeterConfigForm::SendRecClick);
    // Editing the new number in stepwise mode disables Set until the number is checked again, and
    // clears any earlier result.
    connect(NewMeterNumber, &QComboBox::currentTextChanged, this, [this] {
        if (Stepping) SetMeterNumber->setEnabled(false);
        ChangeResult->setText(QStringLiteral("Nothing changed"));
    });
    // Only picking from the list (activated) enables the check; typing alone runs just the handler
    // above, which disables.
    connect(NewMeterNumber, &QComboBox::activated, this, [this] {
        if (Stepping) CheckNewMeterNumber->setEnabled(true);
    });
    connect(CheckNewMeterNumber, &QPushButton::clicked, this,
            &TMeterConfigForm::CheckNewMeterNumberClick);
    connect(SetMeterNumber, &QPushButton::clicked, this, &TMeterConfigForm::SetMeterNumberClick);
}

void TMeterConfigForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A spontaneous show comes from the window system, for example a restore after minimising, and
    // keeps a change in progress. Only a show the program asks for starts over.
    if (event->spontaneous()) return;
    Company = QStringLiteral("ZLM");
    layOut(Stepping);
    // Called with false on show and with true in hideEvent.
    if (Hooks.showStatusWindows) Hooks.showStatusWindows(false);
    SelectAd->clear();
    // Only adapters with meters are listed; SelectAdSelect finds each one again by its
    // AddressEntry text.
    for (const Ad& ad : m_.Ads) {
        if (ad.MeterCount > 0) SelectAd->addItem(ad.AddressEntry);
    }
    if (SelectAd->count() == 0) {
        ctx_.prompts.showMessage(QStringLiteral("There are no adapters with meters - no meter "
                                                "numbers can be changed"));
        return;
    }
    SelectAd->setCurrentIndex(0);
    // Called directly because setCurrentIndex does not emit activated, the signal SelectAdSelect
    // is connected to.
    SelectAdSelect(0);
}

void TMeterConfigForm::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (!event->spontaneous() && Hooks.showStatusWindows) Hooks.showStatusWindows(true);
}

void TMeterConfigForm::fillMetersToChange() {
    // Blocking signals keeps the clear and refill from firing currentTextChanged, which in
    // stepwise mode would run resetLaterSteps.
    const QSignalBlocker quiet(MeterToChange);
    MeterToChange->clear();
    if (AdNumber < 0) return;
    const Ad& ad = m_.Ads[size_t(AdNumber)];
    for (int k = 0; k < ad.MeterCount; ++k) {
        // Only meters whose type has a cumulative value are offered.
        if (m_.hasCumulative(ad.MPType[k]))
            MeterToChange->addItem(QString::number(ad.Number[size_t(k)]));
    }
    // Index -1 leaves no meter chosen, so the user must pick or type one.
    MeterToChange->setCurrentIndex(-1);
}

void TMeterConfigForm::SelectAdSelect(int index) {
    const QString entry = SelectAd->itemText(index);
    AdNumber = -1;
    AdNumberChanged = -1; // a ping on another adapter names none of this one's meters
    // Matched by entry text, so the first adapter with that text wins. With no match AdNumber
    // stays -1 and the meter list stays empty.
    for (size_t a = 0; a < m_.Ads.size(); ++a) {
        if (m_.Ads[a].AddressEntry == entry) {
            AdNumber = int(a);
            break;
        }
    }
    fillMetersToChange();
    // Every later ping and write goes to this address.
    AdAddress = Ad::addressOf(entry);
    // In fast mode the new number can be entered as soon as an adapter is chosen; stepwise waits
    // for the ping and the lights.
    if (!Stepping) NewMeterNumber->setEnabled(true);
    NewMeterLabel->setEnabled(true);
}

void TMeterConfigForm::resetLaterSteps() {
    // Until a ping answers again no meter is known: a fast change, or a change after a
    // failed ping, must not write its number into whichever entry was pinged last.
    AdNumberChanged = -1;
    for (QCheckBox* b : {PingOK, SendRec, NewNoOK})
        b->setChecked(false);
    for (QWidget* w :
         std::initializer_list<QWidget*>{SendRec, DidLightsLight, NewMeterNumber, NewMeterLabel,
                                         SetMeterNumber, CheckNewMeterNumber})
        w->setEnabled(false);
    // Blocked so that clearing does not run the new-number text handler.
    const QSignalBlocker quiet(NewMeterNumber);
    NewMeterNumber->clear();
    NewMeterNumber->setEditText(QString());
    ChangeResult->setText(QStringLiteral("Nothing changed"));
}

void TMeterConfigForm::MeterToChangeSelect() {
    // MeterToChange is disabled in fast mode, so only stepwise needs the reset.
    if (Stepping) resetLaterSteps();
}

void TMeterConfigForm::PingMeterClick() {
    const QString text = MeterToChange->currentText().trimmed();
    if (text.isEmpty()) {
        ctx_.prompts.showMessage(QStringLiteral("Enter a Meter To Change"));
        return;
    }
    // findText only tells whether the text is a listed number. The list skips meters without
    // cumulative values, so its index is then swapped for the position in ad.Number. Example:
    // Number {3, 7, 9} with 7 not cumulative lists "3", "9"; 9 sits at list index 1 but at
    // position 2.
    AdNumberChanged = MeterToChange->findText(text);
    // A listed number stands for its meter in the adapter's list: find its position.
    if (AdNumberChanged >= 0 && AdNumber >= 0) {
        const Ad& ad = m_.Ads[size_t(AdNumber)];
        const auto at = std::find(ad.Number.begin(), ad.Number.end(), text.toInt());
        AdNumberChanged = at == ad.Number.end() ? -1 : int(at - ad.Number.begin());
    }
    // Any nonzero result counts as an answer here.
    const int answered = pingMeter(ctx_, comms_, AdAddress, text.toInt());
    if (answered != 0) {
        PingOK->setChecked(true);
        DidLightsLight->setEnabled(true);
        SendRec->setEnabled(true);
        return;
    }
    ctx_.prompts.showMessage(QStringLiteral("No response from meter ") + text);
    // A failed ping clears AdNumberChanged and every later step.
    resetLaterSteps();
}

void TMeterConfigForm::PopulateNewMeterDropDown() {
    const QSignalBlocker quiet(NewMeterNumber);
    NewMeterNumber->clear();
    const Ad* ad = AdNumber >= 0 ? &m_.Ads[size_t(AdNumber)] : nullptr;
    // Numbers already used on the adapter are left out; with no adapter known, all 246 are
    // offered.
    for (int n = FirstNumber; n <= LastNumber; ++n) {
        const bool used =
            ad && std::find(ad->Number.begin(), ad->Number.end(), n) != ad->Number.end();
        if (!used) NewMeterNumber->addItem(QString::number(n));
    }
    NewMeterNumber->setCurrentIndex(-1);
}

void TMeterConfigForm::SendRecClick() {
    // Both ticks are needed, so unticking SendRec disables the new number again.
    const bool on = SendRec->isChecked() && PingOK->isChecked();
    NewMeterNumber->setEnabled(on);
    NewMeterLabel->setEnabled(on);
    if (on) PopulateNewMeterDropDown();
}

void TMeterConfigForm::CheckNewMeterNumberClick() {
    const QString text = NewMeterNumber->currentText().trimmed();
    if (text.isEmpty()) {
        ctx_.prompts.showMessage(QStringLiteral("Enter a New Meter Number"));
        return;
    }
    bool ok = false;
    const int number = text.toInt(&ok);
    if (!ok) {
        ctx_.prompts.showMessage(QStringLiteral("Invalid New Meter Number - must be an integer"));
        return;
    }
    // An out-of-range number also clears the typed text, whereas a non-integer is left in place
    // for correcting.
    if (number < FirstNumber || number > LastNumber) {
        ctx_.prompts.showMessage(QStringLiteral("New Meter Number must be 1 - 246, not ") + text);
        NewMeterNumber->setEditText(QString());
        return;
    }
    const int answered = pingMeter(ctx_, comms_, AdAddress, number);
    // Zero or less from the ping counts as no meter at that number, so the number is free. Only
    // then is Set enabled.
    if (answered <= 0) {
        SetMeterNumber->setEnabled(true);
        NewNoOK->setChecked(true);
        return;
    }
    ctx_.prompts.showMessage(QStringLiteral("Meter Number ") + text +
                             QStringLiteral(" already on the network"));
    NewMeterNumber->setEditText(QString());
    SetMeterNumber->setEnabled(false);
}

void TMeterConfigForm::SetMeterNumberClick() {
    // In fast mode there is no old number, so the messages and log show none.
    const QString oldText = Stepping ? MeterToChange->currentText().trimmed() : QString();
    const QString newText = NewMeterNumber->currentText().trimmed();
    bool ok = false;
    const int wanted = newText.toInt(&ok);
    if (!ok) { // fast change checks nothing else, but only a number can be sent
        ctx_.prompts.showMessage(QStringLiteral("Invalid New Meter Number - must be an integer"));
        return;
    }
    // Nothing back means the adapter was not reached. NoValue means the meter took no number;
    // otherwise the result is the number the meter now reports.
    const std::optional<int> got = writeMeterNumber(ctx_, comms_, AdAddress, wanted);
    if (!got) return; // the adapter could not be reached: told already
    if (*got == NoValue) {
        ctx_.prompts.showMessage(
            QStringLiteral("Change was NOT successful - did you press and hold the button?"));
        WriteErrors(ctx_, QStringLiteral("Meter number change unsuccessful: "),
                    oldText + QStringLiteral(" to ") + newText, ErrorLevel::Logged);
        return;
    }
    // A meter that reports any other number is logged as a failure and not recorded in the
    // settings.
    if (*got != wanted) {
        const QString& br = m_.CRLF;
        ctx_.prompts.showMessage(QStringLiteral("Change was NOT successful - ") + br +
                                 QStringLiteral("new value from meter is ") +
                                 QString::number(*got) + br + QStringLiteral("not ") + newText +
                                 QStringLiteral(" as requested") + br +
                                 QStringLiteral("Please try again - if still unsuccessful "
                                                "contact ") +
                                 QStringLiteral("Zelmark"));
        WriteErrors(ctx_, QStringLiteral("Meter number change unsuccessful - wanted: "),
                    newText + QStringLiteral(" but got: ") + QString::number(*got),
                    ErrorLevel::Logged);
        return;
    }
    const QString done =
        QStringLiteral("Meter ") + oldText + QStringLiteral(" changed to Meter ") + newText;
    ctx_.prompts.showMessage(QStringLiteral("Changed OK - ") + done);
    WriteErrors(ctx_, QStringLiteral("Meter number changed: "),
                oldText + QStringLiteral(" to ") + newText, ErrorLevel::Logged);
    // Only a meter found by a ping is known: a typed number designates no entry.
    if (AdNumber >= 0 && AdNumberChanged >= 0 &&
        size_t(AdNumberChanged) < m_.Ads[size_t(AdNumber)].Number.size())
        m_.Ads[size_t(AdNumber)].Number[size_t(AdNumberChanged)] = wanted;
    // Rebuilt so that the list shows the new number in place of the old.
    fillMetersToChange();
    // Stepwise restarts from the first step. The old number's text is cleared with signals
    // blocked, so its text-changed handler does not run resetLaterSteps a second time.
    if (Stepping) {
        resetLaterSteps();
        const QSignalBlocker quiet(MeterToChange);
        MeterToChange->setEditText(QString());
    }
    ChangeResult->setText(done); // after the reset, which would say "Nothing changed"
}

void TMeterConfigForm::StepWiseClick() {
    // Either radio button lands here; the mode follows StepWise's state, and every earlier step is
    // reset.
    Stepping = StepWise->isChecked();
    layOut(Stepping);
}

void TMeterConfigForm::layOut(bool stepwise) {
    MeterToChange->setEnabled(stepwise);
    PingMeter->setEnabled(stepwise);
    // The reset disables the new-number controls first; the fast branch below then enables them,
    // so the order matters.
    resetLaterSteps();
    // showEvent sets Company before calling layOut, so after a show the instructions name it.
    const QString c = Company;
    QStringList text;
    if (stepwise) {
        text = {QStringLiteral("  To change the Meter Number (") + c +
                    QStringLiteral(" Flow Meters Only):"),
                QStringLiteral("  "),
                QStringLiteral("  (Take the front cover off the meter)"),
                QStringLiteral("Meter to Change - enter old meter number"),
                QStringLiteral("Ping Meter - to confirm the selection (send/recieve lights "
                               "should illuminate)"),
                QStringLiteral("Did the send/receive lights illuminate? - check the box if "
                               "they did"),
                QStringLiteral("New Meter Number - enter new meter number"),
                QStringLiteral("   Press the button inside the meter, and while pressed, click"),
                QStringLiteral("Set Meter Number - to send the new number to the meter"),
                QStringLiteral("   Change Config to reflect the change"),
                QStringLiteral("   "),
                QStringLiteral("Note:  The Meter to Change and New Meter Number drop-downs   "),
                QStringLiteral("       are populated from the current configuration."),
                QStringLiteral("       You can renumber any meter - just type the numbers in "
                               "the boxes")};
    } else {
        // Blocked so that clearing the text does not run MeterToChangeSelect.
        const QSignalBlocker quiet(MeterToChange);
        MeterToChange->setEditText(QString());
        NewMeterNumber->setEnabled(true);
        NewMeterLabel->setEnabled(true);
        SetMeterNumber->setEnabled(true);
        text = {QStringLiteral("UNDER THIS OPTION NOTHING IS CHECKED!"),
                QStringLiteral("  "),
                QStringLiteral("  To change the Meter Number (") + c +
                    QStringLiteral(" Flow Meters Only:"),
                QStringLiteral("  "),
                QStringLiteral("  (Take the front cover off the meter)"),
                QStringLiteral("Select an Adapter"),
                QStringLiteral("New Meter Number - enter new meter number"),
                QStringLiteral("Set Meter Number - to send the new number to the meter"),
                QStringLiteral("   ")};
    }
    Instructions->setPlainText(text.join(QChar('\n')));
}
