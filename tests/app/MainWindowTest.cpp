/*
 * Drives the main window of a started program through its start, display, menus, settings and
 * restart behaviour. Each test starts a ProgramRun over the folders of a fresh temporary root, and
 * a restart is a second ProgramRun over the same folders, so only what the program wrote to files
 * carries from one run to the next. Dialog answers and messages go through run.prompts, and a
 * request to quit is recorded in run.events.quit. Most checks read the diagnostics log, the memo
 * text, or the enabled, checked and visible states of named controls.
 */
#include "app/WindowSet.h"
#include "app/ZLMLoggerUIF.h"
#include "base/Version.h"
#include "config/PLAdConfigForm.h"
#include "publish/MqttForm.h"
#include "tools/CommsForm.h"
#include "views/ConsumptionForm.h"
#include "warnings/SMSFrm.h"
#include "warnings/SmsSettings.h"

#include "support/FileSizeLimit.h"
#include "support/ProgramRun.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"
#include "support/TestPlatform.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QSet>

#include <gtest/gtest.h>

namespace {
// Each test gets its own empty root with "all" and "docs" folders in it, so no run sees files left
// by another test.
class MainWindowTest : public ::testing::Test {
protected:
    TempDir root;
    // The shipped data files as the build puts them beside the binary.
    PlatformFolders folders{root.file("all"), root.file("docs"), buildBinary("data")};
    // Gives the path inside the per-user program folder under "docs"; user("") is that folder
    // itself, written as the start line names it.
    QString user(const QString& name) const { return root.file("docs/Zelmark/Corvane/" + name); }
};

TEST_F(MainWindowTest, EachStartWritesThreeLinesAndEachExitOne) {
    // Rereads the whole log on each call, so a count taken before a step and one taken after it
    // give just the lines that step added.
    auto log = [&] { return root.lines("docs/Zelmark/Corvane/PLDiagnostic.txt"); };
    // The second start must add its lines to the first start's log and not replace it; that is why
    // before is measured each time round.
    for (int start = 1; start <= 2; ++start) {
        const qsizetype before = log().size();
        ProgramRun run(folders);
        const QStringList started = log().mid(before);
        ASSERT_EQ(started.size(), 3);
        EXPECT_TRUE(started[0].endsWith(" " + VersionText() + " initiated"));
        EXPECT_TRUE(started[1].startsWith("Windows Version: "));
        EXPECT_EQ(started[2], "User Directory: " + user(""));

        run.main().show(); // the first display reads the files and may note that
        // The baseline is taken after the first display, so any note that display writes is not
        // counted as the exit line.
        const qsizetype shown = log().size();
        EXPECT_TRUE(run.main().close());
        EXPECT_TRUE(run.events.quit);
        ASSERT_EQ(log().size(), shown + 1);
        EXPECT_TRUE(log().last().endsWith(" " + VersionText() + " terminated"));
    }
}

TEST_F(MainWindowTest, StartsOfflineWithLoggingControlsOff) {
    ProgramRun run(folders);
    TZLMLoggerUIF& w = run.main();
    EXPECT_TRUE(w.menuOffline->isChecked());
    EXPECT_FALSE(w.menuOffline->isEnabled());
    const QList<QWidget*> loggingControls{w.StartLog, w.StopLog, w.SpotCheck0, w.SpotCheckUsage,
                                          w.LogToScreen};
    for (QWidget* c : loggingControls)
        EXPECT_FALSE(c->isEnabled());
    EXPECT_FALSE(w.MeterConfig->isEnabled());
    // isVisibleTo answers for the window as it would be shown, so it works even though the window
    // has not been shown here.
    EXPECT_FALSE(w.LoggerGoing->isVisibleTo(&w));
    EXPECT_EQ(w.ParityLbl->text(), "None  2");
    EXPECT_EQ(w.CurrentErrors->text(), "10");
    EXPECT_EQ(w.MaxErrors->text(), "500");
    EXPECT_EQ(w.Version->text(), VersionText());
    // A throwaway TempDir is used only for its file check: the start alone has already written
    // PLPW.txt.
    EXPECT_TRUE(TempDir().exists(user("PLPW.txt")));
}

TEST_F(MainWindowTest, WelcomeBoxUntilAConfigurationExists) {
    ProgramRun run(folders);
    run.main().show(); // first display counts as the first activation
    EXPECT_TRUE(run.m.FirstUse);
    EXPECT_EQ(run.main().MemoMain->toPlainText().split('\n'), welcomeBoxLines());

    // A configuration holding only its header line is enough; the second activation then sees it
    // and leaves the first-use state.
    TempDir().write(user("AdConfig.txt"), {"Ad2.nn"});
    run.main().FormActivate();
    EXPECT_FALSE(run.m.FirstUse);
    EXPECT_TRUE(run.m.MemoMainReset);
    // The welcome box goes; what is left says how to start logging.
    const QString shown = run.main().MemoMain->toPlainText();
    EXPECT_FALSE(shown.contains("Welcome"));
    // After trimming, no newline is left, so what remains is a single line of text.
    EXPECT_EQ(shown.trimmed().count('\n'), 0) << qPrintable(shown);
    EXPECT_TRUE(shown.contains("Line > OnLine first"));
}

TEST_F(MainWindowTest, WhatWasReportedBeforeTheFirstDisplayStaysAndLongLinesWrap) {
    // An unattended start goes online before the window is first shown.
    TempDir().write(user("AdConfig.txt"), {"Ad2.nn"});
    ProgramRun run(folders);
    // These events arrive before the first display, and the memo reset on that display must keep
    // them.
    run.ctx.displayEvent("Connected OK to  A : 10.0.0.5");
    // Forty repeats make a 240-character line, far wider than the 600-pixel window, so a maximum
    // of zero on the horizontal scroll bar shows that the line wrapped.
    run.ctx.displayEvent(QString("Meter ").repeated(40));
    run.main().resize(600, 400);
    run.main().show();
    EXPECT_TRUE(run.m.MemoMainReset);
    EXPECT_TRUE(run.main().MemoMain->toPlainText().contains("Connected OK to  A : 10.0.0.5"));
    QApplication::processEvents();
    EXPECT_EQ(run.main().MemoMain->horizontalScrollBar()->maximum(), 0);
}

// The normal geometry is saved, then the window is maximised before it closes; the next start must
// bring back the normal rectangle, not the maximised state.
TEST_F(MainWindowTest, WindowReopensWhereItClosedAtNormalSize) {
    QRect saved;
    {
        ProgramRun run(folders);
        run.main().show();
        run.main().setGeometry(20, 30, 640, 500); // with its frame, wholly on the screen
        // Events are processed so the geometry has been applied before it is read back.
        QApplication::processEvents();
        saved = run.main().geometry();
        run.main().showMaximized();
        QApplication::processEvents();
        // The close has to succeed, because that is what writes the window position.
        ASSERT_TRUE(run.main().close());
    }
    ProgramRun run(folders);
    EXPECT_FALSE(run.main().isMaximized());
    run.main().show();
    QApplication::processEvents();
    EXPECT_EQ(run.main().geometry(), saved);
}

TEST_F(MainWindowTest, WithoutSavedPositionsTheWindowIsCentred) {
    ProgramRun run(folders);
    const QPoint centre = run.main().screen()->availableGeometry().center();
    // A tolerance of two pixels allows for the rounding when odd sizes are halved.
    EXPECT_LE((run.main().frameGeometry().center() - centre).manhattanLength(), 2);
}

TEST_F(MainWindowTest, ADiagnosticsLogThatCannotBeWrittenEndsTheProgram) {
    // A folder with the log's name makes opening the log for writing fail.
    QDir().mkpath(user("PLDiagnostic.txt")); // a folder where the log should be
    ProgramRun run(folders);
    EXPECT_EQ(
        run.prompts.messages,
        QStringList({"Diagnostic file read error - Application closing.  Please contact Zelmark"}));
    EXPECT_TRUE(run.events.quit);
}

TEST_F(MainWindowTest, StartLogGivenTwiceEndsTheProgramWithTheMessage) {
    // Any switch given twice is refused as a whole, and all given parameters are quoted in the
    // message.
    ProgramRun run(folders, {"/StartLog", "/StartLog"});
    EXPECT_EQ(run.prompts.messages,
              QStringList({"Invalid command line parameters: /StartLog, /StartLog"}));
    EXPECT_TRUE(run.events.quit);
}

TEST_F(MainWindowTest, InvokePasswordStoresTheDefaultOnce) {
    {
        ProgramRun run(folders);
        run.main().OptionsClick();
        ASSERT_TRUE(run.main().InvokePassword->isEnabled());
        {
            // A full disk: no password is set, and the command is offered again.
            const FileSizeLimit full(8);
            // The size limit lasts only for this inner block, so the later attempt writes
            // normally.
            run.main().InvokePasswordClick();
        }
        EXPECT_EQ(run.prompts.messages.last(),
                  "Could not write PLPW.txt - the password is not set");
        // OptionsClick runs before each check of the command's enabled state, so the state seen
        // here is the one the Options menu would show.
        run.main().OptionsClick();
        ASSERT_TRUE(run.main().InvokePassword->isEnabled());
        run.main().InvokePasswordClick();
        EXPECT_TRUE(run.prompts.messages.last().startsWith("The password is set to -  Quintarbel"));
        run.main().OptionsClick();
        // Once the password is stored, the command is no longer offered.
        EXPECT_FALSE(run.main().InvokePassword->isEnabled());
    }
    // A restart removes the protection again.
    ProgramRun again(folders);
    again.main().OptionsClick();
    EXPECT_TRUE(again.main().InvokePassword->isEnabled());
}

TEST_F(MainWindowTest, ARestartWithAConfigurationSaysToGoOnlineBeforeStartLog) {
    TempDir().write(user("AdConfig.txt"), {"Ad2.nn"});
    ProgramRun run(folders);
    TZLMLoggerUIF& w = run.main();
    w.show();
    EXPECT_FALSE(w.StartLog->isEnabled());
    EXPECT_TRUE(w.StartLog->toolTip().contains("Line > OnLine first"));
    EXPECT_TRUE(w.MemoMain->toPlainText().contains("Line > OnLine first"));
    // Once online the hint is the plain one again.
    w.ButtonsOnOff(true);
    EXPECT_FALSE(w.StartLog->toolTip().contains("OnLine"));
    w.ButtonsOnOff(false);
    EXPECT_TRUE(w.StartLog->toolTip().contains("Line > OnLine first"));
}

TEST_F(MainWindowTest, ARefusedSaveAndStartLoggingSaysWhy) {
    // One network adapter, on a port nobody listens on.
    root.write("docs/Zelmark/Corvane/CVMLConfig.txt",
               {"V2.25", "TRUE", "FALSE", "1", "1", "20", "0", "L"});
    root.write("docs/Zelmark/Corvane/AdConfig.txt",
               {"Ad2.nn", "-2000", "0", "200", "200", "1", "TCP", "Local", "TRUE", " A : 127.0.0.1",
                "1", "1", "1", "-10000", "10000", "F1"});
    // Port 1 in the site settings points the adapter at a port where no one listens, so connecting
    // fails.
    root.write("all/Zelmark/Corvane/Corvane.ini", {"[ModbusTcp]", "Port=1"});
    ProgramRun run(folders);
    TZLMLoggerUIF& w = run.main();
    w.show();
    w.PLConfigMI->trigger();
    // Save and start logging is pressed straight after the configuration window opens, with the
    // configuration as read from the files.
    run.windows->PLAdConfigForm->SaveAndLogBtn->click();
    EXPECT_FALSE(w.StartLog->isEnabled());
    const QStringList memo = w.MemoMain->toPlainText().split('\n');
    // The reason has to be on the memo's last line, so nothing written after the refusal hides it.
    EXPECT_TRUE(memo.last().endsWith(" Logging not started: No Adapters connected!"))
        << memo.join('\n').toStdString();
}

TEST_F(MainWindowTest, MadeSmallTheWindowKeepsItsCaptionsAndSomeLinesOfMessages) {
    ProgramRun run(folders);
    TZLMLoggerUIF& w = run.main();
    w.show();
    // Asking for a 1×1 size leaves the window at the smallest size its layout allows.
    w.resize(1, 1);
    QApplication::processEvents();
    for (const QLabel* l : w.findChildren<QLabel*>()) {
        // Hidden, empty and word-wrapping labels are skipped, because a wrapping label may be
        // narrower than its one-line hint.
        if (!l->isVisibleTo(&w) || l->text().isEmpty() || l->wordWrap()) continue;
        EXPECT_GE(l->width(), l->minimumSizeHint().width()) << qPrintable(l->text());
    }
    EXPECT_GE(w.MemoMain->height(), 5 * w.MemoMain->fontMetrics().lineSpacing());
}

TEST_F(MainWindowTest, AFirstStartShowsTheWelcomeBoxWithoutTheOnlineHint) {
    ProgramRun run(folders);
    run.main().show();
    EXPECT_FALSE(run.main().MemoMain->toPlainText().contains("OnLine first"));
}

TEST_F(MainWindowTest, TheLineMenuTicksOnlyTheStateThereIs) {
    ProgramRun run(folders);
    TZLMLoggerUIF& w = run.main();
    auto ticks = [&] {
        return std::make_pair(w.menuOnLine->isChecked(), w.menuOffline->isChecked());
    };
    // No configuration: going online fails, and the click must not leave "OnLine" ticked.
    w.menuOnLine->trigger();
    // The pair is (OnLine ticked, Offline ticked): after the failure only Offline stays ticked.
    EXPECT_EQ(ticks(), std::make_pair(false, true));
    EXPECT_FALSE(w.StartLog->isEnabled());
}

TEST_F(MainWindowTest, OnLineIsRefusedWhileLogging) {
    ProgramRun run(folders);
    TZLMLoggerUIF& w = run.main();
    auto diag = [&] { return root.lines("docs/Zelmark/Corvane/PLDiagnostic.txt"); };
    // The first case is logging inside the logging loop, the second the loop alone; going online
    // must be refused in both.
    for (auto [logging, inLoop] : {std::pair(true, true), std::pair(false, true)}) {
        run.m.Logging = logging;
        run.m.InLoggingLoop = inLoop;
        // Emitting aboutToShow runs the menu's update just as opening the Line menu would.
        emit w.Line->aboutToShow();
        EXPECT_FALSE(w.menuOnLine->isEnabled());
        EXPECT_FALSE(w.menuOnLineClick());
        // No "OnLine: ConnectTO" line in the log shows that the refused click did no connect work.
        EXPECT_TRUE(diag().filter("OnLine: ConnectTO").isEmpty()) << "nothing re-read or renamed";
        EXPECT_FALSE(w.menuOnLine->isChecked());
    }
    // OnLine is offered again only once both flags are cleared.
    run.m.Logging = run.m.InLoggingLoop = false;
    emit w.Line->aboutToShow();
    EXPECT_TRUE(w.menuOnLine->isEnabled());
}

TEST_F(MainWindowTest, TheConfigurationWindowOpensOfflineAndHoldsBackGoingOnline) {
    ProgramRun run(folders);
    TZLMLoggerUIF& w = run.main();
    ASSERT_TRUE(w.PLConfigMI->isEnabled());
    w.PLConfigMI->trigger();
    TPLAdConfigForm& config = *run.windows->PLAdConfigForm;
    ASSERT_TRUE(config.isVisible());
    config.LogEcon->setText("5");
    // Calling the field's exit handler after typing marks the configuration as changed but not yet
    // saved.
    config.LogEconExit();
    // menuOnLineClick returns false when it refuses, and the message names the unsaved change.
    EXPECT_FALSE(w.menuOnLineClick());
    EXPECT_EQ(run.prompts.messages.last(),
              "Configuration has changed but values have not been written to file.");
    EXPECT_FALSE(w.menuOnLine->isChecked());
}

TEST_F(MainWindowTest, DirectorySelectionMovesTheUserDirectoryForTheNextStart) {
    const QString plant = root.file("plant logs");
    ASSERT_TRUE(QDir().mkpath(plant));
    {
        ProgramRun run(folders);
        TZLMLoggerUIF& w = run.main();
        ASSERT_TRUE(w.DirectorySelection->isEnabled());
        // The folder dialog's answer and the answer to the one question that follows are queued
        // before the command runs; false keeps the logs where they are.
        run.prompts.directoryAnswer = plant;
        run.prompts.answers = {false}; // the logs stay behind
        w.DirectorySelection->trigger();
        EXPECT_EQ(w.Directorylbl->text(), plant);
        // Moving the user folder ends the program, so the move takes effect at the next start.
        EXPECT_TRUE(run.events.quit);
        // The helper files are written into the new folder straight away.
        EXPECT_TRUE(QFileInfo::exists(plant + "/Stoplog.sh"));
        EXPECT_TRUE(QFileInfo::exists(plant + "/ParityFile.txt"));
    }
    // The next start finds the new folder with no further answers, so the choice is stored where a
    // new run reads it.
    ProgramRun next(folders);
    EXPECT_EQ(next.m.UsersDirectory, plant);
    EXPECT_EQ(next.main().Directorylbl->text(), plant);
    EXPECT_EQ(root.lines("plant logs/PLDiagnostic.txt").last(), "User Directory: " + plant);
}

TEST_F(MainWindowTest, MenusAndCommandsHaveTheirKeys) {
    ProgramRun run(folders);
    TZLMLoggerUIF& w = run.main();
    // Every menu and command can be reached with Alt and a letter, each letter once per menu.
    for (QMenu* menu : {w.Line, w.Options}) {
        // mnemonic is empty when the title has no '&'-marked letter.
        EXPECT_FALSE(QKeySequence::mnemonic(menu->title()).isEmpty()) << qPrintable(menu->title());
        // The set starts empty for each menu, so a letter may repeat across menus but not within
        // one.
        QSet<QKeySequence> keys;
        for (QAction* a : menu->actions()) {
            if (a->isSeparator()) continue;
            const QKeySequence key = QKeySequence::mnemonic(a->text());
            EXPECT_FALSE(key.isEmpty()) << qPrintable(a->text());
            EXPECT_FALSE(keys.contains(key)) << qPrintable(a->text());
            keys.insert(key);
        }
    }
    for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{
             w.StartLog, w.StopLog, w.SpotCheck0, w.SpotCheckUsage, w.LogToScreen})
        EXPECT_FALSE(QKeySequence::mnemonic(b->text()).isEmpty()) << qPrintable(b->text());
    // Exit uses the platform's standard Quit key.
    EXPECT_EQ(w.menuExit->shortcut(), QKeySequence(QKeySequence::Quit));
}

