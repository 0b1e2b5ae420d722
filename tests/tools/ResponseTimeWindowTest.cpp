// "Measure Meter Response Times" opened from the configuration window, with the program's own
// comms, against meter-sim meters that answer late by a known delay over a pty and over TCP.
#include "app/WindowLinks.h"

#include "base/WinPos.h"
#include "comms/ZLMLoggerCoreForm.h"
#include "config/PLAdConfigForm.h"
#include "sim/support/MeterSimProcess.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"
#include "support/TestPlatform.h"
#include "tools/SetRTOFrm.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>

#include <gtest/gtest.h>

namespace {
const QString kTcp = "127.0.0.86";

class ResponseTimeWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Meter 9 on the serial line is configured but not there.
        user.write("AdConfig.txt", {"Ad2.nn",  "-2000", "0",     "200",    "200",
                                    "2",       "TCP",   "Local", "TRUE",   " A : " + kTcp,
                                    "2",       "1",     "5",     "-10000", "10000",
                                    "A005_1",  "1",     "6",     "-10000", "10000",
                                    "A006_1",  "COM",   "Local", "TRUE",   " B : COM2",
                                    "3",       "1",     "7",     "-10000", "10000",
                                    "B007_1",  "31",    "8",     "-10000", "10000",
                                    "B008_31", "31",    "9",     "-10000", "10000",
                                    "B009_31"});
        sim = std::make_unique<MeterSimProcess>(
            QStringList{"--library", sourceFile("data/CVML.txt"), "--meter", kTcp + ":5:1",
                        "--meter", kTcp + ":6:1", "--meter", "COM2:7:1", "--meter", "COM2:8:31",
                        "--tcp-port", "0", "--pty-link", links.file("COM"), "--telnet-port", "-1"});
        ASSERT_TRUE(sim->ready()) << sim->diagnostics().toStdString();
        user.write("Corvane.ini", {"[SerialPorts]", "COM2=" + links.file("COM2"), "[ModbusTcp]",
                                   "Port=" + QString::number(sim->tcpPort(kTcp))});
        user.write("CVMLConfig.txt",
                   {"V2.25", "TRUE", "FALSE", "2", "1", "31", "20", "0", "L", "R"});
        app.ctx.site = SiteSettings::load(user.path());
        app.m.MainDirectory = sourceFile("data") + '/';
        linkResponseTimeWindow(rto, form);
        form.show();
        ASSERT_TRUE(form.MeasureResponseTimes1->isEnabled());
        form.MeasureResponseTimes1->trigger();
        ASSERT_TRUE(rto.isVisible());
    }
    // Measures the adapter and returns the largest response shown.
    int measure(QComboBox* select, QPushButton* button, QLabel* shown, const QString& address) {
        select->setCurrentIndex(select->findText(address));
        button->click();
        return shown->text().toInt();
    }

    TempDir user, links;
    TestApp app{user.path()};
    TWinPos winPos{app.prompts};
    TZLMLoggerCoreForm comms{app.ctx};
    TPLAdConfigForm form{app.ctx, winPos, comms};
    TSetRTOFrm rto{app.ctx, comms};
    std::unique_ptr<MeterSimProcess> sim;
};

TEST_F(ResponseTimeWindowTest, TheDelaysOfTheMetersAreMeasuredOnBothKindsOfAdapter) {
    EXPECT_EQ(rto.COMSelect->count(), 1);
    EXPECT_EQ(rto.IPSelect->count(), 1);
    EXPECT_EQ(rto.COMMeterlabel->text(), "3");
    EXPECT_EQ(rto.TCPMeterlabel->text(), "2");
    // COM: (3 + 1 totaliser) × 250 × 1.25 = 1250; TCP: (2 + 2) × 250 × 1.25 = 1250.
    EXPECT_EQ(rto.MinLogInt->text(), "2600");
    EXPECT_EQ(form.RMLI->text(), "2600");

    sim->command("fault COM2 7 delay 120");
    sim->command("fault " + kTcp + " 6 delay 180");
    rto.MeterCountedt->setValue(5); // more than there are: every meter is measured
    const int serial = measure(rto.COMSelect, rto.GetResponseTime, rto.ResponseTime, "COM2");
    // Within 10 ms below (the clocks of the two programs start at different moments) and
    // 150 ms above the delay (the frames on the line, a busy machine).
    EXPECT_GE(serial, 120 - 10);
    EXPECT_LT(serial, 120 + 150);
    EXPECT_EQ(rto.RecWaitCOM->text(), rto.ResponseTime->text());
    // Said while the measurement goes on, so without waiting for the user.
    EXPECT_EQ(app.prompts.notices,
              QStringList{"No response from Meter 9 while measuring response times."});
    const QString transcript = rto.MemoMain->toPlainText();
    for (const char* meter : {"Responses From Meter 7: ", "Responses From Meter 8: ",
                              "Responses From Meter 9: -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 "})
        EXPECT_TRUE(transcript.contains(meter)) << meter << "\n" << qPrintable(transcript);

    const int network = measure(rto.IPSelect, rto.GetRTO, rto.ResponseTimeTCP, kTcp);
    EXPECT_GE(network, 180 - 10);
    EXPECT_LT(network, 180 + 150);
    EXPECT_FALSE(app.m.ToolBusy);
    // Measuring only shows: the time-outs stay as they were.
    EXPECT_EQ(app.m.COMRTO, 200);
    EXPECT_EQ(app.m.TCPRTO, 200);
}

TEST_F(ResponseTimeWindowTest, AUserValueTakesEffectAtOnceAndMustBeSaved) {
    EXPECT_FALSE(form.hasUnsavedChanges());
    rto.UserWaitCOM->setValue(350);
    EXPECT_EQ(app.m.COMRTO, 350);
    EXPECT_EQ(rto.ConfigWaitCOM->text(), "350");
    // COM: 4 × 400 × 1.25 = 2000, TCP 1250: 3250 → 3300.
    EXPECT_EQ(rto.MinLogInt->text(), "3300");
    EXPECT_EQ(form.RMLI->text(), "3300");
    EXPECT_TRUE(form.hasUnsavedChanges());
    EXPECT_TRUE(rto.SaveCOMLbl->isVisible());

    app.prompts.messages.clear();
    rto.COMSelect->setCurrentIndex(-1);
    rto.GetResponseTime->click();
    EXPECT_EQ(app.prompts.messages, QStringList{"First select an adapter"});
}
} // namespace
