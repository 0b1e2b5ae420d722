// "Set System Parity and Stop Bits" with the program's comms against meter-sim: the parity
// written into every meter, the NET485 adapter set up again, the program's own setting saved.
#include "app/WindowLinks.h"

#include "app/QtPlatform.h"
#include "base/WinPos.h"
#include "comms/ZLMLoggerCoreForm.h"
#include "config/PLAdConfigForm.h"
#include "sim/support/MeterSimProcess.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"
#include "support/TestPlatform.h"
#include "tools/ParityFile.h"
#include "tools/SetParity.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

class ParityWindowTest : public ::testing::Test {
protected:
    const QString kTcp = loopbackForThisTest(); // the NET485 set-up port is a fixed one
    void start(const QStringList& comMeters) {
        // An AdConfig.txt with a TCP adapter holding meter 3 and a COM adapter holding the given
        // meters.
        QStringList config{"Ad2.nn",
                           "-2000",
                           "0",
                           "200",
                           "200",
                           "2",
                           "TCP",
                           "Local",
                           "TRUE",
                           " A : " + kTcp,
                           "1",
                           "1",
                           "3",
                           "-10000",
                           "10000",
                           "A003_1",
                           "COM",
                           "Local",
                           "TRUE",
                           " B : COM2",
                           QString::number(comMeters.size())};
        // Five lines for each COM meter, the last being its name, B followed by the number.
        for (const QString& n : comMeters)
            config << "1" << n << "-10000"
                   << "10000"
                   << "B" + n;
        user.write("AdConfig.txt", config);
        // The simulator has meters 5 and 7 on COM2, so any other COM number (9 below) goes
        // unanswered. Its telnet server listens on 9999 and logs each session to telnet.txt.
        sim = std::make_unique<MeterSimProcess>(
            QStringList{"--library", sourceFile("data/CVML.txt"), "--meter", kTcp + ":3:1",
                        "--meter", "COM2:5:1", "--meter", "COM2:7:1", "--tcp-port", "0",
                        "--pty-link", links.file("COM"), "--telnet-port", "9999",
                        "--telnet-idle-ms", "100", "--telnet-log", links.file("telnet.txt")});
        ASSERT_TRUE(sim->ready()) << sim->diagnostics().toStdString();
        user.write("Corvane.ini", {"[SerialPorts]", "COM2=" + links.file("COM2"), "[ModbusTcp]",
                                   "Port=" + QString::number(sim->tcpPort(kTcp))});
        user.write("CVMLConfig.txt", {"V2.25", "TRUE", "FALSE", "1", "1", "20", "0", "L"});
        app.ctx.site = SiteSettings::load(user.path());
        app.m.MainDirectory = sourceFile("data") + '/';
        // Read before linking, so the window opens on the saved setting, which is None when there
        // is no file.
        ReadParityFile(app.ctx);
        // Links the window to the configuration form and to the label that show the program's
        // parity.
        linkParityWindow(form, app.ctx, config_, mainParity);
        config_.show();
        form.show();
    }
    QString parityOf(const QString& adapter, int meter) {
        // Asks the simulator for one register of one meter; the reply is ok followed by the value,
        // as in ok 2.
        return sim->command(QString("get %1 %2 3 124").arg(adapter).arg(meter));
    }

    TempDir user, links;
    TestApp app{user.path()};
    TWinPos winPos{app.prompts};
    TZLMLoggerCoreForm comms{app.ctx};
    TPLAdConfigForm config_{app.ctx, winPos, comms};
    QLabel mainParity;
    TSetParity form{app.ctx, comms};
    std::unique_ptr<MeterSimProcess> sim;
};

TEST_F(ParityWindowTest, EveryMeterTheAdapterAndTheProgramMoveToEvenParity) {
    start({"5", "7"});
    ASSERT_TRUE(form.NoneRb->isChecked());
    // The grid follows the configuration: adapter names in column 0 and meter numbers in column 1,
    // one meter per row.
    EXPECT_EQ(form.ProgressGrid->item(0, 0)->text(), " A : " + kTcp);
    EXPECT_EQ(form.ProgressGrid->item(2, 1)->text(), "7");
    form.EvenRb->click();
    // Choosing a new parity marks the meters red until they are set.
    EXPECT_EQ(form.ProgressGrid->item(1, 1)->foreground().color(), QColor(255, 0, 0));

    form.MeterParityBtn->click();
    EXPECT_EQ(app.prompts.messages.last(),
              "Parities on all 3 meters changed to: Even.  Stop Bits = 2");
    // Even is written into every meter as the value 2, over TCP and over COM alike.
    for (const auto& [adapter, meter] :
         {std::pair{kTcp, 3}, std::pair{QString("COM2"), 5}, std::pair{QString("COM2"), 7}})
        EXPECT_EQ(parityOf(adapter, meter), "ok 2") << qPrintable(adapter) << meter;
    // A meter that has been set turns green.
    EXPECT_EQ(form.ProgressGrid->item(1, 1)->foreground().color(), QColor(0, 128, 0));
    EXPECT_TRUE(user.lines("PLDiagnostic.txt")
                    .last()
                    .endsWith("Parity: 3 out of 3meters set "
                              "for: Even"));

    app.prompts.answers = {true}; // the meters have been power-cycled
    form.CVParitybtn->click();
    // The adapter keeps the Modbus/TCP port it is polled on.
    EXPECT_EQ(sim->waitForLine("telnet-session"),
              "telnet-session " + kTcp + " <CR>1<CR>9600<CR>8<CR>E<CR>2<CR>0<CR>1<CR>" +
                  QString::number(sim->tcpPort(kTcp)) + "<CR>1<CR>1000<CR><CR>9<CR>");
    // The program takes the new setting only after the adapter set-up.
    EXPECT_EQ(app.prompts.messages.last(), " Corvane parity set to: Even.  Stop bits = 2");
    EXPECT_EQ(mainParity.text(), "Even  2");
    EXPECT_EQ(config_.CParitylbl->text(), "Even  2");
    // Saved as two lines, the parity and then the stop bits.
    EXPECT_EQ(user.lines("ParityFile.txt"), QStringList({"Even", "2"}));
    // The next start reads it back.
    TestApp next(user.path());
    ReadParityFile(next.ctx);
    EXPECT_EQ(next.m.SysParity, "Even");
    // Even is parity code 2.
    EXPECT_EQ(next.m.Parity, 2);
    // After a full run, the window closes without asking.
    EXPECT_TRUE(form.close());
}

