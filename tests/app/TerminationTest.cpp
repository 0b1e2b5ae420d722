// SIGTERM in the states the real program cannot be driven into from outside: a window with
// changes not saved, an automatic scan, a response-time measurement. The real windows run
// offscreen with the program's own dialogs, clock and event loop, against meter-sim; the
// signal goes through the program's own handler, while the user's click is being handled
// where the user would have clicked. The program must end within a few seconds with code 0,
// name what was not saved, and leave the user's files as they were.
#include "app/QtPlatform.h"
#include "app/WindowSet.h"
#include "app/ZLMLoggerUIF.h"
#include "base/Version.h"
#include "config/MeterLibraryForm.h"
#include "config/PLAdConfigForm.h"
#include "sim/support/MeterSimProcess.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"
#include "tools/SetParity.h"
#include "tools/SetRTOFrm.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <map>
#include <unistd.h>

namespace {
// Clicks the button of the question box that opens next, as the user answers it.
void answerNextQuestion(QMessageBox::StandardButton answer) {
    QTimer::singleShot(0, [answer] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (box && box->isVisible() && box->button(answer))
                QTest::mouseClick(box->button(answer), Qt::LeftButton);
        }
    });
}

struct State {
    const char* name;
    // Brings the running program into the state, as its user does.
    std::function<void(WindowSet&)> enter;
    // True once the state has been reached (polled while events run).
    std::function<bool(WindowSet&, const Model&)> reached;
    // The window whose changes the diagnostics log must name as not saved (none: empty).
    QString unsaved;
};

class Termination : public ::testing::Test {
protected:
    const QString kTcp = loopbackForThisTest();

    void SetUp() override {
        qunsetenv("CORVANE_PROMPT_LOG"); // the real dialogs, as a user at the screen has them
        // Flow meter 1 answers on the network adapter; its meter 2 and the serial adapter's
        // meter 5 are configured but not there, so a scan or a measurement takes its time.
        sim = std::make_unique<MeterSimProcess>(
            QStringList{"--library", sourceFile("data/CVML.txt"), "--meter", kTcp + ":1:1",
                        "--meter", "COM2:6:1", "--tcp-port", "0", "--pty-link", links.file("COM"),
                        "--telnet-port", "9999", "--telnet-idle-ms", "100", "--step-ms", "0"});
        ASSERT_TRUE(sim->ready()) << sim->diagnostics().toStdString();
        root.write("all/Zelmark/Corvane/CVDirectory.txt", {user.path() + '/'});
        root.write("all/Zelmark/Corvane/Corvane.ini",
                   {"[SerialPorts]", "COM2=" + links.file("COM2"), "[ModbusTcp]",
                    "Port=" + QString::number(sim->tcpPort(kTcp))});
        user.write("CVMLConfig.txt", {"V2.25", "TRUE", "FALSE", "1", "1", "20", "0", "L"});
        user.write("AdConfig.txt", {"Ad2.nn", "-2000", "0",     "200",    "200",
                                    "2",      "TCP",   "Local", "TRUE",   " A : " + kTcp,
                                    "2",      "1",     "1",     "-10000", "10000",
                                    "A001_1", "1",     "2",     "-10000", "10000",
                                    "A002_1", "COM",   "Local", "TRUE",   " B : COM2",
                                    "1",      "1",     "5",     "-10000", "10000",
                                    "B005_1"});
        user.write("ParityFile.txt", {"None", "2"});
        for (const char* name : kUserFiles)
            before[name] = user.readRaw(name);
    }
    void TearDown() override {
        installTerminationHandler({});
        ::signal(SIGTERM, SIG_DFL);
        ::signal(SIGINT, SIG_DFL);
    }

