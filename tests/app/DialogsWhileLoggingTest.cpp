// While a real logging run goes on (the program's own windows, dialogs, clock and event loop,
// offscreen, against meter-sim, a round a second), the user opens every dialog the program
// still offers: the graph's print dialog stays open for seconds, the messages of commands
// refused while logging come up, and the commands whose dialogs would hold up the rounds
// (the directory, the password, the configuration windows left open) are found locked; an
// old log opens in a graph window of its own beside the live one. The rounds must keep their
// schedule: one line a second, none lost, none bunched.
#include "app/QtPlatform.h"
#include "app/WindowSet.h"
#include "app/ZLMLoggerUIF.h"
#include "base/DaySerial.h"
#include "config/MeterLibraryForm.h"
#include "config/PLAdConfigForm.h"
#include "logging/LogFiles.h"
#include "publish/MqttForm.h"
#include "publish/support/MosquittoBroker.h"
#include "publish/support/MqttSubscriber.h"
#include "sim/support/MeterSimProcess.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"
#include "tools/SCBoard.h"
#include "tools/SetParity.h"
#include "tools/SetRTOFrm.h"
#include "views/ChartForm.h"
#include "views/MeterStatusForm.h"
#include "views/OldLogGraph.h"
#include "warnings/SMSFrm.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {
template <typename Dialog> QList<Dialog*> open() {
    QList<Dialog*> found;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* d = qobject_cast<Dialog*>(w); d && d->isVisible()) found << d;
    }
    return found;
}

// With CORVANE_LOGGING_SHOTS set to a folder (and a real display), a picture of the screen.
void screenshot(const QString& name) {
    const QString dir = qEnvironmentVariable("CORVANE_LOGGING_SHOTS");
    if (dir.isEmpty()) return;
    QCoreApplication::processEvents();
    QGuiApplication::primaryScreen()->grabWindow(0).save(dir + '/' + name + ".png");
}

// Steps of the user's afternoon: each at its time, in ms after "Start Log".
using Steps = std::vector<std::pair<int, std::function<void()>>>;

// The whole program on its own windows, dialogs, clock and event loop, offscreen, against
// meter-sim: two flow meters A001_1 and A002_1 on a network adapter, logged every second.
class DialogsWhileLogging : public ::testing::Test {
protected:
    void SetUp() override {
        qunsetenv("CORVANE_PROMPT_LOG"); // the real dialogs
        sim = std::make_unique<MeterSimProcess>(
            QStringList{"--library", sourceFile("data/CVML.txt"), "--meter", kTcp + ":1:1",
                        "--meter", kTcp + ":2:1", "--tcp-port", "0", "--telnet-port", "-1"});
        ASSERT_TRUE(sim->ready()) << sim->diagnostics().toStdString();
        root.write("all/Zelmark/Corvane/CVDirectory.txt", {user.path() + '/'});
        root.write("all/Zelmark/Corvane/Corvane.ini",
                   {"[ModbusTcp]", "Port=" + QString::number(sim->tcpPort(kTcp))});
        user.write("CVMLConfig.txt", {"V2.25", "FALSE", "FALSE", "1", "1", "20", "0", "L"});
        // One round a second, every round written (log economy 0).
        user.write("AdConfig.txt", config(kTcp, "A001_1", "A002_1", "10000"));
        windows = std::make_unique<WindowSet>(
            ctx, memo, PlatformFolders{root.file("all"), root.file("docs"), buildBinary("data")},
            QStringList{});
        prompts.setParent(&main());
        // A box that waits for the user is answered (OK) and noted: while logging there must
        // be none.
        QObject::connect(&answering, &QTimer::timeout, [this] {
            for (QMessageBox* box : open<QMessageBox>()) {
                if (!box->isModal()) continue;
                waitedFor << box->text();
                box->accept();
            }
        });
        answering.start(50);
        main().show();
    }

    // One network adapter with two flow meters, A001_1's upper limit `high`.
    static QStringList config(const QString& address, const QString& label1, const QString& label2,
                              const QString& high) {
        return {"Ad2.nn",          "-1000", "0",   "200", "200",    "1",  "TCP",  "Local", "TRUE",
                " A : " + address, "2",     "1",   "1",   "-10000", high, label1, "1",     "2",
                "-10000",          "10000", label2};
    }

    TZLMLoggerUIF& main() { return *windows->ZLMLoggerUIF; }

