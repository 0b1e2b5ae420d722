// "Test Connections" in the configuration window, with the program's own tools, against
// meter-sim: a NET485 adapter set up over its set-up port, one without a set-up port, a
// serial adapter on a pty, and the adapters that cannot be reached.

#include "base/WinPos.h"
#include "comms/ZLMLoggerCoreForm.h"
#include "config/PLAdConfigForm.h"
#include "sim/support/MeterSimProcess.h"
#include "support/OddAdapter.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"
#include "support/TestPlatform.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include <gtest/gtest.h>

namespace {

// Each sim is given port 0, and the tests read the port it serves with tcpPort, so no Modbus/TCP
// port is fixed here.
std::unique_ptr<MeterSimProcess> startSim(const QStringList& arguments) {
    auto sim = std::make_unique<MeterSimProcess>(
        QStringList{"--library", sourceFile("data/CVML.txt"), "--tcp-port", "0", "--step-ms", "0"} +
        arguments);
    // EXPECT rather than ASSERT because the helper returns a value; a sim that failed to start is
    // reported with its diagnostics.
    EXPECT_TRUE(sim->ready()) << sim->diagnostics().toStdString();
    return sim;
}

class ConnectionTestTest : public ::testing::Test {
protected:
    // Each test's own addresses: the NET485 set-up port is a fixed one.
    const QString kNet485 = loopbackForThisTest(0);
    const QString kPlain = loopbackForThisTest(1); // a Modbus/TCP adapter without a set-up port
    // No sim serves this address, so the unreachable case can name it.
    const QString kNobody = loopbackForThisTest(2);

    // The kNet485 sim serves a meter at that address and one on COM2 through a pty link. It also
    // runs a set-up port on 9999 that logs each session to telnet.txt. The plain sim has its
    // set-up port turned off with -1.
    void SetUp() override {
        net485 = startSim({"--meter", kNet485 + ":5:1", "--meter", "COM2:7:1", "--pty-link",
                           links.file("COM"), "--telnet-port", "9999", "--telnet-version", "3.3",
                           "--telnet-idle-ms", "100", "--telnet-log", links.file("telnet.txt")});
        plain = startSim({"--meter", kPlain + ":5:1", "--telnet-port", "-1"});
        // COM2 points at the pty the kNet485 sim opens. The default Modbus/TCP port is that sim's
        // port, while kPlain alone is polled on the plain sim's port through AltPortAddress and
        // AltPort.
        user.write("Corvane.ini",
                   {"[SerialPorts]", "COM2=" + links.file("COM2"), "COM9=" + links.file("COM9"),
                    "[ModbusTcp]", "Port=" + QString::number(net485->tcpPort(kNet485)),
                    "AltPortAddress=" + kPlain,
                    "AltPort=" + QString::number(plain->tcpPort(kPlain))});
        // A selection file is written so that showing the form raises no missing-file message.
        user.write("CVMLConfig.txt", {"V2.25", "TRUE", "FALSE", "1", "1", "20", "0", "L"});
        // The settings are loaded only after the settings file is written, so the form sees these
        // ports and devices.
        app.ctx.site = SiteSettings::load(user.path());
        app.m.MainDirectory = sourceFile("data") + '/';
        // The parity and stop bits set here show up in the set-up question and the set-up script.
        app.m.SysParity = "Even";
        app.m.TempStopBits = 2;
        form.show();
        ASSERT_EQ(app.prompts.messages, QStringList());
    }
    // Row r takes letter A+r. AdAddrsGridExit commits the typed cells the way leaving the grid
    // does, and it makes the records the tests look up.
    void typeAdapters(const QStringList& addresses) {
        for (int r = 0; r < addresses.size(); ++r)
            form.AdAddrsGrid->item(r, 1)->setText(addresses[r]);
        form.AdAddrsGridExit();
    }
    // The pointer points into the editor's CAds and holds only until that list changes; it is
    // nullptr when no entry matches.
    const Ad* record(const QString& entry) {
        for (const Ad& ad : form.editor().CAds)
            if (ad.AddressEntry == entry) return &ad;
        return nullptr;
    }
    // Each line of telnet.txt is one set-up session seen by the kNet485 sim.
    QStringList setUpSessions() const { return links.lines("telnet.txt"); }