    struct Ending {
        int code = -1;         // the event loop's; 99: the program did not end by itself
        qint64 afterMs = -1;   // from the signal; -1: the state was never reached
        QStringList stillOpen; // windows left on screen
    };
    // Runs the program from its start into the state and sends SIGTERM once it is there.
    Ending runAndTerminate(const State& state) {
        Model m;
        QtPrompts prompts;
        SystemClock clock;
        QtEventLoop events;
        PlainTextArea memo;
        AppContext ctx{m, prompts, clock, events, memo};
        installTerminationHandler([&] { endOnSignal(prompts, events); });
        WindowSet windows(ctx, memo,
                          PlatformFolders{root.file("all"), root.file("docs"), buildBinary("data")},
                          {});
        prompts.setParent(windows.ZLMLoggerUIF.get());
        windows.ZLMLoggerUIF->show();
        state.enter(windows);

        QElapsedTimer signalled;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (signalled.isValid() || !state.reached(windows, m)) return;
            signalled.start();
            ::kill(::getpid(), SIGTERM);
        });
        watch.start(10);
        // Only a safety net for a program that does not end: a scan is aborted, so the test
        // ends and fails.
        QTimer safety;
        safety.setSingleShot(true);
        QObject::connect(&safety, &QTimer::timeout, [&] {
            windows.PLAdConfigForm->AbortBtn->click();
            QCoreApplication::exit(99);
        });
        safety.start(30000);
        Ending end;
        end.code = QApplication::exec();
        end.afterMs = signalled.isValid() ? signalled.elapsed() : -1;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->isVisible()) end.stillOpen << w->windowTitle();
        }
        // A quit still queued must not end the next run's event loop.
        QCoreApplication::processEvents();
        return end;
    }

    static constexpr const char* kUserFiles[] = {"AdConfig.txt", "CVMLConfig.txt",
                                                 "ParityFile.txt"};
    TempDir root, user, links;
    std::unique_ptr<MeterSimProcess> sim;
    std::map<QString, QByteArray> before;
};