    // Starts logging and runs each step at its time, each from a timer of its own (a dialog
    // that did wait for the user would hold up its step only). The last step stops logging;
    // returns how long logging ran, in ms.
    qint64 logThrough(const Steps& steps) {
        QElapsedTimer since;
        size_t next = 0;
        QTimer afternoon;
        QObject::connect(&afternoon, &QTimer::timeout, [&] {
            if (next < steps.size() && since.elapsed() >= steps[next].first)
                QTimer::singleShot(0, steps[next++].second);
        });
        afternoon.start(20);
        // A safety net only: a run that hangs is stopped, so the test ends and fails.
        QTimer safety;
        safety.setSingleShot(true);
        QObject::connect(&safety, &QTimer::timeout, [&] {
            for (QDialog* d : open<QDialog>())
                d->reject();
            main().StopLogClick();
        });
        safety.start(40000);
        since.start();
        QTest::mouseClick(main().StartLog, Qt::LeftButton); // returns when logging has stopped
        const qint64 ranMs = since.elapsed();
        afternoon.stop();
        EXPECT_EQ(next, steps.size());
        return ranMs;
    }

    // The rounds' stamps as the combined log holds them.
    QList<double> loggedRounds() const {
        QList<double> stamps;
        for (const QString& line : user.lines("ZLMCD2009.txt").mid(1))
            stamps << line.section('\t', 0, 0).toDouble();
        return stamps;
    }

    // One line a second: each round's stamp about an interval after the last (a stamp has
    // 86 ms steps; a lost round makes a gap of two, bunched ones a gap of none), and as many
    // rounds as seconds went by.
    void expectRoundsOnSchedule(qint64 ranMs) const {
        const QList<double> stamps = loggedRounds();
        ASSERT_GE(stamps.size(), 2);
        for (qsizetype i = 1; i < stamps.size(); ++i) {
            const double gap = (stamps[i] - stamps[i - 1]) * 86400;
            EXPECT_GT(gap, 0.5) << "round " << i << ": bunched";
            EXPECT_LT(gap, 1.5) << "round " << i << ": lost rounds before it";
        }
        EXPECT_GE(stamps.size(), ranMs / 1000 - 1);
    }

    const QString kTcp = loopbackForThisTest();
    TempDir root, user;
    std::unique_ptr<MeterSimProcess> sim;
    Model m;
    QtPrompts prompts;
    SystemClock clock;
    QtEventLoop events;
    PlainTextArea memo;
    AppContext ctx{m, prompts, clock, events, memo};
    std::unique_ptr<WindowSet> windows;
    QStringList waitedFor;
    QTimer answering;
};

TEST_F(DialogsWhileLogging, RoundsKeepTheirScheduleWhileTheUserOpensEveryDialogOnOffer) {
    TZLMLoggerUIF& main = this->main();
    // Windows with questions of their own, left open from before going online.
    main.DeviceSelection->trigger();
    main.SCBoardAdapterCheck1->trigger();
    main.PLConfigMI->trigger();
    windows->PLAdConfigForm->MeasureResponseTimes1->trigger();
    windows->SetParity->show();
    ASSERT_TRUE(main.menuOnLineClick()) << qPrintable(waitedFor.join('\n'));
    waitedFor.clear();

    QStringList seen, failures;
    const qint64 ranMs = logThrough({
        {2500,
         [&] {
             // The graph window came up with the first round; its print dialog opens.
             TChartForm& chart = *windows->ChartForm;
             if (!chart.isVisible()) failures << "no graph window";
             QTest::mouseClick(chart.PrintChart, Qt::LeftButton);
         }},
        {3500,
         [&] {
             if (open<QPrintDialog>().size() != 1) failures << "no print dialog";
             // Commands refused while logging say so without holding anything up.
             main.menuExitClick();
             main.close();
             main.menuOfflineClick();
             for (QMessageBox* box : open<QMessageBox>())
                 seen << box->text();
         }},
        {4500,
         [&] {
             // The commands whose dialogs run a loop of their own are not on offer.
             emit main.Options->aboutToShow();
             for (QAction* a : {main.DirectorySelection, main.PLConfigMI, main.DeviceSelection,
                                main.MeterConfig, main.InvokePassword, main.SCBoardAdapterCheck1}) {
                 if (a->isEnabled()) failures << a->text() + " on offer";
             }
             for (QWidget* w : {static_cast<QWidget*>(windows->PLAdConfigForm.get()),
                                static_cast<QWidget*>(windows->MeterLibraryForm.get()),
                                static_cast<QWidget*>(windows->SetParity.get()),
                                static_cast<QWidget*>(windows->SetRTOFrm.get()),
                                static_cast<QWidget*>(windows->SCBoard.get())}) {
                 if (w->isEnabled()) failures << w->windowTitle() + " usable";
             }
         }},
        {8500,
         [&] {
             for (QPrintDialog* d : open<QPrintDialog>())
                 d->reject();
             for (QMessageBox* box : open<QMessageBox>())
                 box->accept();
         }},
        {10500, [&] { QTest::mouseClick(main.StopLog, Qt::LeftButton); }},
    });

    EXPECT_TRUE(failures.isEmpty()) << qPrintable(failures.join('\n'));
    EXPECT_TRUE(waitedFor.isEmpty()) << qPrintable(waitedFor.join('\n'));
    EXPECT_TRUE(seen.contains("Data logging in progress!  Please stop logging before exiting."))
        << qPrintable(seen.join('\n'));
    EXPECT_TRUE(seen.contains("Logging in progress!  Please stop logging before exiting"));
    EXPECT_TRUE(
        seen.contains("Data logging in progress!  Please stop logging before going Offline."));
    expectRoundsOnSchedule(ranMs);
}

