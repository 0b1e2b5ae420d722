/*
 * Builds the window for SMS and audible warnings, whose settings live in s_ and are read from and
 * written to the user's SMS file. Clicks on the controls write straight into s_, and FormShow
 * copies s_ back into the controls each time the program shows the window, so the settings work
 * even when the window never appears. SendAlarm and LoggingStartStop turn count changes into a
 * warning, play its sounds and pass it to deliver. deliver either only logs the warning or queues
 * it through SendSms on the gateway queue, whose answers arrive later on the event loop.
 * finishSending gives queued posts a bounded time at exit.
 */
#include "warnings/SMSFrm.h"

#include "base/EscapeKey.h"
#include "base/HelpForm.h"
#include "base/HelpPages.h"
#include "base/Version.h"
#include "warnings/WarningText.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTextCursor>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace {
const QString kProvider = QStringLiteral("www.bulksms.com");
const QString kProviderUrl = QStringLiteral("https://www.bulksms.com");
// Placed at the head of the message log when the window is built, before any timestamped lines.
const QString kNotice =
    QStringLiteral("PLEASE NOTE:\nThis feature is no longer supported, due to changing \n"
                   "National Regulations for SMS Messaging, \n"
                   "particularly in the USA.  If you are using it already it will\n"
                   "continue as is, but you are strongly advised to give it up.\n"
                   "If this will cause difficulties please contact Zelmark.  \n");
// Style for the chosen near/away option; the other option gets black.
const QString kBlue = QStringLiteral("color: blue;");
const QString kBlack = QStringLiteral("color: black;");

QLabel* bold(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setStyleSheet(QStringLiteral("font-weight: bold;"));
    return l;
}

// The link target is only a placeholder: each caller connects linkActivated and ignores the target
// it is given.
QLabel* link(const QString& text, QWidget* parent) {
    auto* l =
        new QLabel(QStringLiteral("<a href=\"open\">") + text + QStringLiteral("</a>"), parent);
    l->setCursor(Qt::PointingHandCursor);
    return l;
}

// Red marks a problem and green marks all well; the text and colour are always set together.
void colour(QLabel* label, const QString& text, bool red) {
    label->setText(text);
    label->setStyleSheet(red ? QStringLiteral("color: red;") : QStringLiteral("color: green;"));
}
} // namespace

// The session limit label starts at 10, the same value resetZlmCounter sets. The own-account label
// is computed from the current counters.
TSMSFrm::TSMSFrm(AppContext& ctx)
    : QWidget(nullptr, Qt::Window), gatewayTimeoutMs(GatewayTimeoutMs), ctx_(ctx), m_(ctx.m) {
    setWindowTitle(QStringLiteral("SMS Messaging and Audible Warnings"));
    buildControls();
    TASlbl->hide();
    MessagesRemainingZLMlbl->setText(QStringLiteral("10"));
    MessagesRemainingUserlbl->setText(QString::number(MaxMessagesUser - MessagesSent));
    // Regions are loaded here, so the region list is in place before ReadSMSFile or FormShow look
    // up a region's address.
    ReadBulkSMSRegions();
}

