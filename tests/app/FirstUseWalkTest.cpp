// A new user's first session, as the main window's welcome text leads it, on the real
// windows offscreen against meter-sim with a network adapter (a NET485 that still needs
// setting up) on a port of its own and a serial one on a pty: choose the parameters, add the
// adapters, set where they are (the serial device and the Modbus/TCP port) in the
// configuration window, test them, scan for the meters, set limits and a 2-second interval,
// save and start logging, stop, exit. Nothing is written by hand: no Corvane.ini, no
// restart. The files each step writes are checked as the step ends.
#include "app/QtPlatform.h"
#include "app/WindowSet.h"
#include "app/ZLMLoggerUIF.h"
#include "base/TextFile.h"
#include "config/MeterLibraryForm.h"
#include "config/PLAdConfigForm.h"
#include "sim/support/MeterSimProcess.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"
#include "support/TestPlatform.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {
const QString kTcp = "127.0.0.91";

class FirstUseWalkTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Flow meter 1 and pressure meter 2 on the network adapter, flow meter 1 on COM2.
        sim = std::make_unique<MeterSimProcess>(
            QStringList{"--library", sourceFile("data/CVML.txt"), "--meter", kTcp + ":1:1",
                        "--meter", kTcp + ":2:28", "--meter", "COM2:1:1", "--tcp-port", "0",
                        "--pty-link", links.file("COM"), "--telnet-port", "9999",
                        "--telnet-idle-ms", "100", "--step-ms", "0"});
        ASSERT_TRUE(sim->ready()) << sim->diagnostics().toStdString();
    }
    QString siteFile() const { return root.file("all/Zelmark/Corvane/Corvane.ini"); }
    QString user(const QString& name) const { return root.file("docs/Zelmark/Corvane/" + name); }
    QStringList userLines(const QString& name) const {
        return TextFile::readLines(user(name)).value_or(QStringList{});
    }
    // Types into a grid cell as a user does.
    static void type(QTableWidget* grid, int row, int column, const QString& text) {
        QTableWidgetItem* item = grid->item(row, column);
        if (!item) grid->setItem(row, column, item = new QTableWidgetItem);
        item->setText(text);
    }
    // Scans the adapter of this SelectAd item and aborts once the scan reaches `stopAt`, as a
    // user does when the meters have been found.
    static void scan(TPLAdConfigForm& config, int item, int stopAt) {
        config.SelectAd->setCurrentIndex(item);
        emit config.SelectAd->activated(item);
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (config.LookingFor->text().toInt() >= stopAt) config.AbortBtn->click();
        });
        watch.start(0);
        config.AutoScan->click();
    }

    // With CORVANE_WALK_SHOTS set to a folder (and a real display), a picture of the screen
    // after each step, to look at.
    static void shot(const QString& name) {
        const QString dir = qEnvironmentVariable("CORVANE_WALK_SHOTS");
        if (dir.isEmpty()) return;
        QApplication::processEvents();
        QGuiApplication::primaryScreen()->grabWindow(0).save(dir + '/' + name + ".png");
    }
    static QString tenths(const QString& reply) {
        return QString::number(reply.section(' ', 1).toDouble() / 10, 'f', 2);
    }

    TempDir root, links;
    std::unique_ptr<MeterSimProcess> sim;
};

