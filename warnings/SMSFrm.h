#pragma once
// "SMS Messaging and Audible Warnings": what the logging run warns about, whether the user
// is near (warnings on screen) or away (also sent as SMS through the gateway), which gateway
// account pays, and whether warnings are played as sounds. It keeps the message log, the
// message counters and the result of the last sending.

#include "base/AppContext.h"
#include "warnings/GatewayQueue.h"
#include "warnings/SmsSettings.h"
#include "warnings/WarningHoldOff.h"
#include "warnings/WarningSounds.h"
#include "warnings/WarningText.h"

#include <QDateTime>
#include <QWidget>

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

class TSMSFrm : public QWidget {
    Q_OBJECT
public:
    explicit TSMSFrm(AppContext& ctx);

    // The main window's "SMS messaging is ON/OFF" label.
    std::function<void(bool on)> showSmsOnOff;

    // Loads SMS.txt (the defaults, written at once, when it is missing).
    void ReadSMSFile();
    bool WriteSMSFile();
    void ReadBulkSMSRegions();
    bool AnyMessagesSelected() const { return s_.anyWatched(); }
    void ShowHideUserAccountStuff(bool TF);

    // Sends one message through the chosen account. The caller goes on at once; done gets
    // the reply after its first "|" once the gateway answers, or nothing when nothing was
    // sent or the request failed (at once when the message cannot be sent at all).
    using SmsDone = std::function<void(const std::optional<QString>& reply)>;
    void SendSms(const QString& AMessage, SmsDone done = {});
    // The counts of meters out of limits and without data changed, and logging started or
    // stopped: the warning is logged, queued for the gateway and its sounds for playing.
    void SendAlarm(int MOOL, int MOOLOld, int MND, int MNDOld);
    void LoggingStartStop(bool Started);
    void TestLinkClick();
    // A message or sound still waiting or under way.
    bool busy() const { return !gateway_.idle() || !sounds_.idle(); }
    // At the program's end: lets the messages and sounds under way and waiting go out for
    // up to ms, then gives up the rest. True when nothing was left.
    bool finishSending(int ms);

    // Leaving the number field: a valid number is kept, an invalid one cleared.
    bool NumToCallExit();
    void RegioncbChange();
    void resetZlmCounter();
    void resetUserCounter();

    const SmsSettings& settings() const { return s_; }
    SmsSettings& settings() { return s_; }

    QLabel* Label10;
    QLineEdit* NumToCall;
    QPushButton* TestLink;
    QLabel* Label18;
    QCheckBox* DoSMSNoData;
    QCheckBox* DoSMSOOL;
    QCheckBox* DoSMSStartStop;
    QSpinBox* HoldOffRounds; // rounds a changed count must last before it is warned of
    QRadioButton* Nearrb;
    QRadioButton* Farrb;
    QCheckBox* AudioMessages;
    QRadioButton* Voicerb;
    QRadioButton* Tonerb;
    QLabel* TestResult;
    QLabel* LastResultDateTime;
    QLabel* AllSendingData;
    QLabel* AllInLimits;
    QLabel* Logging;
    QRadioButton* UseZLMrb;
    QLabel *Label5, *CreditsRemaining, *Label14, *Label15, *MessagesRemainingZLMlbl;
    QRadioButton* UseOwnrb;
    QLabel *Label4, *Label8, *Label9, *Label16, *MessagesRemainingUserlbl;
    QLabel *Label6, *Label2, *Label3, *Label17;
    QComboBox* Regioncb;
    QLineEdit* UserNameEdt;
    QLineEdit* PasswordEdt;
    QPlainTextEdit* Alarms;
    QLabel* TASlbl;

    // Run-time state: not stored, afresh at every start.
    QString TAS = QStringLiteral("0");
    int MessagesSent = 0;
    int MaxMessagesZLM = 10;
    int MaxMessagesUser = 20;
    bool LastMessageSent = false;
    QDateTime MessageTime;
    QString Mymessage;
    QList<SmsRegion> Regions;
    QString RegionURL;
    int gatewayTimeoutMs; // how long a gateway may take to answer

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void FormShow();
    void setNear(bool near);
    void FarrbClick();
    void watchClicked(QCheckBox* box, QString& setting);
    void useZlm(bool zlm);
    // The gateway address of the region with this name; tell: say when there is none.
    void lookUpRegion(const QString& name, bool tell);
    // A new line in the message log: the date and time, then text.
    void appendLine(const QString& text);
    // A warning sent when the user is away (and the limit allows), else only logged.
    void deliver(const QString& message);
    // What a send that got no reply leaves in the message log.
    SmsDone failureLine(const QString& message);
    // The gateway's answer: the result labels, credits and the limit message.
    void takeReply(const GatewayReply& reply, bool zlm, bool final);
    void playSounds(const QStringList& names);
    QString smsFile() const;

    AppContext& ctx_;
    Model& m_;
    SmsSettings s_;
    GatewayQueue gateway_;
    WarningSounds sounds_;
};