void TSMSFrm::buildControls() {
    // The provider link is enabled only while the own account is chosen (see
    // ShowHideUserAccountStuff), which matches its tooltip.
    Label10 =
        link(QStringLiteral("This service uses an SMS Gateway provided by ") + kProvider, this);
    Label10->setStyleSheet(QStringLiteral("font-weight: bold;"));
    Label10->setToolTip(
        QStringLiteral("Enabled when 'Use my BulkSMS account' is selected, then click to link"));
    connect(Label10, &QLabel::linkActivated, this,
            [] { QDesktopServices::openUrl(QUrl(kProviderUrl)); });
    auto* Label11 = bold(QStringLiteral("Send messages to:"), this);
    Label11->setToolTip(QStringLiteral("Country code and number - no spaces - eg 441234123434"));
    NumToCall = new QLineEdit(this);
    TestLink = new QPushButton(QStringLiteral("Test Link"), this);
    TestLink->setToolTip(QStringLiteral("When you enter a new recipient number try this to make "
                                        "sure it works.  You will be charged one credit"));
    Label18 = link(QStringLiteral("Help"), this);
    Label18->setToolTip(QStringLiteral("Opens an annotated picture of this Form"));
    auto* Label7 = bold(QStringLiteral("Changes to be monitored:"), this);
    Label7->setToolTip(QStringLiteral("All the changes will be sent in one message"));
    DoSMSNoData = new QCheckBox(QStringLiteral("No Data From Meter - count has changed"), this);
    DoSMSOOL = new QCheckBox(QStringLiteral("Meter Out Of Limits - count has changed"), this);
    DoSMSOOL->setToolTip(QStringLiteral(
        "If you have not set meter Upper and Lower limits, no messages will be sent!"));
    DoSMSStartStop = new QCheckBox(QStringLiteral("Meter Logging Starts or Stops"), this);
    DoSMSStartStop->setToolTip(
        QStringLiteral("NOTE: No message will be sent if the computer loses power"));
    // "Warn only when a change has lasted [N] rounds", the spin box inside the sentence,
    // under the two counts it holds back.
    auto* holdOff = new QWidget(this);
    HoldOffRounds = new QSpinBox(holdOff);
    // The spin box clamps to this range, and valueChanged stores the number in s_.HoldOffRounds as
    // text.
    HoldOffRounds->setRange(1, WarningHoldOff::MaxRounds);
    HoldOffRounds->setToolTip(
        QStringLiteral("A count that changes back within these rounds is not warned of; 1 warns "
                       "of every change at once"));
    auto* holdOffRow = new QHBoxLayout(holdOff);
    holdOffRow->setContentsMargins(20, 0, 0, 0);
    holdOffRow->addWidget(
        new QLabel(QStringLiteral("Warn only when a change has lasted"), holdOff));
    holdOffRow->addWidget(HoldOffRounds);
    holdOffRow->addWidget(new QLabel(QStringLiteral("rounds"), holdOff));
    holdOffRow->addStretch();
    auto* Label12 = bold(QStringLiteral("Are you going to be:"), this);
    // Radio buttons exclude each other by parent. Nearrb and Farrb are the only two parented to
    // the window itself, Voicerb and Tonerb share soundGroup, and the two account buttons share
    // accounts.
    Nearrb = new QRadioButton(QStringLiteral("Near the computer (no SMS messages)"), this);
    Farrb = new QRadioButton(QStringLiteral("Away from the computer (send SMS messages)"), this);
    AudioMessages = new QCheckBox(QStringLiteral("Audible warnings?"), this);
    AudioMessages->setToolTip(QStringLiteral("Computer will give audible warning of changes"));
    auto* soundGroup = new QWidget(this);
    Voicerb = new QRadioButton(QStringLiteral("Voice"), soundGroup);
    Tonerb = new QRadioButton(QStringLiteral("Tone"), soundGroup);
    auto* Label13 = bold(QStringLiteral("Last Result:"), this);
    Label13->setToolTip(QStringLiteral("The result of the last attempt to send an SMS message"));
    TestResult = new QLabel(QStringLiteral("No messages attempted in this session"), this);
    TestResult->setToolTip(QStringLiteral(
        "The result of the last attempt to send an SMS message.  Note:  Return code 0 : "
        "Description - IN_PROGRESS - is good!"));
    LastResultDateTime = new QLabel(this);
    auto* Label1 = bold(QStringLiteral("Currently:"), this);
    AllSendingData = new QLabel(QStringLiteral("NOT All Sending Data"), this);
    AllInLimits = new QLabel(QStringLiteral("NOT All In Limits"), this);
    Logging = new QLabel(QStringLiteral("NOT Logging"), this);
    // Stay hidden until SendAlarm first shows them; LoggingStartStop hides them again when logging
    // stops.
    AllSendingData->hide();
    AllInLimits->hide();
    TASlbl =
        new QLabel(QStringLiteral("Test_Always_Succeed set - messages will not be sent"), this);
    TASlbl->setStyleSheet(QStringLiteral("color: red;"));

    auto* accounts = new QGroupBox(this);
    UseZLMrb = new QRadioButton(QStringLiteral("Use ZLM BulkSMS account"), accounts);
    UseZLMrb->setToolTip(QStringLiteral(
        "Use this as long as you have ZLM credits remaining.  Thereafter you have to register "
        "and use your own credits (around 0.05 USD per message)"));
    const QString creditsHint = QStringLiteral("When your remaining credits drops to zero you "
                                               "must register and buy credits to continue "
                                               "sending messages");
    Label5 = new QLabel(QStringLiteral("Credits Remaining:"), accounts);
    CreditsRemaining = new QLabel(accounts);
    for (QLabel* l : {Label5, CreditsRemaining})
        l->setToolTip(creditsHint);
    Label14 = new QLabel(QStringLiteral("(Not charged to you)"), accounts);
    Label14->setToolTip(QStringLiteral("The credits provided by Zelmark are free of charge"));
    Label15 = new QLabel(QStringLiteral("Messages remaining this session:"), accounts);
    Label15->setToolTip(QStringLiteral("Prevents runaway usage.  Double-click number to reset."));
    MessagesRemainingZLMlbl = new QLabel(accounts);
    MessagesRemainingZLMlbl->setToolTip(
        QStringLiteral("Prevents runaway usage.  Double-click to reset."));
    UseOwnrb = new QRadioButton(QStringLiteral("Use my BulkSMS account"), accounts);
    UseOwnrb->setToolTip(QStringLiteral("Register at ") + kProvider +
                         QStringLiteral(" (link at the top of this Form)"));
    Label4 = new QLabel(QStringLiteral("BulkSMS credentials:"), accounts);
    Label8 = new QLabel(QStringLiteral("Credits Remaining:"), accounts);
    Label9 = new QLabel(QStringLiteral("(See BulkSMS website)"), accounts);
    for (QLabel* l : {Label8, Label9})
        l->setToolTip(QStringLiteral("Link at the top of this Form"));
    Label16 = new QLabel(QStringLiteral("Messages remaining this session:"), accounts);
    Label16->setToolTip(Label15->toolTip());
    MessagesRemainingUserlbl = new QLabel(accounts);
    MessagesRemainingUserlbl->setToolTip(MessagesRemainingZLMlbl->toolTip());
    Label6 = new QLabel(QStringLiteral("Region"), accounts);
    Regioncb = new QComboBox(accounts);
    Regioncb->setToolTip(QStringLiteral("Choose the Region where you registered with BulkSMS"));
    Label2 = new QLabel(QStringLiteral("UserName"), accounts);
    UserNameEdt = new QLineEdit(accounts);
    Label3 = new QLabel(QStringLiteral("Password"), accounts);
    PasswordEdt = new QLineEdit(accounts);
    PasswordEdt->setEchoMode(QLineEdit::Password);
    Label17 = link(QStringLiteral("Registration help"), accounts);
    Label17->setToolTip(QStringLiteral("Shows annotated screen-shots of the process"));
    // QLabel has no double-click signal, so eventFilter watches these two counters and resets them
    // on a double click.
    for (QLabel* counter : {MessagesRemainingZLMlbl, MessagesRemainingUserlbl})
        counter->installEventFilter(this);

    // Read-only log of sent and unsent messages; appendLine adds to it and keeps the newest line
    // in view.
    Alarms = new QPlainTextEdit(this);
    Alarms->setReadOnly(true);
    Alarms->setStyleSheet(QStringLiteral("font-weight: bold;"));
    Alarms->setToolTip(QStringLiteral("Messages sent to the number to call"));
    Alarms->setPlainText(kNotice);

    // Layout: number and help at the top, the watched changes and near/away on the left,
    // the accounts on the right, the message log below.
    auto* top = new QHBoxLayout;
    top->addWidget(Label11);
    top->addWidget(NumToCall);
    top->addWidget(TestLink);
    top->addStretch();
    top->addWidget(Label18);
    auto* sounds = new QHBoxLayout(soundGroup);
    sounds->setContentsMargins(20, 0, 0, 0);
    sounds->addWidget(Voicerb);
    sounds->addWidget(Tonerb);
    sounds->addStretch();
    auto* left = new QVBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{
             Label7, DoSMSNoData, DoSMSOOL, holdOff, DoSMSStartStop, Label12, Nearrb, Farrb,
             AudioMessages, soundGroup, Label13, TestResult, LastResultDateTime, Label1,
             AllSendingData, AllInLimits, Logging, TASlbl})
        left->addWidget(w);
    left->addStretch();
    // Each account's radio button spans the full width, with its detail rows beneath it; the
    // stretch row pushes all rows to the top.
    auto* acc = new QGridLayout(accounts);
    acc->addWidget(UseZLMrb, 0, 0, 1, 3);
    acc->addWidget(Label5, 1, 0);
    acc->addWidget(CreditsRemaining, 1, 1);
    acc->addWidget(Label14, 1, 2);
    acc->addWidget(Label15, 2, 0);
    acc->addWidget(MessagesRemainingZLMlbl, 2, 1);
    acc->addWidget(UseOwnrb, 3, 0, 1, 3);
    acc->addWidget(Label4, 4, 0);
    acc->addWidget(Label17, 4, 2);
    acc->addWidget(Label8, 5, 0);
    acc->addWidget(Label9, 5, 1, 1, 2);
    acc->addWidget(Label16, 6, 0);
    acc->addWidget(MessagesRemainingUserlbl, 6, 1);
    acc->addWidget(Label6, 7, 0);
    acc->addWidget(Regioncb, 7, 1, 1, 2);
    acc->addWidget(Label2, 8, 0);
    acc->addWidget(UserNameEdt, 8, 1, 1, 2);
    acc->addWidget(Label3, 9, 0);
    acc->addWidget(PasswordEdt, 9, 1, 1, 2);
    acc->setRowStretch(10, 1);
    auto* middle = new QHBoxLayout;
    middle->addLayout(left, 1);
    middle->addWidget(accounts, 1);
    auto* column = new QVBoxLayout(this);
    column->addWidget(Label10);
    column->addLayout(top);
    column->addLayout(middle);
    column->addWidget(Alarms, 1);
    column->addWidget(new QLabel(VersionText(), this));

    // No Exit button: closing keeps the settings.
    onEscape(this, [this] { close(); });
    // The number is checked when editing ends; a bad number is cleared from s_ and focus is sent
    // back.
    connect(NumToCall, &QLineEdit::editingFinished, this, [this] { NumToCallExit(); });
    connect(TestLink, &QPushButton::clicked, this, &TSMSFrm::TestLinkClick);
    connect(Label18, &QLabel::linkActivated, this,
            [this] { THelpForm::ShowHelp(this, m_.MainDirectory, HelpPage::Warnings); });
    connect(Label17, &QLabel::linkActivated, this, [this] {
        THelpForm::ShowHelp(this, m_.MainDirectory,
                            HelpPage::Warnings + QStringLiteral("#registration"));
    });
    // Each box writes "true" or "false" into its own setting in s_ through watchClicked.
    connect(DoSMSNoData, &QCheckBox::clicked, this, [this] { watchClicked(DoSMSNoData, s_.NDFM); });
    connect(DoSMSOOL, &QCheckBox::clicked, this, [this] { watchClicked(DoSMSOOL, s_.MOOL); });
    connect(DoSMSStartStop, &QCheckBox::clicked, this,
            [this] { watchClicked(DoSMSStartStop, s_.CVSS); });
    connect(HoldOffRounds, &QSpinBox::valueChanged, this,
            [this](int rounds) { s_.HoldOffRounds = QString::number(rounds); });
    connect(Nearrb, &QRadioButton::clicked, this, [this] { setNear(true); });
    // Going away runs FarrbClick, which refuses it while no change is being watched.
    connect(Farrb, &QRadioButton::clicked, this, &TSMSFrm::FarrbClick);
    connect(UseZLMrb, &QRadioButton::clicked, this, [this] { useZlm(true); });
    connect(UseOwnrb, &QRadioButton::clicked, this, [this] { useZlm(false); });
    // Voice and tone can be chosen only while audible warnings are on.
    connect(AudioMessages, &QCheckBox::clicked, this, [this](bool on) {
        s_.AudibleOn = on ? QStringLiteral("true") : QStringLiteral("false");
        Voicerb->setEnabled(on);
        Tonerb->setEnabled(on);
    });
    // Both buttons share one handler that stores whether Voice is now checked.
    for (QRadioButton* r : {Voicerb, Tonerb})
        connect(r, &QRadioButton::clicked, this, [this] {
            s_.VoiceOn = Voicerb->isChecked() ? QStringLiteral("true") : QStringLiteral("false");
        });
    // activated fires only on a user's choice, not on FormShow's setCurrentIndex, so showing the
    // window never triggers this lookup; FormShow does its own.
    connect(Regioncb, &QComboBox::activated, this, &TSMSFrm::RegioncbChange);
    // textEdited, unlike textChanged, ignores FormShow's setText, so only what the user types is
    // written into s_.
    connect(UserNameEdt, &QLineEdit::textEdited, this,
            [this](const QString& t) { s_.AUserName = t; });
    connect(PasswordEdt, &QLineEdit::textEdited, this,
            [this](const QString& t) { s_.APassword = t; });
}

