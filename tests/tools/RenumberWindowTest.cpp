// "Corvane Meter Renumbering" with the program's comms against meter-sim's flow meters over a
// pty and TCP, with and without the button inside the meter held.
#include "app/WindowLinks.h"
#include "tools/MeterRegisters.h"

#include "comms/ZLMLoggerCoreForm.h"
#include "sim/support/MeterSimProcess.h"
#include "support/ModelBuilder.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"
#include "support/TestPlatform.h"
#include "tools/MeterConfigForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

namespace {
// A fixed loopback address for the TCP adapter; the simulator's meter 3 answers there.
const QString kTcp = "127.0.0.87";

class RenumberWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Meters 5 and 7 on COM2 and meter 3 over TCP, matching the model built below.
        sim = std::make_unique<MeterSimProcess>(
            QStringList{"--library", sourceFile("data/CVML.txt"), "--meter", "COM2:5:1", "--meter",
                        "COM2:7:1", "--meter", kTcp + ":3:1", "--tcp-port", "0", "--pty-link",
                        links.file("COM"), "--telnet-port", "-1"});
        ASSERT_TRUE(sim->ready()) << sim->diagnostics().toStdString();
        user.write("Corvane.ini", {"[SerialPorts]", "COM2=" + links.file("COM2"), "[ModbusTcp]",
                                   "Port=" + QString::number(sim->tcpPort(kTcp))});
        app.ctx.site = SiteSettings::load(user.path());
        selectParams(app.m, {{"1", "Usage"}});
        // The model has adapter A on COM2 with meters 5 and 7, and adapter B over TCP with meter
        // 3.
        const int com = addAdapter(app.m, "COM", " A : COM2");
        addMeter(app.m, com, "A5", "1", 5);
        addMeter(app.m, com, "A7", "1", 7);
        addMeter(app.m, addAdapter(app.m, "TCP", " B : " + kTcp), "B3", "1", 3);
        // The window hides status while it is open and shows it again when it is hidden, as the
        // first test checks.
        linkRenumberWindow(form, status, bars);
        status.show();
        form.show();
        // Opening with this model shows no message.
        ASSERT_EQ(app.prompts.messages, QStringList());
    }
    static QStringList items(const QComboBox* box) {
        QStringList l;
        for (int i = 0; i < box->count(); ++i)
            l << box->itemText(i);
        return l;
    }
    // Types the text and, when it is one of the list's items, selects it as a user's pick would;
    // text not in the list stays typed only.
    void choose(QComboBox* box, const QString& text) {
        box->setEditText(text);
        const int i = box->findText(text);
        if (i >= 0) {
            box->setCurrentIndex(i);
            // setCurrentIndex does not emit activated, so the signal is emitted here by hand.
            emit box->activated(i);
        }
    }
    // Pings a number on COM2 directly through the comms; 1 means it answered.
    bool answers(int number) { return pingMeter(app.ctx, comms, "COM2", number) == 1; }

    TempDir user, links;
    TestApp app{user.path()};
    TZLMLoggerCoreForm comms{app.ctx};
    QWidget status, bars;
    // Built after comms, which it takes.
    TMeterConfigForm form{app.ctx, comms};
    std::unique_ptr<MeterSimProcess> sim;
};

TEST_F(RenumberWindowTest, StepWiseTheMeterIsPingedTheNewNumberCheckedAndWrittenWithTheButton) {
    EXPECT_FALSE(status.isVisible()) << "hidden while renumbering";
    EXPECT_EQ(items(form.SelectAd), QStringList({" A : COM2", " B : " + kTcp}));
    EXPECT_EQ(items(form.MeterToChange), QStringList({"5", "7"}));
    choose(form.MeterToChange, "5");
    form.PingMeter->click();
    EXPECT_TRUE(form.PingOK->isChecked());
    // The new number stays closed until the meter's details have been sent and received.
    EXPECT_FALSE(form.NewMeterNumber->isEnabled());
    form.SendRec->click();
    ASSERT_TRUE(form.NewMeterNumber->isEnabled());
    EXPECT_FALSE(items(form.NewMeterNumber).contains("5"));
    EXPECT_FALSE(items(form.NewMeterNumber).contains("7"));
    // 244 is the 246 possible numbers less the two already on COM2 (5 and 7).
    EXPECT_EQ(items(form.NewMeterNumber).size(), 244);

    // Numbers that are no meter numbers, or one already answering, are refused unsent.
    const std::pair<QString, QString> refused[] = {
        {"0", "New Meter Number must be 1 - 246, not 0"},
        {"247", "New Meter Number must be 1 - 246, not 247"},
        {"x", "Invalid New Meter Number - must be an integer"},
        {"7", "Meter Number 7 already on the network"}};
    for (const auto& [number, message] : refused) {
        choose(form.NewMeterNumber, number);
        // Enabled by hand so each refused number reaches the check even if the window disabled it.
        form.CheckNewMeterNumber->setEnabled(true);
        form.CheckNewMeterNumber->click();
        EXPECT_EQ(app.prompts.messages.last(), message);
        EXPECT_FALSE(form.SetMeterNumber->isEnabled()) << qPrintable(number);
    }
    choose(form.NewMeterNumber, "9");
    EXPECT_TRUE(form.CheckNewMeterNumber->isEnabled());
    form.CheckNewMeterNumber->click();
    EXPECT_TRUE(form.NewNoOK->isChecked());
    ASSERT_TRUE(form.SetMeterNumber->isEnabled());

    // Nobody holds the button: nothing changes.
    form.SetMeterNumber->click();
    EXPECT_EQ(app.prompts.messages.last(),
              "Change was NOT successful - did you press and hold the button?");
    EXPECT_TRUE(user.lines("PLDiagnostic.txt")
                    .last()
                    .endsWith("Meter number change unsuccessful: \t5 to 9"));
    // Meter 5 still answers under its old number.
    EXPECT_TRUE(answers(5));

    // Holding meter 5's button lets the write take effect; the button is then released under the
    // new number 9.
    ASSERT_EQ(sim->command("button COM2 5 on"), "ok");
    form.SetMeterNumber->click();
    ASSERT_EQ(sim->command("button COM2 9 off"), "ok");
    EXPECT_EQ(app.prompts.messages.last(), "Changed OK - Meter 5 changed to Meter 9");
    EXPECT_EQ(form.ChangeResult->text(), "Meter 5 changed to Meter 9");
    EXPECT_TRUE(user.lines("PLDiagnostic.txt").last().endsWith("Meter number changed: \t5 to 9"));
    // The configured entry changes in place and keeps its position before 7.
    EXPECT_EQ(app.m.Ads[0].Number, (std::vector<int>{9, 7}));
    EXPECT_EQ(items(form.MeterToChange), QStringList({"9", "7"}));
    EXPECT_TRUE(answers(9));
    EXPECT_FALSE(answers(5));

    form.hide();
    EXPECT_TRUE(status.isVisible()) << "back when renumbering ends";
}