TEST_F(ParityWindowTest, AMeterThatCannotBeSetIsCountedAndTheRestGoOn) {
    start({"5", "9", "7"}); // 9 is not there
    form.EvenRb->click();
    form.MeterParityBtn->click();
    // The failure for meter 9 is told, and the other meters are still set.
    EXPECT_TRUE(app.prompts.messages.contains("Could not set value (2) in Meter 9"));
    // Four meters in all: 3 over TCP plus 5, 9 and 7 on COM2, with only 9 failing.
    EXPECT_EQ(app.prompts.messages.last(),
              "3 out of 4 meters set for: Even\n\rTry repeating the changes - otherwise contact "
              "Zelmark");
    EXPECT_EQ(parityOf("COM2", 7), "ok 2");

    // Stop bits: 3 is put back to 2, 0 is taken.
    form.Edit1->setText("3");
    // Called by hand after each setText, as the window does when the text changes.
    form.Edit1Change();
    EXPECT_EQ(app.prompts.messages.last(), "Invalid value for stop-bits - set to 2.");
    EXPECT_EQ(form.Edit1->text(), "2");
    form.Edit1->setText("0");
    form.Edit1Change();
    EXPECT_EQ(app.m.TempStopBits, 0);

    app.prompts.answers = {false}; // Cancel: stay
    // close returns false when the user cancels the warning about the meters' unsaved parity.
    EXPECT_FALSE(form.close());
    EXPECT_EQ(app.prompts.messages.last(),
              "Values changed but \n\r Set CV Parities has not been run\n\rExit anyway?");
}

TEST_F(ParityWindowTest, AClickWhileTheAdapterRestartsStartsNoSecondSetUp) {
    start({"5"});
    // The app's event pumping goes through Qt's real loop, so clicks queued by the timer are
    // delivered while the code waits.
    QtEventLoop qt; // the windows really get their events, clicks included
    app.events.pass = &qt;
    form.EvenRb->click();
    form.MeterParityBtn->click();
    // Setting the meters enables the button that sets up the adapter.
    ASSERT_TRUE(form.CVParitybtn->isEnabled());

    // While the adapter restarts (its message has just been shown) the user clicks "Set CV
    // Parities" again.
    const QString restarting = "NET485 at " + kTcp + " reconfigured";
    int clicked = 0;
    // Runs on every pass of the event loop (interval 0) and clicks only once, after the restart
    // message has appeared.
    QTimer impatient;
    QObject::connect(&impatient, &QTimer::timeout, [&] {
        if (clicked > 0 || app.prompts.messages.isEmpty() ||
            !app.prompts.messages.last().startsWith(restarting))
            return;
        ++clicked;
        QTest::mouseClick(form.CVParitybtn, Qt::LeftButton);
    });
    impatient.start(0);
    // A second yes stands ready in case the extra click reached the prompt; the counts below check
    // that it did not.
    app.prompts.answers = {true, true}; // the meters have been power-cycled
    // Returns only after the whole set-up has run, including the timer's click inside it.
    QTest::mouseClick(form.CVParitybtn, Qt::LeftButton);
    impatient.stop();

    EXPECT_EQ(clicked, 1) << "the click came during the restart";
    EXPECT_EQ(app.prompts.messages.count("Have the meters been power-cycled?"), 1);
    // One line in the simulator's telnet log means one session.
    EXPECT_EQ(links.lines("telnet.txt").size(), 1) << "the script was typed once";
    EXPECT_EQ(app.prompts.messages.last(), " Corvane parity set to: Even.  Stop bits = 2");
    // Afterwards a click works as ever: the button is not left dead.
    app.prompts.answers = {true};
    QTest::mouseClick(form.CVParitybtn, Qt::LeftButton);
    // The new click asks again, so the count goes from 1 to 2.
    EXPECT_EQ(app.prompts.messages.count("Have the meters been power-cycled?"), 2);
}
} // namespace