    TempDir user, links;
    TestApp app{user.path()};
    TWinPos winPos{app.prompts};
    TZLMLoggerCoreForm comms{app.ctx};
    TPLAdConfigForm form{app.ctx, winPos, comms};
    std::unique_ptr<MeterSimProcess> net485, plain;
};

TEST_F(ConnectionTestTest, EveryAdapterAnswersAndTheNewNet485IsSetUpOnce) {
    ASSERT_TRUE(app.m.FirstUse);
    ASSERT_TRUE(form.TestConnections->isEnabled());
    typeAdapters({kNet485, "COM2", kPlain});
    // The new kNet485 adapter starts out not set up, so the first test has to ask about it.
    ASSERT_TRUE(record(" A : " + kNet485) && !record(" A : " + kNet485)->AdConfigured);

    form.TestConnections->click();
    const QString port = QString::number(net485->tcpPort(kNet485));
    // COM2 answers and so gets no message. kNet485 is asked about and then set up. For kPlain the
    // set-up port is found silent, and that record is used as it is.
    EXPECT_EQ(
        app.prompts.messages,
        (QStringList{"Set up the NET485 adapter at " + kNet485 + " for Modbus/TCP port " + port +
                         ", parity Even, 2 stop bit(s)?\n\rIt restarts afterwards.  "
                         "Answer No to leave it as it is.",
                     "NET485 at " + kNet485 +
                         " reconfigured - Click OK then wait 5 seconds for device to "
                         "reboot...",
                     // The plain adapter has no set-up port: that is said, naming it.
                     "The NET485 set-up at " + kPlain +
                         " (port 9999) did not answer: the adapter was not set up, and is "
                         "used as it is.\n\rUntick \"Configure NET485 adapters\" for adapters "
                         "of another kind."}));
    // The system parity and stop bits went into the adapter's serial settings, and the
    // port the program polls (Corvane.ini's, not the factory 502) into its network ones.
    ASSERT_FALSE(net485->waitForLine("telnet-session").isEmpty());
    // Exactly one session: kPlain's silent set-up port does not count as a session.
    ASSERT_EQ(setUpSessions().size(), 1);
    // The session line is the address, a TAB, then the keystrokes; E and 2 come from the system
    // parity and stop bits, and the polled port comes from the settings file.
    EXPECT_EQ(setUpSessions()[0], kNet485 + "\t<CR>1<CR>9600<CR>8<CR>E<CR>2<CR>0<CR>1<CR>" + port +
                                      "<CR>1<CR>1000<CR><CR>9<CR>");
    const Ad* a = record(" A : " + kNet485);
    const Ad* c = record(" C : " + kPlain);
    // Both were reached; Local marks the adapter whose set-up port answered.
    EXPECT_EQ(a->LocalPublic, "Local");
    EXPECT_EQ(c->LocalPublic, "Public"); // reachable, but its set-up port is not there
    EXPECT_TRUE(a->AdConfigured && c->AdConfigured);
    EXPECT_TRUE(user.lines("PLDiagnostic.txt")
                    .last()
                    .endsWith(" IP Address  C : " + kPlain + " Not Local NET485"));
    // Setting up changed the records, so the form has changes to save.
    EXPECT_TRUE(form.hasUnsavedChanges());
    EXPECT_TRUE(form.isEnabled());
    EXPECT_FALSE(form.TryConnectLbl->isVisible());

    // Set up adapters are only opened the next time; now all are connected OK, and the
    // first-use steps go on.
    app.prompts.messages.clear();
    // On the second click kNet485 is already set up, so no question is asked and the session count
    // stays at one.
    form.TestConnections->click();
    EXPECT_EQ(app.prompts.messages, QStringList{"All adapters connected OK"});
    EXPECT_EQ(setUpSessions().size(), 1);
    // Only an all-OK test moves the first-use steps on; the failing tests below check that
    // AddAdapter stays unticked.
    EXPECT_TRUE(form.AddAdapter->isChecked() && form.ClickAutoScan->isEnabled());
    EXPECT_TRUE(form.ShapeB1->isVisible() && !form.ShapeA1->isVisible());
}

TEST_F(ConnectionTestTest, TheDeviceAndPortSetInTheWindowAreUsedAtOnceAndKept) {
    // Corvane.ini names a device that is not there, and no Modbus/TCP port (502 then).
    user.write("Corvane.ini",
               {"[SerialPorts]", "COM2=" + links.file("gone"), "[SmsGateway]", "UserName=ours"});
    // ProgDataDir points at the user directory, where the settings reloaded below are read from.
    app.m.ProgDataDir = user.path();
    app.ctx.site = SiteSettings::load(user.path());
    typeAdapters({kNet485, "COM2"});
    ASSERT_EQ(form.ComDevicesGrid->rowCount(), 1);
    EXPECT_EQ(form.ComDevicesGrid->item(0, 0)->text(), "COM2");
    EXPECT_EQ(form.ComDevicesGrid->item(0, 1)->text(), links.file("gone"));
    EXPECT_EQ(form.TcpPortEdit->text(), "502");
    form.TestConnections->click();
    // Both adapters fail: kNet485 on port 502, and COM2 on the missing device.
    EXPECT_EQ(app.prompts.messages,
              (QStringList{"Could not connect this PC (" + form.PCIPAddress + ") to " + kNet485 +
                               " (" + kNet485 + ":502)  (set in Meter / Adapter Configuration)",
                           "Could not connect to COM2 (" + links.file("gone") +
                               ")  (set in Meter / Adapter Configuration)"}));

    // Set where they are, as a user does, and test again: no restart.
    const QString port = QString::number(net485->tcpPort(kNet485));
    // The new device and port take effect at once, without reloading the settings.
    form.ComDevicesGrid->item(0, 1)->setText(links.file("COM2"));
    form.TcpPortEdit->setText(port);
    // setText alone does not emit editingFinished in Qt, so the signal is sent by hand as a user
    // leaving the field would.
    emit form.TcpPortEdit->editingFinished();
    app.prompts.messages.clear();
    form.TestConnections->click();
    // The question comes first and "All adapters connected OK" comes last, which means the new
    // port was used in the same click.
    ASSERT_EQ(app.prompts.messages.size(), 3) << qPrintable(app.prompts.messages.join('\n'));
    EXPECT_TRUE(app.prompts.messages[0].contains("for Modbus/TCP port " + port + ","));
    EXPECT_EQ(app.prompts.messages[2], "All adapters connected OK");
    // Kept for every later start, beside what the file held.
    const SiteSettings kept = SiteSettings::load(user.path());
    EXPECT_EQ(kept.serialDevice(2), links.file("COM2"));
    EXPECT_EQ(kept.modbusTcpPort, port.toInt());
    EXPECT_EQ(kept.smsUserName, "ours");
    EXPECT_EQ(kept.problems, QStringList());
}

TEST_F(ConnectionTestTest, ANet485TheUserLeavesAsItIsIsNotTouchedAndAskedAboutAgain) {
    typeAdapters({kNet485});
    // No to the set-up question: the adapter is still tested as it is.
    app.prompts.answers = {false};
    form.TestConnections->click();
    ASSERT_EQ(app.prompts.messages.size(), 2) << qPrintable(app.prompts.messages.join('\n'));
    EXPECT_TRUE(app.prompts.messages[0].startsWith("Set up the NET485 adapter at " + kNet485));
    // Declining the set-up does not stop the adapter counting as connected.
    EXPECT_EQ(app.prompts.messages[1], "All adapters connected OK") << "it was reached";
    EXPECT_TRUE(setUpSessions().isEmpty());
    EXPECT_FALSE(record(" A : " + kNet485)->AdConfigured);
    EXPECT_TRUE(user.lines("PLDiagnostic.txt").last().endsWith(kNet485 + " left as it is"));

    app.prompts.messages.clear();
    // AdConfigured stayed false, so the question comes again; with no answer left queued this
    // time, the set-up runs.
    form.TestConnections->click(); // asked again, and set up this time
    ASSERT_EQ(app.prompts.messages.size(), 3) << qPrintable(app.prompts.messages.join('\n'));
    EXPECT_TRUE(app.prompts.messages[0].startsWith("Set up the NET485 adapter at " + kNet485));
    ASSERT_FALSE(net485->waitForLine("telnet-session").isEmpty());
    EXPECT_EQ(setUpSessions().size(), 1);
    EXPECT_TRUE(record(" A : " + kNet485)->AdConfigured);
}

TEST_F(ConnectionTestTest, ANet485WhoseSetUpFailsIsNotCalledConnectedOK) {
    // The plain adapter's set-up port greets as a NET485, then refuses the connection that
    // would type the script: an I/O failure halfway through the set-up.
    OddAdapter halfway(qPrintable(kPlain), OddAdapter::GreetOnce, "NET485 version: 3.3\r\n");
    ASSERT_TRUE(halfway.listening());
    typeAdapters({"COM2", kPlain});
    form.TestConnections->click();
    // The set-up question is asked and then the I/O failure is reported; no all-OK message
    // follows.
    ASSERT_EQ(app.prompts.messages.size(), 2) << qPrintable(app.prompts.messages.join('\n'));
    EXPECT_TRUE(app.prompts.messages[0].startsWith("Set up the NET485 adapter at " + kPlain +
                                                   " for Modbus/TCP port " +
                                                   QString::number(plain->tcpPort(kPlain))));
    EXPECT_EQ(app.prompts.messages[1], "I/O failure - Class = ConnectionRefusedError Please check "
                                       "connections to " +
                                           kPlain);
    // A failed set-up keeps the first-use steps where they were, and the form stays usable.
    EXPECT_FALSE(form.AddAdapter->isChecked()) << "the first-use steps wait for a set-up";
    EXPECT_TRUE(form.isEnabled());
}

TEST_F(ConnectionTestTest, EachAdapterThatCannotBeReachedIsNamed) {
    typeAdapters({"192.168.1", kNobody, "COM9", "COM2", "0.1.2.3"});
    form.TestConnections->click();
    EXPECT_EQ(app.prompts.messages,
              (QStringList{"192.168.1 is not a valid format",
                           "Could not connect this PC (" + form.PCIPAddress + ") to " + kNobody +
                               " (" + kNobody + ":" + QString::number(net485->tcpPort(kNet485)) +
                               ")  (set in Meter / Adapter Configuration)",
                           "Could not connect to COM9 (" + links.file("COM9") +
                               ")  (set in Meter / Adapter Configuration)",
                           "0.1.2.3 is not a valid format"}));
    EXPECT_FALSE(form.AddAdapter->isChecked());
    EXPECT_TRUE(setUpSessions().isEmpty());
    EXPECT_TRUE(form.isEnabled());
}

TEST_F(ConnectionTestTest, NothingToTestOrNoNetworkEndsTheTestWithOneMessage) {
    // No rows typed: the test stops with one message.
    form.TestConnections->click();
    EXPECT_EQ(app.prompts.messages, QStringList{"No adapters to test!"});

    typeAdapters({"COM2", kNet485, kPlain});
    app.prompts.messages.clear();
    // This is the text FindPCIP gives when there is no network. It stops the whole test with one
    // message, before COM2 or any set-up is tried.
    form.PCIPAddress = "No TCP/IP Connection";
    form.TestConnections->click();
    EXPECT_EQ(app.prompts.messages,
              QStringList{"There is no TCP/IP connection to this PC\n\rEstablish a connection "
                          "and restart Corvane"});
    EXPECT_TRUE(setUpSessions().isEmpty());
    EXPECT_FALSE(record(" B : " + kNet485)->AdConfigured);
    EXPECT_TRUE(form.isEnabled());
}
} // namespace