TEST_F(RenumberWindowTest, AMeterThatDoesNotAnswerTheTheNextStepsStayClosed) {
    // 12 is neither configured nor simulated.
    choose(form.MeterToChange, "12");
    form.PingMeter->click();
    EXPECT_EQ(app.prompts.messages.last(), "No response from meter 12");
    EXPECT_FALSE(form.PingOK->isChecked());
    // Without an answer to the ping, the following steps stay disabled.
    EXPECT_FALSE(form.SendRec->isEnabled());
    EXPECT_FALSE(form.NewMeterNumber->isEnabled());
}

TEST_F(RenumberWindowTest, FastChangeWritesWithoutChecksOnBothKindsOfAdapter) {
    // Fast change enables Set at once and skips the ping and the checks.
    form.FastChange->click();
    EXPECT_TRUE(
        form.Instructions->toPlainText().startsWith("UNDER THIS OPTION NOTHING IS CHECKED!"));
    EXPECT_FALSE(form.PingMeter->isEnabled());
    ASSERT_TRUE(form.SetMeterNumber->isEnabled());
    ASSERT_EQ(sim->command("button COM2 7 on"), "ok");
    form.NewMeterNumber->setEditText("11");
    form.SetMeterNumber->click();
    ASSERT_EQ(sim->command("button COM2 11 off"), "ok");
    // The empty place in the message is the old number, which a fast change does not know.
    EXPECT_EQ(app.prompts.messages.last(), "Changed OK - Meter  changed to Meter 11");
    EXPECT_TRUE(answers(11));
    // Which meter had its button held is not known here: no configured entry is changed.
    EXPECT_EQ(app.m.Ads[0].Number, (std::vector<int>{5, 7}));

    // Switches to adapter B and runs its selection handler, so the next fast change goes over TCP.
    form.SelectAd->setCurrentIndex(1);
    form.SelectAdSelect(1);
    ASSERT_EQ(sim->command("button " + kTcp + " 3 on"), "ok");
    form.NewMeterNumber->setEditText("4");
    form.SetMeterNumber->click();
    ASSERT_EQ(sim->command("button " + kTcp + " 4 off"), "ok");
    EXPECT_EQ(app.prompts.messages.last(), "Changed OK - Meter  changed to Meter 4");
    // Pinged over TCP this time, because answers() only asks COM2.
    EXPECT_EQ(pingMeter(app.ctx, comms, kTcp, 4), 1);
    EXPECT_EQ(app.m.Ads[0].Number, (std::vector<int>{5, 7}));
    // Neither adapter's configured numbers change.
    EXPECT_EQ(app.m.Ads[1].Number, (std::vector<int>{3}));
}

TEST_F(RenumberWindowTest, AnEarlierPingNamesNoMeterForAFastChange) {
    // Meter 5 pinged step-wise, then meter 7 renumbered fast: the ping was not about it.
    choose(form.MeterToChange, "5");
    form.PingMeter->click();
    ASSERT_TRUE(form.PingOK->isChecked());
    form.FastChange->click();
    ASSERT_EQ(sim->command("button COM2 7 on"), "ok");
    form.NewMeterNumber->setEditText("11");
    form.SetMeterNumber->click();
    ASSERT_EQ(sim->command("button COM2 11 off"), "ok");
    ASSERT_EQ(app.prompts.messages.last(), "Changed OK - Meter  changed to Meter 11");
    // The earlier ping of meter 5 is not taken to name the renumbered meter, so no entry changes.
    EXPECT_EQ(app.m.Ads[0].Number, (std::vector<int>{5, 7}));
}
} // namespace