TEST_F(MainWindowTest, MenuCommandsOpenTheCommunicationsAndConsumptionWindows) {
    ProgramRun run(folders);
    run.main().show();
    const struct {
        QAction* command;
        QWidget* window;
        QString title;
    } cases[]{
        {run.main().Communications, run.windows->CommsForm.get(), "Communications"},
        {run.main().ConsumptionReport, run.windows->ConsumptionForm.get(), "Consumption Report"}};
    for (const auto& c : cases) {
        // Each window must be hidden first, so its visibility comes from the command.
        ASSERT_FALSE(c.window->isVisible()) << qPrintable(c.title);
        c.command->trigger();
        EXPECT_TRUE(c.window->isVisible()) << qPrintable(c.title);
        EXPECT_EQ(c.window->windowTitle(), c.title);
        // Each window is closed so it cannot affect the next case.
        c.window->close();
    }
    // Beside Graph Old Logs.
    const QList<QAction*> options = run.main().Options->actions();
    // Consumption Report must be the action right after Graph Old Logs in the Options menu.
    EXPECT_EQ(options.indexOf(run.main().ConsumptionReport),
              options.indexOf(run.main().GraphOldLogs) + 1);
}

TEST_F(MainWindowTest, WarningMessagesAreOfferedSoThatANewUserCanTurnSmsOn) {
    {
        ProgramRun run(folders);
        run.main().show();
        // The start writes the default SMS settings when none exist.
        EXPECT_TRUE(TempDir().exists(user("SMS.txt"))) << "the defaults are written";
        EXPECT_EQ(run.main().SMSOnOff->text(), "SMS messaging is OFF");
        ASSERT_TRUE(run.main().SMSMessaging1->isVisible());
        run.main().SMSMessaging1->trigger();
        TSMSFrm& sms = *run.windows->SMSFrm;
        ASSERT_TRUE(sms.isVisible());
        EXPECT_TRUE(sms.Nearrb->isChecked());
        // Clicking Farrb turns SMS on, and the main window's label follows at once, before the SMS
        // window closes.
        sms.Farrb->click();
        EXPECT_EQ(run.main().SMSOnOff->text(), "SMS messaging is ON");
        sms.close();
    }
    // The next start finds SMS on, and the command there still.
    ProgramRun run(folders);
    run.main().show();
    EXPECT_EQ(run.main().SMSOnOff->text(), "SMS messaging is ON");
    EXPECT_TRUE(run.main().SMSOnOff->styleSheet().contains("red"));
    EXPECT_TRUE(run.main().SMSMessaging1->isVisible());
    run.main().SMSMessaging1->trigger();
    EXPECT_TRUE(run.windows->SMSFrm->isVisible());
    EXPECT_TRUE(run.windows->SMSFrm->Farrb->isChecked());
}