QString TSMSFrm::smsFile() const {
    return m_.userFile(QStringLiteral("SMS.txt"));
}

void TSMSFrm::ReadSMSFile() {
    // When there is no file, the defaults are written out at once, so the next start finds a file.
    if (readSmsFile(smsFile(), ctx_.site, s_) == SmsFileState::Missing) {
        s_ = SmsSettings();
        WriteSMSFile();
    }
    // The own account's address, for warnings sent before the window is ever shown.
    if (!SmsSettings::on(s_.UseZLM)) lookUpRegion(s_.Region, false);
    // Any Away value other than "false" reports SMS as on to the callback, if one is set.
    if (showSmsOnOff) showSmsOnOff(s_.Away != QLatin1String("false"));
}

bool TSMSFrm::WriteSMSFile() {
    return writeSmsFile(smsFile(), ctx_.site, s_);
}

void TSMSFrm::ReadBulkSMSRegions() {
    const QString path = m_.MainDirectory + QStringLiteral("SMSRegions.txt");
    // A missing or unreadable regions file only shows a message; Regions and the combo box keep
    // what they held before.
    if (!QFileInfo::exists(path)) {
        ctx_.prompts.showMessage(QStringLiteral("No SMSRegionsFile!"));
        return;
    }
    const std::optional<QList<SmsRegion>> regions = readSmsRegions(path);
    if (!regions) {
        ctx_.prompts.showMessage(QStringLiteral("Error reading SMSRegionsFile!"));
        return;
    }
    Regions = *regions;
    Regioncb->clear();
    for (const SmsRegion& r : std::as_const(Regions))
        Regioncb->addItem(r.name);
}

