// The warnings window against a real HTTP gateway on loopback (meter-sim's stand-in): what
// is sent and when, the replies, credits and limits, and the settings as a user changes them.
#include "warnings/SMSFrm.h"

#include "sim/support/MeterSimProcess.h"
#include "support/FileSizeLimit.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"
#include "support/TestPlatform.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTcpServer>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QUrl>

#include <gtest/gtest.h>

namespace {
// The number every test dials: twelve digits with no spaces, which the number check accepts, and
// the value expected in the msisdn field of the gateway body.
const QString kNumber = "441234123434";
// Gateway path appended to every loopback address below: the simulator's, its port after
// termination, and the silent server's.
const QString kPath = "/eapi/submission/send_sms/2/2.0";

// Each test gets a fresh temporary user folder, a simulator process acting as the HTTP gateway,
// and a warnings window aimed at it, built in that order in SetUp.
class SMSFrmTest : public ::testing::Test {
protected:
    // The simulator must be ready before the URL is built, because its SMS port is only known
    // then. The URL goes into the context before the form is constructed. MyNumber and Away are
    // set after ReadSMSFile so that the test's values replace whatever the file holds.
    void SetUp() override {
        // The SMS port actually used is read back with smsPort(); every body the gateway receives
        // is written to gateway.txt in the user folder, which received() parses.
        sim = std::make_unique<MeterSimProcess>(QStringList{
            "--library", sourceFile("data/CVML.txt"), "--meter", "127.0.0.95:1:1", "--tcp-port",
            "0", "--telnet-port", "-1", "--sms-port", "0", "--sms-log", user.file("gateway.txt")});
        // A fatal failure here stops the test before any form exists, printing what the simulator
        // reported.
        ASSERT_TRUE(sim->ready()) << sim->diagnostics().toStdString();
        // Set with a trailing slash; later tests repoint it at folders without a Sounds folder or
        // with a different SMSRegions.txt.
        app.m.MainDirectory = sourceFile("data") + '/';
        app.ctx.site.smsUrl = QString("http://127.0.0.1:%1%2").arg(sim->smsPort()).arg(kPath);
        form = std::make_unique<TSMSFrm>(app.ctx);
        // Records the last on/off state the form reports, so tests can check whether choosing near
        // or away turned sending on.
        form->showSmsOnOff = [this](bool on) { smsOn = on; };
        form->ReadSMSFile();
        form->settings().MyNumber = kNumber;
        // Away is what makes changes go to the gateway; with the near button chosen, later tests
        // show changes only logged.
        form->settings().Away = "true";
        // Shown because isVisible() is only true for widgets of a shown window, and several checks
        // depend on it.
        form->show();
    }
    // The messages the gateway received, in order.
    QStringList received() const {
        // Each gateway.txt line is a request body; the message field runs from "&message=" to the
        // next '&' and is percent-decoded, e.g. "...&message=a%20b&test_always_succeed=0" gives "a
        // b". A literal '&' in a message arrives as %26, so cutting at the next '&' does not split
        // a message.
        QStringList messages;
        for (const QString& body : user.lines("gateway.txt"))
            messages << QUrl::fromPercentEncoding(
                body.section("&message=", 1).section('&', 0, 0).toLatin1());
        return messages;
    }
    // section with -1 takes the text after the last newline; a log of one line gives that whole
    // line.
    QString lastLogLine() const { return form->Alarms->toPlainText().section('\n', -1); }
    // Lets the queued messages reach the gateway and their answers come back.
    void settle(int ms = 10000) {
        // Polls in 10 ms slices of event processing until the form is no longer busy or ms has
        // passed, then fails if it is still busy; replies only arrive while events are processed,
        // so tests call this rather than sleep.
        QElapsedTimer waited;
        waited.start();
        while (form->busy() && waited.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        ASSERT_FALSE(form->busy()) << "still sending after " << ms << " ms";
    }

    // Declared before app because members are built in declaration order and app needs the
    // folder's path; they are destroyed in reverse, so the form goes first, then the simulator,
    // then the app and the folder.
    TempDir user;
    TestApp app{user.path()};
    // Held by pointer so SetUp can build them after the folder and app exist, and the simulator
    // before the form.
    std::unique_ptr<MeterSimProcess> sim;
    std::unique_ptr<TSMSFrm> form;
    bool smsOn = false;
};

// SendAlarm(2, 0, 1, 1) reads as out of limits up from 0 to 2, with 1 meter without data both
// before and after, matching the text below.
TEST_F(SMSFrmTest, AChangedCountIsSentAsTheGatewayExpectsAndCostsACredit) {
    form->SendAlarm(2, 0, 1, 1);
    settle();
    // Two leading spaces come before the counter. The gateway gets this text prefixed with the
    // sender line, and the log gets it after a timestamp.
    const QString text = "  Message 1 of 10:  Meters out of limits  UP  to 2   Meters not "
                         "returning data same at 1";
    // sms-last returns the body of the most recent request after "ok ": the fields in fixed order,
    // with only the message needing percent-encoding here.
    EXPECT_EQ(sim->command("sms-last"),
              "ok username=PlantOpsAcc&password=Vrandolk37&msisdn=441234123434&message=" +
                  QString::fromLatin1(QUrl::toPercentEncoding("Zelmark Meters Corvane: " + text)) +
                  "&test_always_succeed=0");
    // Code 0 is an acceptance, shown in green; the credits fall from 25 to 24 and the messages
    // left from 10 to 9.
    EXPECT_EQ(form->TestResult->text(), "Return Code 0: Description - IN_PROGRESS");
    EXPECT_TRUE(form->TestResult->styleSheet().contains("green"));
    EXPECT_EQ(form->settings().ZLMCredits, "24");
    EXPECT_EQ(form->CreditsRemaining->text(), "24");
    EXPECT_EQ(form->MessagesRemainingZLMlbl->text(), "9");
    EXPECT_EQ(lastLogLine(), app.ctx.timestamp() + " " + text);
    EXPECT_EQ(form->AllInLimits->text(), "2 NOT In Limits");
    EXPECT_EQ(form->AllSendingData->text(), "1 NOT Sending Data");
    // The gateway's own log never holds the password.
    EXPECT_FALSE(user.readRaw("gateway.txt").contains("Vrandolk37"));
}

// Ten numbered messages are allowed. The eleventh slot carries the limit message instead of the
// warning, and from then on warnings are only logged until the counter is reset.
TEST_F(SMSFrmTest, TheEleventhMessageIsTheLimitAndTheTwelfthIsOnlyLogged) {
    // Handed over back to back: the gateway still gets them one by one, in order.
    for (int i = 1; i <= 11; ++i)
        form->SendAlarm(i, i - 1, 0, 0);
    settle();
    // received() reparses the gateway log on each call, so these checks read the file as it stands
    // after settle.
    ASSERT_EQ(received().size(), 11);
    for (int i = 1; i <= 10; ++i)
        EXPECT_TRUE(received()[i - 1].startsWith(
            QString("Zelmark Meters Corvane:   Message %1 of 10:  Meters out of limits  UP  to %1")
                .arg(i)))
            << i;
    EXPECT_EQ(received().last(), "Zelmark Meters Corvane: Max messages exceeded - No more "
                                 "messages will be sent until the count in the UIF is refreshed");
    // LastMessageSent marks that the limit message has gone; the twelfth warning below is logged
    // without a request.
    EXPECT_TRUE(form->LastMessageSent);
    form->SendAlarm(12, 11, 0, 0);
    settle();
    EXPECT_EQ(received().size(), 11);
    EXPECT_TRUE(lastLogLine().endsWith(" Meters out of limits  UP  to 12   Meters not returning "
                                       "data same at 0"));
    // A double-click on the counter starts the count again.
    form->resetZlmCounter();
    // After resetZlmCounter the numbering restarts at 1 of 10.
    form->SendAlarm(13, 12, 0, 0);
    settle();
    EXPECT_TRUE(received().last().startsWith("Zelmark Meters Corvane:   Message 1 of 10:  "));
}

TEST_F(SMSFrmTest, ARefusalUsesNoCreditAndTheLastFreeCreditSwitchesAccounts) {
    // The simulator gives this fixed reply to the requests that follow.
    sim->command("sms-reply 23|invalid credentials|");
    form->SendAlarm(1, 0, 0, 0);
    settle(); // a reply came: no failure line
    EXPECT_EQ(form->TestResult->text(), "Return Code 23: Description - invalid credentials");
    EXPECT_TRUE(form->TestResult->styleSheet().contains("red"));
    // A refusal leaves the credits at their starting 25.
    EXPECT_EQ(form->settings().ZLMCredits, "25");
    EXPECT_FALSE(form->Alarms->toPlainText().contains("Unable to send"));

    // With no reply text, requests are accepted again, as the drop from 1 to 0 credits below
    // shows.
    sim->command("sms-reply");
    form->settings().ZLMCredits = "1";
    // Cleared so that only prompts from this send are compared.
    app.prompts.messages.clear();
    form->SendAlarm(2, 1, 0, 0);
    settle();
    // Spending the last credit gives the prompt, selects the own-account button, disables the
    // program's account and shows the user name field.
    EXPECT_EQ(form->settings().ZLMCredits, "0");
    EXPECT_EQ(app.prompts.messages,
              QStringList{"Your message was sent, but you have no Zelmark credits left.\n\rTo "
                          "send further messages you must register At www.bulksms.com\n\rand "
                          "enter your username and password in the SMS Messaging form."});
    EXPECT_TRUE(form->UseOwnrb->isChecked());
    EXPECT_FALSE(form->UseZLMrb->isEnabled());
    EXPECT_TRUE(form->UserNameEdt->isVisible());
}

// Two failures are tried in turn, each bounded by a 500 ms gateway timeout: a port with nothing
// listening after the simulator is terminated, and a server that accepts the connection but never
// replies.
TEST_F(SMSFrmTest, ADeadOrSilentGatewayGivesTheFailureLineWithinTheTimeOut) {
    QTcpServer silent; // accepts, never answers
    ASSERT_TRUE(silent.listen(QHostAddress("127.0.0.1"), 0));
    // Built from the simulator's port while it still runs; after terminate() nothing listens
    // there.
    const QString dead = QString("http://127.0.0.1:%1%2").arg(sim->smsPort()).arg(kPath);
    sim->terminate();
    for (const QString& url :
         {dead, QString("http://127.0.0.1:%1%2").arg(silent.serverPort()).arg(kPath)}) {
        app.ctx.site.smsUrl = url;
        form->gatewayTimeoutMs = 500;
        // SendAlarm returns at once with the request in flight, hence busy() straight after;
        // settle allows ten times the timeout.
        form->SendAlarm(3, 1, 0, 0);
        EXPECT_TRUE(form->busy()) << "handed over, not waited for";
        settle(5000);
        EXPECT_EQ(lastLogLine(), app.ctx.timestamp() +
                                     " Unable to send: Meters out of limits  UP  to 3   Meters "
                                     "not returning data same at 0 Internet connected?");
    }
    // Neither failure raises a prompt; each shows only as a log line ending "Internet connected?".
    EXPECT_EQ(app.prompts.messages, QStringList()) << "never a dialog";
}

TEST_F(SMSFrmTest, AnUnansweredMessageCountsAgainstTheLimit) {
    // The gateway takes every message and answers none: the eleventh goes out as the limit
    // message once, and every later warning is only logged, not posted again and again.
    sim->command("sms-silent on");
    form->gatewayTimeoutMs = 300;
    for (int i = 1; i <= 14; ++i)
        form->SendAlarm(i, i - 1, 0, 0);
    // Checked before settle: the limit is reached when the eleventh is handed over, not when a
    // reply arrives.
    EXPECT_TRUE(form->LastMessageSent);
    settle();
    const QStringList got = received();
    ASSERT_EQ(got.size(), 11);
    EXPECT_EQ(got.last(), "Zelmark Meters Corvane: Max messages exceeded - No more messages will "
                          "be sent until the count in the UIF is refreshed");
    const QStringList log = form->Alarms->toPlainText().split('\n');
    // One failure line per posted request: ten warnings and the limit message.
    EXPECT_EQ(log.filter(" Unable to send: ").size(), 11);
    // Each of 12 to 14 appears once in the log, with no failure line and no second post.
    for (int i = 12; i <= 14; ++i) // only logged
        EXPECT_EQ(log.filter(QString(" Meters out of limits  UP  to %1   Meters not returning "
                                     "data same at 0")
                                 .arg(i))
                      .size(),
                  1)
            << i;
    // A refusal of the limit message is an answer, not a silence: it may go again.
    sim->command("sms-silent off");
    sim->command("sms-reply 23|invalid credentials|");
    form->resetZlmCounter();
    // Set to 10 so that the next send is the limit message itself.
    form->MessagesSent = 10;
    form->SendAlarm(15, 14, 0, 0);
    settle();
    // Refused with code 23, the limit message does not count as sent, so it can be tried again.
    EXPECT_FALSE(form->LastMessageSent);
}

// finishSending(ms) waits up to ms for queued messages and returns whether all went; with CVSS on,
// start and stop are warned of.
TEST_F(SMSFrmTest, TheProgramsEndWaitsForTheLastMessageBoundedly) {
    form->settings().CVSS = "true";
    form->LoggingStartStop(false);
    EXPECT_TRUE(form->finishSending(10000));
    EXPECT_EQ(received(),
              QStringList{"Zelmark Meters Corvane:   Message 1 of 10:  logging stopped"});

    sim->command("sms-silent on");
    // With the gateway silent, a stop and a start are queued: the first goes out and waits, and
    // the second waits behind it.
    form->LoggingStartStop(false);
    form->LoggingStartStop(true);
    QElapsedTimer took;
    took.start();
    // Returns false at the 300 ms bound, well inside the 3000 ms checked next, and leaves nothing
    // in flight.
    EXPECT_FALSE(form->finishSending(300));
    EXPECT_LT(took.elapsed(), 3000);
    EXPECT_FALSE(form->busy());
    // The one under way reached the gateway; the one behind it never left.
    EXPECT_EQ(received().size(), 2);
    const QStringList log = form->Alarms->toPlainText().split('\n');
    // Both queued messages get a failure line, including the one that never left.
    EXPECT_EQ(log.filter(" Unable to send: logging").size(), 2);
}

// With CVSS off, logging start and stop only change the Logging label; with the near button
// chosen, changes are logged and not sent.
TEST_F(SMSFrmTest, NearTheComputerOrUnwatchedChangesAreOnlyLogged) {
    form->settings().CVSS = "false";
    form->LoggingStartStop(true);
    // Nothing is queued when start and stop are not watched.
    EXPECT_FALSE(form->busy());
    EXPECT_EQ(form->Logging->text(), "Logging");
    EXPECT_FALSE(form->Alarms->toPlainText().contains("logging started"));

    form->settings().CVSS = "true";
    form->LoggingStartStop(true);
    settle();
    // Choosing near turns sending off through showSmsOnOff.
    form->Nearrb->click();
    EXPECT_FALSE(smsOn);
    form->SendAlarm(0, 1, 0, 0);
    form->LoggingStartStop(false);
    // Not busy right after two changes: with near chosen, no request is queued.
    EXPECT_FALSE(form->busy());
    EXPECT_EQ(received(),
              QStringList{"Zelmark Meters Corvane:   Message 1 of 10:  logging started"});
    // The stop is logged though not sent.
    EXPECT_EQ(lastLogLine(), app.ctx.timestamp() + " logging stopped");
    EXPECT_EQ(form->Logging->text(), "NOT Logging");
    EXPECT_FALSE(form->AllInLimits->isVisible());
}

TEST_F(SMSFrmTest, TheLogShowsItsNewestLineAfterEachAdditionHiddenOrScrolledBack) {
    // With near chosen, nothing is sent and each LoggingStartStop call only adds a log line. The
    // resize gives the log a viewport that forty lines overflow.
    form->Nearrb->click(); // logged only
    form->settings().CVSS = "true";
    form->resize(760, 520);
    // Processes pending events so layout is current, then tests whether a cursor at the last block
    // lies inside the log's viewport; true means the newest line can be seen.
    const auto newestInView = [&] {
        QCoreApplication::processEvents();
        const QPlainTextEdit& log = *form->Alarms;
        const QRect newest = log.cursorRect(QTextCursor(log.document()->lastBlock()));
        return log.viewport()->rect().contains(newest);
    };
    // A day's lines while the window is hidden, as it is through most of a logging run.
    form->hide();
    // Even i starts logging and odd i stops it, so twenty pairs end at i = 39 with a stop.
    for (int i = 0; i < 40; ++i)
        form->LoggingStartStop(i % 2 == 0);
    form->show();
    EXPECT_TRUE(newestInView());
    EXPECT_EQ(lastLogLine(), app.ctx.timestamp() + " logging stopped");
    // With CORVANE_WARNINGS_SHOTS set to a folder, a picture of the window as it opens.
    if (const QString dir = qEnvironmentVariable("CORVANE_WARNINGS_SHOTS"); !dir.isEmpty())
        form->grab().save(dir + "/warnings-log-newest.png");

    // Scrolled back by the user: the next line brings it into view.
    form->Alarms->verticalScrollBar()->setValue(0);
    // A precondition: scrolled to the top, the newest line must be out of view, or the check after
    // the next line would prove nothing.
    ASSERT_FALSE(newestInView());
    form->LoggingStartStop(true);
    EXPECT_TRUE(newestInView());
    EXPECT_EQ(lastLogLine(), app.ctx.timestamp() + " logging started");
}

// Runs with AudibleOn and voice on, then voice off, then a main directory without sounds. Each
// send must still reach the gateway, and no prompt may appear.
TEST_F(SMSFrmTest, SoundsNeverStopAWarningWithOrWithoutASoundDevice) {
    form->settings().AudibleOn = "true";
    for (const char* voice : {"true", "false"}) {
        form->settings().VoiceOn = voice;
        form->SendAlarm(4, 1, 2, 3);
        // Twenty seconds here against settle's default of ten.
        settle(20000);
    }
    app.m.MainDirectory = user.path() + '/'; // no Sounds folder here
    form->SendAlarm(1, 4, 2, 2);
    settle();
    // Two sends from the loop and one without sounds.
    EXPECT_EQ(received().size(), 3);
    EXPECT_EQ(app.prompts.messages, QStringList());
}

TEST_F(SMSFrmTest, TestLinkSendsATestMessageToAValidNumberOnly) {
    // Five digits fail the number check, so the test link prompts and posts nothing.
    form->NumToCall->setText("12345");
    form->TestLink->click();
    EXPECT_EQ(app.prompts.messages.last(), "Enter a number to call");
    EXPECT_TRUE(received().isEmpty());
    form->NumToCall->setText(kNumber);
    form->TestLink->click();
    settle();
    EXPECT_EQ(received(),
              QStringList{"Zelmark Meters Corvane:   Message 1 of 10:  ** TEST ** Message"});
    // The test message is numbered like a warning and spends a credit, 25 to 24.
    EXPECT_EQ(form->settings().ZLMCredits, "24") << "a test costs a credit";
}

// The number field, the monitoring choices and the account choice each update the settings, and
// closing writes them to SMS.txt for a new form to read.
TEST_F(SMSFrmTest, TheSettingsFollowWhatTheUserDoes) {
    // Numbers.
    form->NumToCall->setText("44123 4123434");
    // A space inside fails the check: the field's exit returns false, prompts and leaves MyNumber
    // empty, though SetUp had set it.
    EXPECT_FALSE(form->NumToCallExit());
    EXPECT_EQ(app.prompts.messages.last(),
              "Not a valid number - must be 11 or 12 digits, no spaces\n\rDon't forget the "
              "country code!");
    EXPECT_EQ(form->settings().MyNumber, "");
    // A leading space is accepted and not stored.
    form->NumToCall->setText(" " + kNumber);
    EXPECT_TRUE(form->NumToCallExit());
    EXPECT_EQ(form->settings().MyNumber, kNumber);

    // Away needs something to watch.
    for (QCheckBox* box : {form->DoSMSNoData, form->DoSMSOOL, form->DoSMSStartStop})
        if (box->isChecked()) box->click();
    // Unchecking all three boxes gives this prompt.
    EXPECT_EQ(app.prompts.messages.last(), "Select at least one change to be monitored");
    // With nothing watched, away is refused: near stays chosen and Away becomes "false".
    form->Farrb->click();
    EXPECT_EQ(app.prompts.messages.last(), "Select some changes to monitor");
    EXPECT_TRUE(form->Nearrb->isChecked());
    EXPECT_EQ(form->settings().Away, "false");
    form->DoSMSOOL->click();
    // With out-of-limits watched, away is accepted: sending goes on and the button is styled blue.
    form->Farrb->click();
    EXPECT_TRUE(smsOn);
    EXPECT_TRUE(form->Farrb->styleSheet().contains("blue"));

    // Closing writes SMS.txt; the next start reads it back.
    form->close();
    // A second form on the same context reads the SMS.txt that close wrote.
    TSMSFrm again(app.ctx);
    again.ReadSMSFile();
    EXPECT_EQ(again.settings().MOOL, "true");
    // NDFM is "false" because its box was unchecked above and never checked again.
    EXPECT_EQ(again.settings().NDFM, "false");
    EXPECT_EQ(again.settings().Away, "true");
    EXPECT_EQ(again.settings().MyNumber, kNumber);

    // No free credits left: the own account, and the program's cannot be chosen.
    again.settings().ZLMCredits = "0";
    // ZLMCredits is "0" before show, so showing selects the own account, with the password field
    // masked.
    again.show();
    EXPECT_TRUE(again.UseOwnrb->isChecked());
    EXPECT_FALSE(again.UseZLMrb->isEnabled());
    EXPECT_TRUE(again.PasswordEdt->isVisible());
    EXPECT_EQ(again.PasswordEdt->echoMode(), QLineEdit::Password);
}

TEST_F(SMSFrmTest, TheRoundsAChangeMustLastAreSetInTheWindowAndKept) {
    // The hold-off spin box starts at 1, is bounded to 1..99 and updates the setting as it is
    // typed in. It is written on close and shown again by the next form.
    EXPECT_EQ(form->HoldOffRounds->value(), 1) << "every change at once, as ever";
    EXPECT_EQ(form->HoldOffRounds->minimum(), 1);
    EXPECT_EQ(form->HoldOffRounds->maximum(), 99);
    form->HoldOffRounds->setFocus();
    // selectAll so that typing "5" replaces the 1 rather than giving "15".
    form->HoldOffRounds->selectAll();
    QTest::keyClicks(form->HoldOffRounds, "5");
    // The setting changes as the key is typed, before any close.
    EXPECT_EQ(form->settings().holdOffRounds(), 5);
    form->close();

    TSMSFrm again(app.ctx);
    again.ReadSMSFile();
    EXPECT_EQ(again.settings().holdOffRounds(), 5);
    again.show();
    EXPECT_EQ(again.HoldOffRounds->value(), 5);
}

TEST_F(SMSFrmTest, SettingsThatCannotBeWrittenAreToldOnClosing) {
    form->settings().Away = "true"; // changed in the window; the file still says "false"
    app.prompts.messages.clear();
    {
        // While full is in scope, close cannot write SMS.txt, as the expected prompt shows; the
        // braces end the limit before the next form reads the file.
        const FileSizeLimit full(8);
        form->close();
    }
    EXPECT_EQ(app.prompts.messages,
              QStringList{"Could not write SMS.txt - these settings hold only until Corvane "
                          "closes"});
    // A failed write leaves the earlier SMS.txt readable and unchanged.
    TSMSFrm again(app.ctx);
    again.ReadSMSFile();
    EXPECT_EQ(again.settings().Away, "false") << "the file keeps what it had";
}

TEST_F(SMSFrmTest, TheProgramsAccountLooksUpItsRegion) {
    // The shipped regions name "Intnational": its address is found.
    EXPECT_EQ(form->RegionURL, "http://bulksms.vsms.net:5567/eapi/submission/send_sms/2/2.0");
    app.prompts.messages.clear();
    TempDir install;
    // A regions file naming only UK, so the configured region has no entry.
    install.write("SMSRegions.txt", {"UK", "http://uk.example/send"});
    app.m.MainDirectory = install.path() + '/';
    TSMSFrm other(app.ctx);
    other.show();
    // By the time the form is shown, the missing region is reported in a prompt naming the region
    // as stored.
    EXPECT_EQ(app.prompts.messages, QStringList{"Could not find URL for Region: Intnational"});
}
} // namespace