TEST_F(Termination, EndsPromptlyWithCodeZeroInEveryStateSavingNothingUnasked) {
    const auto openConfig = [](WindowSet& w) { w.ZLMLoggerUIF->PLConfigMI->trigger(); };
    const State states[] = {
        {"selection window with a changed option",
         [](WindowSet& w) {
             w.ZLMLoggerUIF->DeviceSelection->trigger();
             QTest::mouseClick(w.MeterLibraryForm->LogUsage, Qt::LeftButton);
         },
         [](WindowSet& w, const Model&) { return w.MeterLibraryForm->isVisible(); },
         "Meter and Parameter Selection"},
        {"configuration window with a changed interval",
         [&](WindowSet& w) {
             openConfig(w);
             TPLAdConfigForm& config = *w.PLAdConfigForm;
             config.LogInterval->selectAll();
             QTest::keyClicks(config.LogInterval, "5");
             QTest::keyClick(config.LogInterval, Qt::Key_Return);
         },
         [](WindowSet& w, const Model&) { return w.PLAdConfigForm->hasUnsavedChanges(); },
         "Meter / Adapter Configuration"},
        {"parity window with a new parity not yet set",
         [&](WindowSet& w) {
             openConfig(w);
             answerNextQuestion(QMessageBox::Yes); // "Values do not need to be set ..."
             w.PLAdConfigForm->NonStandardParities1->trigger();
             // On the button's circle: a wide radio button takes no click right of its text.
             QRadioButton* even = w.SetParity->EvenRb;
             QTest::mouseClick(even, Qt::LeftButton, {}, QPoint(6, even->height() / 2));
         },
         [](WindowSet& w, const Model&) { return w.SetParity->HasChanged; },
         "Set System Parity and Stop Bits"},
        {"response-time window with a changed time-out",
         [&](WindowSet& w) {
             openConfig(w);
             w.PLAdConfigForm->MeasureResponseTimes1->trigger();
             w.SetRTOFrm->UserWaitCOM->setValue(350); // as typed: the configuration changes
         },
         [](WindowSet& w, const Model& m) { return w.SetRTOFrm->isVisible() && m.COMRTO == 350; },
         "Meter / Adapter Configuration"},
        {"NET485 restarting after its set-up",
         [&](WindowSet& w) {
             openConfig(w);
             TPLAdConfigForm& config = *w.PLAdConfigForm;
             for (Ad& ad : config.editor().CAds)
                 ad.AdConfigured = false; // as a new adapter is
             // The user says Yes to the set-up and OK to "wait 5 seconds".
             auto* answer = new QTimer(w.ZLMLoggerUIF.get());
             QObject::connect(answer, &QTimer::timeout, [] {
                 for (QWidget* top : QApplication::topLevelWidgets()) {
                     auto* box = qobject_cast<QMessageBox*>(top);
                     if (!box || !box->isVisible()) continue;
                     for (auto button : {QMessageBox::Yes, QMessageBox::Ok})
                         if (box->button(button)) box->button(button)->click();
                 }
             });
             answer->start(10);
             QTimer::singleShot(
                 0, [&config] { QTest::mouseClick(config.TestConnections, Qt::LeftButton); });
         },
         [](WindowSet& w, const Model&) {
             return w.PLAdConfigForm->TryConnectLbl->text().startsWith("Rebooting");
         },
         ""},
        {"automatic scan of the network adapter",
         [&](WindowSet& w) {
             openConfig(w);
             // Clicked once the event loop runs, as the user clicks: the scan runs inside.
             QTimer::singleShot(
                 0, [&w] { QTest::mouseClick(w.PLAdConfigForm->AutoScan, Qt::LeftButton); });
         },
         // Past the meter that answers, waiting for the ones that never will.
         [](WindowSet& w, const Model& m) {
             return m.ToolBusy && w.PLAdConfigForm->LookingFor->text().toInt() >= 2;
         },
         ""},
        {"response-time measurement of the network adapter",
         [&](WindowSet& w) {
             openConfig(w);
             w.PLAdConfigForm->MeasureResponseTimes1->trigger();
             TSetRTOFrm& rto = *w.SetRTOFrm;
             rto.IPSelect->setCurrentIndex(rto.IPSelect->findText(kTcp));
             QTimer::singleShot(0, [&rto] { QTest::mouseClick(rto.GetRTO, Qt::LeftButton); });
         },
         [](WindowSet& w, const Model& m) {
             return m.ToolBusy && w.SetRTOFrm->RecWaitTCP->text().size() >= 2;
         },
         ""},
    };
    for (const State& state : states) {
        SCOPED_TRACE(state.name);
        const qsizetype diagnostics0 = user.lines("PLDiagnostic.txt").size();
        const Ending end = runAndTerminate(state);
        ASSERT_GE(end.afterMs, 0) << "the state was never reached";
        EXPECT_EQ(end.code, 0);
        EXPECT_LT(end.afterMs, 5000) << "ms from the signal to the end";
        EXPECT_TRUE(end.stillOpen.isEmpty()) << qPrintable(end.stillOpen.join(", "));

        const QStringList diag = user.lines("PLDiagnostic.txt").mid(diagnostics0);
        const QStringList dropped = diag.filter("\tTerminated without saving the changes in\t");
        if (QString(state.unsaved).isEmpty()) {
            EXPECT_TRUE(dropped.isEmpty()) << qPrintable(dropped.join('\n'));
        } else if (dropped.size() != 1) {
            ADD_FAILURE() << "no single line for what was dropped: " << qPrintable(diag.join('\n'));
        } else {
            EXPECT_TRUE(dropped[0].endsWith("\t" + state.unsaved)) << qPrintable(dropped[0]);
            EXPECT_LT(diag.indexOf(dropped[0]),
                      diag.indexOf(QRegularExpression(".* " + VersionText() + " terminated$")))
                << "named before the program's last line";
        }
        EXPECT_EQ(diag.filter(" " + VersionText() + " terminated").size(), 1)
            << qPrintable(diag.join('\n'));
        EXPECT_TRUE(diag.filter("has no meters").isEmpty()) << "a scan cut short found nothing";
        for (const char* name : kUserFiles)
            EXPECT_EQ(user.readRaw(name), before[name]) << name << " is as it was";
        const QByteArray log = user.readRaw("PLDiagnostic.txt");
        EXPECT_TRUE(log.endsWith("\r\n"));
        EXPECT_EQ(log.count("\r\n"), log.count('\n')) << "whole lines only";
    }
}
} // namespace