// TF true shows the own-account controls and hides the shared-account ones; false does the
// opposite.
void TSMSFrm::ShowHideUserAccountStuff(bool TF) {
    for (QWidget* w : std::initializer_list<QWidget*>{Label2, Label3, Label4, Label8, Label9,
                                                      Label16, Label17, UserNameEdt, PasswordEdt,
                                                      MessagesRemainingUserlbl, Regioncb, Label6})
        w->setVisible(TF);
    for (QWidget* w : std::initializer_list<QWidget*>{Label14, Label15, Label5,
                                                      MessagesRemainingZLMlbl, CreditsRemaining})
        w->setVisible(!TF);
    Label10->setEnabled(TF);
}

// ---- showing and closing -----------------------------------------------------------------

void TSMSFrm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Only a show started by the program reloads the controls from s_; a spontaneous show, such as
    // restoring from minimised, leaves them as they are.
    if (!event->spontaneous()) FormShow();
}

void TSMSFrm::FormShow() {
    NumToCall->setText(s_.MyNumber);
    DoSMSNoData->setChecked(SmsSettings::on(s_.NDFM));
    DoSMSOOL->setChecked(SmsSettings::on(s_.MOOL));
    DoSMSStartStop->setChecked(SmsSettings::on(s_.CVSS));
    // setValue clamps to 1..MaxRounds and fires valueChanged, so s_.HoldOffRounds is rewritten
    // with the clamped number.
    HoldOffRounds->setValue(s_.holdOffRounds());
    const bool away = SmsSettings::on(s_.Away);
    (away ? Farrb : Nearrb)->setChecked(true);
    Farrb->setStyleSheet(away ? kBlue : kBlack);
    Nearrb->setStyleSheet(away ? kBlack : kBlue);
    const bool zlm = SmsSettings::on(s_.UseZLM);
    (zlm ? UseZLMrb : UseOwnrb)->setChecked(true);
    ShowHideUserAccountStuff(!zlm);
    // With the shared account the region is set to a fixed name; the own account keeps the region
    // stored in s_.
    if (zlm) s_.Region = QStringLiteral("Intnational");
    CreditsRemaining->setText(s_.ZLMCredits);
    UserNameEdt->setText(s_.AUserName);
    PasswordEdt->setText(s_.APassword);
    UseZLMrb->setEnabled(true);
    // A credit count that is not a number reads as 0 and falls into this case too. setChecked
    // emits no clicked signal, so s_.UseZLM itself is left as it was.
    if (s_.ZLMCredits.toInt() < 1) {
        ShowHideUserAccountStuff(true);
        UseOwnrb->setChecked(true);
        UseZLMrb->setEnabled(false);
    }
    const bool audible = SmsSettings::on(s_.AudibleOn);
    AudioMessages->setChecked(audible);
    Voicerb->setEnabled(audible);
    Tonerb->setEnabled(audible);
    (SmsSettings::on(s_.VoiceOn) ? Voicerb : Tonerb)->setChecked(true);
    // findText gives -1 for a name that is not in the list, which leaves the combo box with
    // nothing selected.
    Regioncb->setCurrentIndex(Regioncb->findText(s_.Region));
    // The "Select" placeholder is not looked up; any other name is, and a name with no address is
    // reported.
    if (s_.Region != QLatin1String("Select")) lookUpRegion(s_.Region, true);
    TestLink->setFocus();
}