TEST_F(DialogsWhileLogging, AnOldLogOpensInAGraphWindowOfItsOwnWhileTheLiveGraphGetsEveryRound) {
    // Yesterday's log of two other meters, with the configuration it was written under.
    user.write("AdConfig1.txt", config("127.0.0.9", "Old1", "Old2", "10000"));
    const double yesterday = toDaySerial(QDateTime::currentDateTime().addDays(-1));
    QStringList old{"CombDateTime\tOld1\tOld2\t{scfm}\t"};
    for (int i = 0; i < 500; ++i)
        old << formatTimestamp(m.FS, yesterday + i / 1440.0) + '\t' +
                   formatLogValue(m.FS, 40 + i % 7) + '\t' + formatLogValue(m.FS, 60) + '\t';
    user.write("ZLMCD20091.txt", old);
    ASSERT_TRUE(main().menuOnLineClick()) << qPrintable(waitedFor.join('\n'));
    waitedFor.clear();

    TChartForm& live = *windows->ChartForm;
    TChartForm& oldGraph = windows->OldLogs->window();
    QStringList failures;
    const qint64 ranMs = logThrough({
        {2500,
         [&] {
             emit main().Options->aboutToShow();
             if (!main().GraphOldLogs->isEnabled()) failures << "Graph Old Logs not on offer";
             main().GraphOldLogs->trigger();
         }},
        {3000,
         [&] {
             // The chooser waits beside the rounds; the user picks yesterday's log.
             const QList<QFileDialog*> choosers = open<QFileDialog>();
             if (choosers.size() != 1) return void(failures << "no file chooser");
             QFileDialog& chooser = *choosers[0];
             if (chooser.directory() != QDir(user.path())) failures << "chooser elsewhere";
             chooser.findChild<QLineEdit*>("fileNameEdit")->setText("ZLMCD20091.txt");
             static_cast<QDialog&>(chooser).accept(); // as its Open button does
         }},
        {5500,
         [&] {
             if (!oldGraph.isVisible()) failures << "no window for the old log";
             if (!live.isVisible()) failures << "the live graph went";
             if (oldGraph.windowTitle() != "Values From ZLMCD20091.txt")
                 failures << "old log's window: " + oldGraph.windowTitle();
             if (live.windowTitle() != "Corvane Graph")
                 failures << "live graph's window: " + live.windowTitle();
             if (!qEnvironmentVariableIsEmpty("CORVANE_LOGGING_SHOTS")) {
                 // One above the other, as a user would set them to see both.
                 live.setGeometry(0, 0, 1280, 500);
                 oldGraph.setGeometry(0, 500, 1280, 500);
                 screenshot("old-log-while-logging");
             }
         }},
        {8500, [&] { QTest::mouseClick(main().StopLog, Qt::LeftButton); }},
    });
    EXPECT_TRUE(failures.isEmpty()) << qPrintable(failures.join('\n'));
    EXPECT_TRUE(waitedFor.isEmpty()) << qPrintable(waitedFor.join('\n'));
    expectRoundsOnSchedule(ranMs);

    // The old log, whole, with its own meters; no live point reached it.
    EXPECT_FALSE(oldGraph.isReading());
    EXPECT_EQ(oldGraph.Reader.PointCount, 500);
    EXPECT_EQ(oldGraph.Plot.labels(), QStringList{"Old1"});
    EXPECT_LT(oldGraph.Reader.XAxisMaxV, yesterday + 1);
    // The live graph has every round, and the logged meters are still the configured ones.
    const QList<double> rounds = loggedRounds();
    ASSERT_EQ(live.Reader.PointCount, rounds.size());
    for (qsizetype i = 0; i < rounds.size(); ++i)
        EXPECT_NEAR(live.Reader.Xvals[size_t(i)], rounds[i], 2e-6) << i;
    EXPECT_EQ(live.Plot.labels(), QStringList{"A001_1"});
    ASSERT_EQ(m.AdMeters.size(), 2u);
    EXPECT_EQ(m.AdMeters[1].MLabel, "A002_1");
    EXPECT_EQ(m.CombLogFileName, "ZLMCD2009.txt");
    EXPECT_FALSE(m.IsGraphingOldLogs);

    // Offline again, the old log's window goes with the others.
    main().menuOfflineClick();
    EXPECT_FALSE(oldGraph.isVisible());
}
TEST_F(DialogsWhileLogging, AWarningNamesItsMeterWhileItWaitsAndOnceGiven) {
    // A001_1 reads above its upper limit of 0 from the first round; a change is warned of
    // once it has lasted three rounds.
    user.write("AdConfig.txt", config(kTcp, "A001_1", "A002_1", "0"));
    windows->SMSFrm->settings().MOOL = "true";
    windows->SMSFrm->settings().HoldOffRounds = "3";
    ASSERT_TRUE(main().menuOnLineClick()) << qPrintable(waitedFor.join('\n'));
    const QString waiting = "1 meter out of limits for 2 of 3 rounds: A001_1";
    QString shownWaiting;
    const qint64 ranMs = logThrough({
        // Each round's warnings are worked out as its wait for the next round ends.
        {2500,
         [&] {
             shownWaiting = windows->MeterStatusForm->PendingWarning->text();
             if (!qEnvironmentVariableIsEmpty("CORVANE_LOGGING_SHOTS")) {
                 // The message area above the status window, both in front of the graph.
                 main().move(0, 0);
                 main().raise();
                 windows->MeterStatusForm->move(0, main().height());
                 windows->MeterStatusForm->raise();
                 screenshot("warning-waiting");
             }
         }},
        {3700, [&] { main().SMSMessaging1->trigger(); }},
        {4200,
         [&] {
             if (!qEnvironmentVariableIsEmpty("CORVANE_LOGGING_SHOTS")) {
                 // The warnings window at the right, the message area's lines at the left.
                 TSMSFrm& warnings = *windows->SMSFrm;
                 main().raise();
                 warnings.move(1280 - warnings.frameGeometry().width(), 330);
                 warnings.raise();
                 screenshot("warning-given");
             }
         }},
        {4700, [&] { QTest::mouseClick(main().StopLog, Qt::LeftButton); }},
    });
    expectRoundsOnSchedule(ranMs);
    EXPECT_EQ(shownWaiting, waiting);
    const QString area = main().MemoMain->toPlainText();
    EXPECT_EQ(area.count("  1 meter out of limits for 1 of 3 rounds: A001_1"), 1)
        << qPrintable(area);
    EXPECT_EQ(area.count("  " + waiting), 1);
    EXPECT_EQ(area.count("  Warning given: 1 meter out of limits: A001_1"), 1);
    const QPlainTextEdit& log = *windows->SMSFrm->Alarms;
    EXPECT_TRUE(log.document()->lastBlock().text().contains("Meters out of limits  UP  to 1"))
        << qPrintable(log.toPlainText());
}