TEST_F(FirstUseWalkTest, FromAnEmptyUserDirectoryToThreeLoggedRounds) {
    Model m;
    TestPrompts prompts; // every question answered OK / Yes
    SystemClock clock;
    QtEventLoop events;
    PlainTextArea memo;
    AppContext ctx{m, prompts, clock, events, memo};
    const PlatformFolders folders{root.file("all"), root.file("docs"), buildBinary("data")};
    WindowSet windows(ctx, memo, folders, {});
    TZLMLoggerUIF& main = *windows.ZLMLoggerUIF;
    main.show();
    EXPECT_TRUE(main.MemoMain->toPlainText().contains("Welcome, new user!"));

    // Options: Meter / Param Selection — flow (the default first pick) and pressure in psig.
    ASSERT_TRUE(main.DeviceSelection->isEnabled());
    main.DeviceSelection->trigger();
    TMeterLibraryForm& selection = *windows.MeterLibraryForm;
    ASSERT_TRUE(selection.isVisible());
    QComboBox* row1 = selection.DSelect[1];
    const int psig = row1->findText(selection.library().DropDowns[27]);
    ASSERT_GT(psig, 0);
    row1->setCurrentIndex(psig);
    emit row1->activated(psig);
    prompts.messages.clear();
    shot("1-selection");
    selection.SaveandExitbtn->click();
    EXPECT_EQ(userLines("CVMLConfig.txt").mid(3, 3), QStringList({"2", "1", "28"}));

    // It leads on to Adapter / Meter Config, in its first-use steps.
    TPLAdConfigForm& config = *windows.PLAdConfigForm;
    ASSERT_TRUE(config.isVisible());
    ASSERT_TRUE(config.Instructions->isVisible());
    type(config.AdAddrsGrid, 0, 1, kTcp);
    type(config.AdAddrsGrid, 1, 1, "COM2");
    config.AdAddrsGridExit();
    // Where they are: the serial device behind COM2 and the adapter's Modbus/TCP port.
    ASSERT_EQ(config.ComDevicesGrid->rowCount(), 1);
    ASSERT_EQ(config.ComDevicesGrid->item(0, 0)->text(), "COM2");
    type(config.ComDevicesGrid, 0, 1, links.file("COM2"));
    const QString port = QString::number(sim->tcpPort(kTcp));
    config.TcpPortEdit->selectAll();
    QTest::keyClicks(config.TcpPortEdit, port);
    QTest::keyClick(config.TcpPortEdit, Qt::Key_Return);
    shot("2-where-the-meters-are");
    EXPECT_TRUE(TextFile::readLines(siteFile())
                    .value_or(QStringList{})
                    .contains("COM2=" + links.file("COM2")));
    prompts.messages.clear();
    config.TestConnections->click();
    shot("3-connections-tested");
    EXPECT_EQ(prompts.messages.last(), "All adapters connected OK");
    // Asked first, with the port polled; then set up.
    ASSERT_EQ(prompts.messages.size(), 3) << qPrintable(prompts.messages.join('\n'));
    EXPECT_TRUE(prompts.messages[0].startsWith("Set up the NET485 adapter at " + kTcp +
                                               " for Modbus/TCP port " + port + ","));
    EXPECT_TRUE(prompts.messages[1].startsWith("NET485 at " + kTcp + " reconfigured"));
    EXPECT_TRUE(sim->waitForLine("telnet-session").contains("<CR>" + port + "<CR>"));
    EXPECT_TRUE(config.AddAdapter->isChecked());

    scan(config, 0, 3);
    shot("4-network-adapter-scanned");
    EXPECT_EQ(config.MetersGrid->item(0, 4)->text(), "A001_1");
    EXPECT_EQ(config.MetersGrid->item(1, 4)->text(), "A002_28");
    EXPECT_TRUE(config.ClickAutoScan->isChecked());
    type(config.MetersGrid, 0, 2, "10");
    type(config.MetersGrid, 0, 3, "900");
    scan(config, 1, 2); // storing adapter A's grid on the way
    EXPECT_EQ(config.MetersGrid->item(0, 4)->text(), "B001_1");
    config.LogInterval->setText("2");
    config.LogIntervalExit();
    config.LogIntUnits->setCurrentText("seconds");
    config.CheckGrid->click();
    shot("5-ready-to-save");
    ASSERT_TRUE(config.SaveAndLogBtn->isEnabled());

    // Save and start logging; Stop Log once three rounds are in the combined log.
    QTimer stopper;
    QObject::connect(&stopper, &QTimer::timeout, [&] {
        if (userLines("ZLMCD2009.txt").size() < 4) return;
        EXPECT_FALSE(main.StartLog->isEnabled()) << "while logging";
        shot("6-logging");
        main.StopLog->click();
    });
    stopper.start(100);
    config.SaveAndLogBtn->click();
    stopper.stop();

    const QStringList adConfig = userLines("AdConfig.txt");
    EXPECT_EQ(adConfig.mid(1, 1), QStringList{"-2000"}) << qPrintable(adConfig.join('|'));
    EXPECT_TRUE(adConfig.contains(" A : " + kTcp));
    EXPECT_TRUE(adConfig.contains(" B : COM2"));
    for (const char* label : {"A001_1", "A002_28", "B001_1"})
        EXPECT_TRUE(adConfig.contains(label)) << label;
    const QStringList log = userLines("ZLMCD2009.txt");
    ASSERT_GE(log.size(), 4) << qPrintable(prompts.messages.join('\n'));
    EXPECT_TRUE(log[0].contains("A001_1\tA002_28\tB001_1\t")) << qPrintable(log[0]);
    for (const QString& line : log.mid(1)) {
        const QStringList cells = line.split('\t');
        ASSERT_GE(cells.size(), 4) << qPrintable(line);
        // The flow meters' values as the meters hold them; the pressure is there.
        EXPECT_EQ(cells[1], tenths(sim->command("get " + kTcp + " 1 4 0")));
        EXPECT_GT(cells[2].toDouble(), 0) << qPrintable(line);
        EXPECT_EQ(cells[3], tenths(sim->command("get COM2 1 4 0")));
    }
    EXPECT_FALSE(m.Logging);
    EXPECT_TRUE(main.StartLog->isEnabled()) << "stopped, still online";

    // Line / Exit.
    main.menuOfflineClick();
    EXPECT_TRUE(main.close());
    EXPECT_TRUE(events.quitRequested());
}
} // namespace