void TSMSFrm::closeEvent(QCloseEvent* event) {
    // Checks the number before saving in case editing never finished; an invalid number is cleared
    // from s_.
    if (NumToCall->hasFocus()) NumToCallExit();
    TestLink->setFocus();
    // A failed write only warns: the window still closes, and the settings stay in memory.
    if (!WriteSMSFile())
        ctx_.prompts.showMessage(QStringLiteral("Could not write SMS.txt - these settings hold "
                                                "only until Corvane closes"));
    event->accept();
}

// ---- settings --------------------------------------------------------------------------

bool TSMSFrm::NumToCallExit() {
    const QString n = NumToCall->text().trimmed();
    if (validSmsNumber(n)) {
        s_.MyNumber = n;
        return true;
    }
    ctx_.prompts.showMessage(QStringLiteral("Not a valid number - must be 11 or 12 digits, no "
                                            "spaces") +
                             m_.CRLF + QStringLiteral("Don't forget the country code!"));
    NumToCall->setFocus();
    // Clearing the number makes SendSms and TestLinkClick refuse to send until a valid number is
    // entered.
    s_.MyNumber.clear();
    return false;
}

// setting refers to a field of s_. The warning leaves the box as clicked; it does not tick the box
// again.
void TSMSFrm::watchClicked(QCheckBox* box, QString& setting) {
    setting = box->isChecked() ? QStringLiteral("true") : QStringLiteral("false");
    if (!AnyMessagesSelected())
        ctx_.prompts.showMessage(QStringLiteral("Select at least one change to be monitored"));
}