TEST_F(MainWindowTest, MqttPublishingUnderOptionsShowsTheBrokerCorvaneIniNames) {
    // The site settings go in the "all" folder, which every user shares.
    TempDir().write(root.file("all/Zelmark/Corvane/Corvane.ini"),
                    {"[Mqtt]", "Host=broker.plant", "Port=8883"});
    ProgramRun run(folders);
    run.main().show();
    ASSERT_TRUE(run.main().MqttPublishing->isVisible());
    run.main().MqttPublishing->trigger();
    TMqttForm& form = *run.windows->MqttForm;
    ASSERT_TRUE(form.isVisible());
    EXPECT_EQ(form.Host->text(), "broker.plant");
    EXPECT_EQ(form.Port->text(), "8883");
    form.close();
}

TEST_F(MainWindowTest, UnusableSiteSettingsAreNamedOnceAtStart) {
    TempDir().write(root.file("all/Zelmark/Corvane/Corvane.ini"),
                    {"[ModbusTcp]", "Port=abc", "[SerialPorts]", "Baud=12345"});
    ProgramRun run(folders);
    const QStringList diag = root.lines("docs/Zelmark/Corvane/PLDiagnostic.txt");
    // Each bad value must be named exactly once and replaced by its default, 502 for the port and
    // 9600 for the baud rate.
    EXPECT_EQ(
        diag.filter("Corvane.ini: [ModbusTcp] Port=abc is not a usable value - 502 used").size(),
        1);
    EXPECT_EQ(diag.filter("Corvane.ini: [SerialPorts] Baud=12345 is not a usable value - 9600 used")
                  .size(),
              1);
}
} // namespace
