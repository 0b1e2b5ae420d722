// While a real logging run goes on (the program's own windows, dialogs, clock and event loop,
// offscreen, against meter-sim, a round a second), the user opens every dialog the program
// still offers: the graph's print dialog stays open for seconds, the messages of commands
// refused while logging come up, and the commands whose dialogs would hold up the rounds
// (old logs, the directory, the password, the configuration windows left open) are found
// locked. The rounds must keep their schedule: one line a second, none lost, none bunched.
#include "app/QtPlatform.h"
#include "app/WindowSet.h"
#include "app/ZLMLoggerUIF.h"
#include "config/MeterLibraryForm.h"
#include "config/PLAdConfigForm.h"
#include "sim/support/MeterSimProcess.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"
#include "tools/SCBoard.h"
#include "tools/SetParity.h"
#include "tools/SetRTOFrm.h"
#include "views/ChartForm.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QMenu>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {
template <typename Dialog> QList<Dialog*> open() {
    QList<Dialog*> found;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* d = qobject_cast<Dialog*>(w); d && d->isVisible()) found << d;
    }
    return found;
}

TEST(DialogsWhileLogging, RoundsKeepTheirScheduleWhileTheUserOpensEveryDialogOnOffer) {
    qunsetenv("CORVANE_PROMPT_LOG"); // the real dialogs
    const QString kTcp = loopbackForThisTest();
    TempDir root, user;
    MeterSimProcess sim({"--library", sourceFile("data/CVML.txt"), "--meter", kTcp + ":1:1",
                         "--meter", kTcp + ":2:1", "--tcp-port", "0", "--telnet-port", "-1"});
    ASSERT_TRUE(sim.ready()) << sim.diagnostics().toStdString();
    root.write("all/Zelmark/Corvane/CVDirectory.txt", {user.path() + '/'});
    root.write("all/Zelmark/Corvane/Corvane.ini",
               {"[ModbusTcp]", "Port=" + QString::number(sim.tcpPort(kTcp))});
    user.write("CVMLConfig.txt", {"V2.25", "FALSE", "FALSE", "1", "1", "20", "0", "L"});
    // One round a second, every round written (log economy 0).
    user.write("AdConfig.txt", {"Ad2.nn", "-1000",  "0",     "200",          "200", "1",
                                "TCP",    "Local",  "TRUE",  " A : " + kTcp, "2",   "1",
                                "1",      "-10000", "10000", "A001_1",       "1",   "2",
                                "-10000", "10000",  "A002_1"});

    Model m;
    QtPrompts prompts;
    SystemClock clock;
    QtEventLoop events;
    PlainTextArea memo;
    AppContext ctx{m, prompts, clock, events, memo};
    WindowSet windows(
        ctx, memo, PlatformFolders{root.file("all"), root.file("docs"), buildBinary("data")}, {});
    TZLMLoggerUIF& main = *windows.ZLMLoggerUIF;
    prompts.setParent(&main);
    // A box that waits for the user is answered (OK) and noted: while logging there must be
    // none.
    QStringList waitedFor;
    QTimer answering;
    QObject::connect(&answering, &QTimer::timeout, [&] {
        for (QMessageBox* box : open<QMessageBox>()) {
            if (!box->isModal()) continue;
            waitedFor << box->text();
            box->accept();
        }
    });
    answering.start(50);
    main.show();
    // Windows with questions of their own, left open from before going online.
    main.DeviceSelection->trigger();
    main.SCBoardAdapterCheck1->trigger();
    main.PLConfigMI->trigger();
    windows.PLAdConfigForm->MeasureResponseTimes1->trigger();
    windows.SetParity->show();
    ASSERT_TRUE(main.menuOnLineClick()) << qPrintable(waitedFor.join('\n'));
    waitedFor.clear();

    // The user's afternoon, in seconds after "Start Log".
    QElapsedTimer since;
    QStringList seen, failures;
    const std::vector<std::pair<int, std::function<void()>>> steps = {
        {2500,
         [&] {
             // The graph window came up with the first round; its print dialog opens.
             TChartForm& chart = *windows.ChartForm;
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
             for (QAction* a : {main.GraphOldLogs, main.DirectorySelection, main.PLConfigMI,
                                main.DeviceSelection, main.MeterConfig, main.InvokePassword,
                                main.SCBoardAdapterCheck1}) {
                 if (a->isEnabled()) failures << a->text() + " on offer";
             }
             for (QWidget* w : {static_cast<QWidget*>(windows.PLAdConfigForm.get()),
                                static_cast<QWidget*>(windows.MeterLibraryForm.get()),
                                static_cast<QWidget*>(windows.SetParity.get()),
                                static_cast<QWidget*>(windows.SetRTOFrm.get()),
                                static_cast<QWidget*>(windows.SCBoard.get())}) {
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
    };
    size_t next = 0;
    QTimer afternoon;
    QObject::connect(&afternoon, &QTimer::timeout, [&] {
        // Each step from a timer of its own: a dialog that did wait for the user would hold
        // up its step only, not the ones that follow.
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
        main.StopLogClick();
    });
    safety.start(40000);
    since.start();
    QTest::mouseClick(main.StartLog, Qt::LeftButton); // returns when logging has stopped
    const qint64 ranMs = since.elapsed();
    afternoon.stop();

    EXPECT_EQ(next, steps.size());
    EXPECT_TRUE(failures.isEmpty()) << qPrintable(failures.join('\n'));
    EXPECT_TRUE(waitedFor.isEmpty()) << qPrintable(waitedFor.join('\n'));
    EXPECT_TRUE(seen.contains("Data logging in progress!  Please stop logging before exiting."))
        << qPrintable(seen.join('\n'));
    EXPECT_TRUE(seen.contains("Logging in progress!  Please stop logging before exiting"));
    EXPECT_TRUE(
        seen.contains("Data logging in progress!  Please stop logging before going Offline."));

    // One line a second: each round's stamp about an interval after the last (a stamp has
    // 86 ms steps; a lost round makes a gap of two, bunched ones a gap of none), and as many
    // rounds as seconds went by.
    const QStringList lines = user.lines("ZLMCD2009.txt").mid(1);
    ASSERT_GE(lines.size(), 2);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const double gap = (lines[i].section('\t', 0, 0).toDouble() -
                            lines[i - 1].section('\t', 0, 0).toDouble()) *
                           86400;
        EXPECT_GT(gap, 0.5) << "round " << i << ": bunched";
        EXPECT_LT(gap, 1.5) << "round " << i << ": lost rounds before it";
    }
    EXPECT_GE(lines.size(), ranMs / 1000 - 1);
}
} // namespace