// Keeps s_.Away, the checked button, both colours and the on/off callback in step with each other.
void TSMSFrm::setNear(bool near) {
    s_.Away = near ? QStringLiteral("false") : QStringLiteral("true");
    (near ? Nearrb : Farrb)->setChecked(true);
    Nearrb->setStyleSheet(near ? kBlue : kBlack);
    Farrb->setStyleSheet(near ? kBlack : kBlue);
    if (showSmsOnOff) showSmsOnOff(!near);
}

void TSMSFrm::FarrbClick() {
    // With nothing being watched, going away is refused and the window is put back to near.
    if (!AnyMessagesSelected()) {
        ctx_.prompts.showMessage(QStringLiteral("Select some changes to monitor"));
        setNear(true);
        return;
    }
    setNear(false);
}

void TSMSFrm::useZlm(bool zlm) {
    ShowHideUserAccountStuff(!zlm);
    s_.UseZLM = zlm ? QStringLiteral("true") : QStringLiteral("false");
}

void TSMSFrm::RegioncbChange() {
    lookUpRegion(Regioncb->currentText(), true);
}

// RegionURL is cleared first, so a name that is not in the list leaves no address. The first match
// wins, and s_.Region changes only on a match.
void TSMSFrm::lookUpRegion(const QString& name, bool tell) {
    RegionURL.clear();
    for (const SmsRegion& r : std::as_const(Regions)) {
        if (r.name != name) continue;
        RegionURL = r.url;
        s_.Region = r.name;
        return;
    }
    if (tell) ctx_.prompts.showMessage(QStringLiteral("Could not find URL for Region: ") + name);
}

void TSMSFrm::resetZlmCounter() {
    // MessagesSent serves both accounts, so either reset zeroes the count for both, though only
    // this label is rewritten.
    MessagesSent = 0;
    MaxMessagesZLM = 10;
    MessagesRemainingZLMlbl->setText(QStringLiteral("10"));
    LastMessageSent = false;
}

void TSMSFrm::resetUserCounter() {
    MessagesSent = 0;
    MaxMessagesUser = 20;
    MessagesRemainingUserlbl->setText(QStringLiteral("20"));
    LastMessageSent = false;
}

bool TSMSFrm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (watched == MessagesRemainingZLMlbl) resetZlmCounter();
        if (watched == MessagesRemainingUserlbl) resetUserCounter();
    }
    // The event is passed on, so the labels still get their double clicks.
    return QWidget::eventFilter(watched, event);
}

// ---- sending ---------------------------------------------------------------------------

void TSMSFrm::appendLine(const QString& text) {
    Alarms->appendPlainText(ctx_.timestamp() + text);
    // The newest line in view, also when it came while the window was hidden or the user
    // had scrolled back.
    Alarms->moveCursor(QTextCursor::End);
    Alarms->ensureCursorVisible();
}