TEST_F(DialogsWhileLogging, MqttSettingsSavedInTheirWindowWhileLoggingTakeEffectAtOnce) {
    MosquittoBroker broker({loopbackForThisTest(1), "plant", "pl4nt-pw", false});
    ASSERT_TRUE(broker.start()) << broker.log().toStdString();
    MqttSubscriber dashboard(broker.options().address, broker.port(), "plant", "pl4nt-pw",
                             "plant/#");
    ASSERT_TRUE(dashboard.waitSubscribed());
    ASSERT_TRUE(main().menuOnLineClick()) << qPrintable(waitedFor.join('\n'));
    const qint64 ranMs = logThrough({
        // Publishing is off; the user turns it on in the MQTT window, logging on.
        {1500, [&] { main().MqttPublishing->trigger(); }},
        {2000,
         [&] {
             TMqttForm& mqtt = *windows->MqttForm;
             mqtt.Host->setText(broker.options().address);
             mqtt.Port->setText(QString::number(broker.port()));
             mqtt.Topic->setText("plant");
             mqtt.UserName->setText("plant");
             mqtt.Password->setText("pl4nt-pw");
             QTest::mouseClick(mqtt.OKBtn, Qt::LeftButton);
         }},
        {5200, [&] { QTest::mouseClick(main().StopLog, Qt::LeftButton); }},
    });
    expectRoundsOnSchedule(ranMs);
    EXPECT_FALSE(windows->MqttForm->isVisible());
    // The rounds after the change reach the broker without a new Start Log.
    EXPECT_TRUE(dashboard.waitFor([](const std::vector<MqttSubscriber::Message>& m) {
        return std::count_if(m.begin(), m.end(),
                             [](const auto& x) { return x.topic == "plant/round"; }) >= 2;
    })) << broker.log().toStdString();
}
} // namespace
