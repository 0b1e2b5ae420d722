// "SC Board / Adapter Check" with the program's comms against a meter played by hand on a
// socat pty pair: a board test with a known flow and usage growth, then an adapter test
// against that reference.
#include "app/WindowLinks.h"

#include "base/WinPos.h"
#include "comms/ModbusFrame.h"
#include "comms/ZLMLoggerCoreForm.h"
#include "config/PLAdConfigForm.h"
#include "sim/support/ScriptedMeter.h"
#include "sim/support/SocatPair.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"
#include "support/TestPlatform.h"
#include "tools/SCBoard.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {
// Turns hex text into a reply and appends its Modbus CRC, so each scripted reply passes the
// program's frame check.
QByteArray frame(const char* hex) {
    QByteArray f = QByteArray::fromHex(hex);
    ModbusFrame::appendCrc(f);
    return f;
}

class BoardTestWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The pty pair must exist before COM2 is mapped onto one of its ends.
        ASSERT_TRUE(pair.ready());
        // The program's COM2 opens the pair's first end, and the scripted meter answers on the
        // other.
        user.write("Corvane.ini", {"[SerialPorts]", "COM2=" + pair.a()});
        app.ctx.site = SiteSettings::load(user.path());
        // The window's data files come from the source tree's data directory.
        app.m.MainDirectory = sourceFile("data") + '/';
        linkBoardTestWindow(board, app.ctx, config);
        board.show();
        // With no SCBoard.cfg in the user directory yet, showing the window brings exactly this
        // one message.
        ASSERT_EQ(app.prompts.messages,
                  QStringList{"No config file yet, it will be written when you exit the program"});
        // Typed in lower case with a space; AddressEntered tidies it to COM2.
        board.AdapterAddEdt->setText("com 2");
        ASSERT_TRUE(board.AddressEntered());
        board.MeterEdt->setText("1");
        ASSERT_TRUE(board.MeterEntered());
        // Usage is checked, so Continue also waits for the usage to grow.
        board.CheckUsageCB->setChecked(true);
    }
    // The diagnostics log in the user directory, one entry per line.
    QStringList diagnostics() const { return user.lines("PLDiagnostic.txt"); }

    // The members are built in order: the pty pair and the directory before the app that uses the
    // directory, and the comms before the windows that take them.
    SocatPair pair;
    TempDir user;
    TestApp app{user.path()};
    TWinPos winPos{app.prompts};
    TZLMLoggerCoreForm comms{app.ctx};
    TPLAdConfigForm config{app.ctx, winPos, comms};
    TSCBoard board{app.ctx, comms};
};

TEST_F(BoardTestWindowTest, ABoardWithTheTargetFlowAndGrowingUsageIsTheNextReference) {
    EXPECT_EQ(board.AdapterAddEdt->text(), "COM2");
    // With no saved settings, the adapter type is USOPTL4.
    EXPECT_EQ(board.AdapterType, "USOPTL4");
    // Flow 5000 tenths, then the usage 1000 and, 3.6 s later, 1003 (low half first).
    ScriptedMeter meter(pair.b(), {{frame("0104021388")},
                                   {frame("010404"
                                          "03E8"
                                          "0000")},
                                   {frame("010404"
                                          "03EB"
                                          "0000")},
                                   {frame("0104021388")}});
    // Go connects through COM2, and Continue is enabled only once the connection is made.
    board.GoBtn->click();
    EXPECT_EQ(board.AdConnectedLbl->text(), "Connected OK to COM2");
    ASSERT_TRUE(board.ContinueBtn->isEnabled());
    // The fake clock moves only when the code sleeps, so the time that passes is exactly the usage
    // wait the test slept.
    const QDateTime before = app.clock.now();
    board.ContinueBtn->click();
    // Matches usageWaitMs(500).
    EXPECT_EQ(before.msecsTo(app.clock.now()), 3600) << "the usage grows by 3 at flow 500";
    EXPECT_TRUE(board.FlowCB->isChecked());
    EXPECT_EQ(board.FlowErrLbl->text(), "Meter flow matches target (500)");
    EXPECT_TRUE(board.UsageCB->isChecked());
    EXPECT_EQ(board.UsageErrLbl->text(), "Usage matches meter flow");
    EXPECT_EQ(board.OverallLbl->text(), "OK");
    EXPECT_TRUE(diagnostics().last().endsWith(
        "  SC Board test successful - Meter No = 1.  Usage Checked = True"));
    EXPECT_EQ(board.LastMeterNo, 1);
    // LastFlow keeps the raw tenths (5000), while the labels show 500.
    EXPECT_EQ(board.LastFlow, 5000);

    // The adapter test reads the reference meter through the adapter.
    board.MeterEdt->setText("0");
    ASSERT_TRUE(board.MeterEntered());
    EXPECT_EQ(board.TestingLbl->text(), "Adapter");
    board.GoBtn->click();
    EXPECT_EQ(board.FlowErrLbl->text(), "Meter flow matches last value (500)");
    EXPECT_EQ(board.OverallLbl->text(), "OK");
    EXPECT_TRUE(diagnostics().last().endsWith(
        "  Adapter test successful - Adapter Type = USOPTL4 - Address = COM2"));
    // Four requests in all: three for the board test (flow and two usage reads) and one flow read
    // for the adapter test.
    EXPECT_EQ(meter.requests().size(), 4);

    // Closing keeps the settings and the reference for the next session.
    board.close();
    // Saved in the order of boardSettingsLines: meter 0, the address, the type, configure off (0),
    // usage check on (-1), target 500, reference meter 1 and flow 5000.
    EXPECT_EQ(user.lines("SCBoard.cfg"),
              QStringList({"0", "COM2", "USOPTL4", "0", "-1", "500", "1", "5000"}));
    EXPECT_TRUE(diagnostics().last().endsWith("  SCAdTest terminated"));
}

TEST_F(BoardTestWindowTest, FailuresAndLowFlowsAreToldAndClearTheReference) {
    // A meter that does not answer; then a flow of 5 whose usage would take 360 s.
    ScriptedMeter meter(pair.b(), {{QByteArray()}, {frame("0104020032")}});
    board.GoBtn->click();
    board.ContinueBtn->click();
    EXPECT_EQ(board.FlowErrLbl->text(), "No flow value from meter 1");
    EXPECT_EQ(board.OverallLbl->text(), "NOT OK");
    // A failed test clears the reference meter to -1.
    EXPECT_EQ(board.LastMeterNo, -1);

    // OK moves on to the next meter number, here 2.
    board.OKBtn->click();
    EXPECT_EQ(board.MeterEdt->text(), "2");
    board.MeterEdt->setText("1");
    board.MeterEntered();
    board.GoBtn->click();
    board.ContinueBtn->click();
    EXPECT_EQ(board.FlowErrLbl->text(), "Meter flow(5) does not match target (500)");
    EXPECT_EQ(board.UsageErrLbl->text(),
              "Usage not checked - would take 360 secs - meter flow too low");
    // A flow mismatch with unchecked usage is judged Unclear, not NOT OK.
    EXPECT_EQ(board.OverallLbl->text(), "Unclear");

    // An adapter test needs a good reference.
    board.LastMeterNo = -1;
    board.MeterEdt->setText("0");
    board.MeterEntered();
    app.prompts.messages.clear();
    board.GoBtn->click();
    // Exactly one message, the refusal.
    ASSERT_EQ(app.prompts.messages.size(), 1);
    EXPECT_TRUE(app.prompts.messages[0].startsWith(
        "Need to get a result from a 'good' Adapter and SC Board"));
}
} // namespace