// done receives nothing on every refusal before posting and on every transport failure. Otherwise
// it receives the parsed reply's afterCode, later on the event loop.
void TSMSFrm::SendSms(const QString& AMessage, SmsDone done) {
    // Only called before done is copied into the post's callback, so capturing it by reference is
    // enough.
    const auto notSent = [&done] {
        if (done) done(std::nullopt);
    };
    if (s_.MyNumber.isEmpty()) {
        ctx_.prompts.showMessage(QStringLiteral("Number to call not set"));
        return notSent();
    }
    // The settings, not the window's controls: an unattended run never shows the window.
    const bool zlm = SmsSettings::on(s_.UseZLM);
    if (zlm && s_.ZLMCredits.toInt() <= 0) {
        ctx_.prompts.showMessage(
            QStringLiteral("No remaining Zelmark credits - please purchase your own at ") +
            kProvider);
        return notSent();
    }
    // Counts each attempt before any answer comes, including the ones past the limit.
    ++MessagesSent;
    const int max = zlm ? MaxMessagesZLM : MaxMessagesUser;
    QString text;
    bool final = false;
    // With max 10, calls 1 to 10 go out as "Message k of 10" and the label shows 10 − k. The 11th
    // call sends the limit notice instead.
    if (MessagesSent <= max) {
        text = QStringLiteral("  Message %1 of %2:  ").arg(MessagesSent).arg(max) + AMessage;
        (zlm ? MessagesRemainingZLMlbl : MessagesRemainingUserlbl)
            ->setText(QString::number(max - MessagesSent));
    } else {
        text = QStringLiteral("Max messages exceeded - No more messages will be sent until the "
                              "count in the UIF is refreshed");
        // Once the limit notice has gone, further calls fail here without posting anything.
        if (LastMessageSent) return notSent();
        final = true;
        // The limit message goes out once: later warnings are only logged, whether or not
        // the gateway ever answers it. Only a refusal lets it go again.
        LastMessageSent = true;
    }
    // Captured into the reply's callback as sentAt, so a later send can't change the time shown
    // for this one.
    MessageTime = ctx_.now();
    MessagesRemainingUserlbl->setText(QString::number(MaxMessagesUser - MessagesSent));
    appendLine(QChar(' ') + text);

    // The shared account uses the site's credentials and smsUrl; the own account uses the user's
    // credentials and RegionURL.
    const QByteArray body = gatewayBody(zlm ? ctx_.site.smsUserName : s_.AUserName,
                                        zlm ? ctx_.site.smsPassword : s_.APassword, s_.MyNumber,
                                        QStringLiteral("Zelmark Meters Corvane: ") + text, TAS);
    // Returns at once; the callback runs when the queue reports this request finished, failed or
    // dropped.
    gateway_.post(zlm ? ctx_.site.smsUrl : RegionURL, body, gatewayTimeoutMs,
                  [this, zlm, final, done,
                   sentAt = MessageTime](const std::optional<QByteArray>& answer, const QString&) {
                      // On a transport failure neither result label changes, and LastMessageSent
                      // stays set.
                      if (!answer) {
                          if (done) done(std::nullopt);
                          return;
                      }
                      const GatewayReply reply = parseGatewayReply(QString::fromUtf8(*answer));
                      takeReply(reply, zlm, final);
                      LastResultDateTime->setText(m_.FS.timestamp(sentAt));
                      if (done) done(reply.afterCode);
                  });
}

void TSMSFrm::takeReply(const GatewayReply& reply, bool zlm, bool final) {
    // The result turns red whenever the gateway did not accept the message.
    colour(TestResult,
           QStringLiteral("Return Code ") + reply.code + QStringLiteral(": Description - ") +
               reply.description,
           !reply.accepted());
    if (!reply.accepted()) {
        // A refused limit notice clears the flag, so the next warning over the limit tries to send
        // it again.
        if (final) LastMessageSent = false;
        return;
    }
    if (!zlm) return;
    // Each accepted message on the shared account uses one credit: "3" becomes "2".
    s_.ZLMCredits = QString::number(s_.ZLMCredits.toInt() - 1);
    CreditsRemaining->setText(s_.ZLMCredits);
    if (s_.ZLMCredits.toInt() > 0) return;
    // If the window was hidden, show() runs FormShow, which with no credits already checks the own
    // account and disables the shared one; useZlm then also records the switch in s_.
    show();
    ctx_.prompts.showMessage(
        QStringLiteral("Your message was sent, but you have no Zelmark credits left.") + m_.CRLF +
        QStringLiteral("To send further messages you must register At ") + kProvider + m_.CRLF +
        QStringLiteral("and enter your username and password in the SMS Messaging form."));
    UseOwnrb->setChecked(true);
    useZlm(false);
    UseZLMrb->setEnabled(false);
}

void TSMSFrm::deliver(const QString& message) {
    // When the user is near, or the limit notice has gone, the warning is only logged.
    if (!SmsSettings::on(s_.Away) || LastMessageSent) {
        appendLine(QChar(' ') + message);
        return;
    }
    SendSms(message, failureLine(message));
}

TSMSFrm::SmsDone TSMSFrm::failureLine(const QString& message) {
    // Adds the failure line whenever the result is empty, which covers every refusal before
    // posting and every transport failure.
    return [this, message](const std::optional<QString>& reply) {
        if (!reply)
            appendLine(QStringLiteral(" Unable to send: ") + message +
                       QStringLiteral(" Internet connected?"));
    };
}

// MOOL and MND are the current counts of meters out of limits and not sending data; the Old values
// are the previous counts, which alarmWarning compares.
void TSMSFrm::SendAlarm(int MOOL, int MOOLOld, int MND, int MNDOld) {
    if (!AnyMessagesSelected()) {
        appendLine(QStringLiteral(" No change to be monitored has been selected - no message "
                                  "sent"));
        return;
    }
    // The status labels are updated on every call, even when the watched changes produce no
    // message.
    AllInLimits->show();
    AllSendingData->show();
    colour(AllInLimits,
           MOOL != 0 ? QString::number(MOOL) + QStringLiteral(" NOT In Limits")
                     : QStringLiteral("All In Limits"),
           MOOL != 0);
    colour(AllSendingData,
           MND != 0 ? QString::number(MND) + QStringLiteral(" NOT Sending Data")
                    : QStringLiteral("All Sending Data"),
           MND != 0);
    const Warning w = alarmWarning(s_, MOOL, MOOLOld, MND, MNDOld);
    // Mymessage keeps the latest warning text, which is empty when nothing is warned of.
    Mymessage = w.text;
    if (w.text.isEmpty()) return; // only the starts and stops are watched
    playSounds(w.sounds);
    deliver(w.text);
}

void TSMSFrm::LoggingStartStop(bool Started) {
    // Cleared first, so Mymessage is empty when this start or stop is not watched.
    Mymessage.clear();
    Logging->setText(Started ? QStringLiteral("Logging") : QStringLiteral("NOT Logging"));
    if (!Started) {
        AllSendingData->hide();
        AllInLimits->hide();
    }
    const Warning w = startStopWarning(s_, Started);
    if (w.text.isEmpty()) return;
    Mymessage = w.text;
    playSounds(w.sounds);
    deliver(w.text);
}

void TSMSFrm::TestLinkClick() {
    // Checks the number first; a bad one is cleared, so the test below stops here.
    NumToCallExit();
    if (s_.MyNumber.isEmpty()) {
        ctx_.prompts.showMessage(QStringLiteral("Enter a number to call"));
        return;
    }
    Mymessage = QStringLiteral("** TEST ** Message");
    SendSms(Mymessage, failureLine(Mymessage));
}

bool TSMSFrm::finishSending(int ms) {
    // Plain event processing, not an event loop of its own: the application has usually
    // been told to quit already, which ends every event loop at once.
    const QDeadlineTimer deadline(ms);
    QTimer wake; // each wait ends at the deadline even if nothing else happens
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    while (busy() && !deadline.hasExpired()) {
        // The timer is restarted for the time left, at least 1 ms, so a WaitForMoreEvents wait
        // can't sleep past the deadline: with 10 ms left it wakes after 10 ms.
        wake.start(int(std::max<qint64>(1, deadline.remainingTime())));
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents |
                                        QEventLoop::ExcludeUserInputEvents);
    }
    // Measured before drop, because drop tells each queued caller it failed, which adds their
    // failure lines to the log.
    const bool allDone = !busy();
    gateway_.drop();
    return allDone;
}

void TSMSFrm::playSounds(const QStringList& names) {
    if (!SmsSettings::on(s_.AudibleOn)) return;
    QStringList files;
    // Each name becomes a file named after it with ".wav" in the Sounds folder of MainDirectory;
    // nothing plays while audible warnings are off.
    for (const QString& name : names)
        files << m_.MainDirectory + QStringLiteral("Sounds/") + name + QStringLiteral(".wav");
    sounds_.play(files);
}
