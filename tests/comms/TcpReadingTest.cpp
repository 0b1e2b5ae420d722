// Meter readings and writes through network adapters served by meter-sim on loopback
// addresses, with the messages each failure leaves in the diagnostics log.

#include "CommsFixture.h"

#include "sim/support/MeterSimProcess.h"
#include "sim/support/SampleNetwork.h"

#include <QTcpServer>

namespace {
// Connect and reply time-outs in milliseconds; a failed exchange must end within their sum plus
// 150 ms.
constexpr int ConnectTo = 300;
constexpr int Rtoli = 300;
// Any 127.x.x.x address is loopback on Linux, so the sim can serve a distinct address per adapter.
const QString Adapter = "127.0.0.41";

// Serves meters 5 and 6 at Adapter; the sim picks its TCP port, and the site file points
// [ModbusTcp] at it.
class TcpReadingTest : public CommsFixture {
protected:
    std::unique_ptr<MeterSimProcess> sim;

    void SetUp() override {
        dir.write("CVML.txt", sampleLibraryLines());
        sim = std::make_unique<MeterSimProcess>(QStringList{
            "--library", dir.file("CVML.txt"), "--meter", Adapter + ":5:1", "--meter",
            Adapter + ":6:2", "--tcp-port", "0", "--telnet-port", "-1", "--step-ms", "0"});
        ASSERT_TRUE(sim->ready()) << sim->diagnostics().toStdString();
        site({"[ModbusTcp]", QString("Port=%1").arg(sim->tcpPort(Adapter))});
        // Both time-outs must be set before openAdapter, since a link keeps those it was opened
        // with.
        app.m.ConnectTO = ConnectTo;
        app.m.RTOLI = Rtoli;
        ASSERT_TRUE(openAdapter(Adapter));
    }
    void TearDown() override { adapter.reset(); }

    // Strips the sim's "ok " prefix, as in the serial tests.
    int held(int meter, int fn, int reg) {
        return sim->command(QString("get %1 %2 %3 %4").arg(Adapter).arg(meter).arg(fn).arg(reg))
            .mid(3)
            .toInt();
    }
    // The request as the log prints it, one decimal byte per field in Modbus TCP order. The high
    // bytes of transaction, register and count are fixed at 0, so it fits values under 256.
    // sent(1, 5, 4, 0, 1) gives "0  1  0  0  0  6  5  4  0  0  0  1".
    QString sent(int messageNo, int meter, int fn, int reg, int count) const {
        return QString("0  %1  0  0  0  6  %2  %3  0  %4  0  %5")
            .arg(messageNo)
            .arg(meter)
            .arg(fn)
            .arg(reg)
            .arg(count);
    }
};

TEST_F(TcpReadingTest, ReadsAndWritesThroughTheAdapter) {
    ask(5, 4, 0, 1);
    read();
    EXPECT_EQ(result.value, held(5, 4, 0));
    // hex is the register in four upper-case digits: 300 gives "012C".
    EXPECT_EQ(result.hex, QString("%1").arg(held(5, 4, 0), 4, 16, QChar('0')).toUpper());
    // Transaction numbers start at 0 and rise by one per exchange.
    EXPECT_EQ(result.transaction, 0);
    EXPECT_GE(result.responseMs, 0);

    ask(5, 4, 1, 2, "F");
    read();
    EXPECT_EQ(result.value, held(5, 4, 2) * 65536 + held(5, 4, 1));
    EXPECT_EQ(result.transaction, 1);

    ask(6, 3, 10, 2, "E");
    read();
    EXPECT_FLOAT_EQ(result.single, static_cast<float>(held(6, 4, 0)) / 10.0f);
    // An E reading fills only single and leaves value at NoValue.
    EXPECT_EQ(result.value, NoValue);

    EXPECT_EQ(adapter->writeRegister(6, 124, 2), 2);
    EXPECT_EQ(held(6, 3, 124), 2);

    // After four exchanges numbered 0 to 3, next is 4 and the last echoed number is 3.
    EXPECT_EQ(core.transactions().next, 4);
    EXPECT_EQ(core.transactions().returned, 3);
    EXPECT_TRUE(logged().isEmpty());
}

TEST_F(TcpReadingTest, SignedRegistersAndTheValue64000) {
    ASSERT_EQ(sim->command(QString("set %1 5 4 0 0xFFFF").arg(Adapter)), "ok");
    ask(5, 4, 0, 1, "N");
    read();
    // N reads the register as signed, so 0xFFFF gives −1.
    EXPECT_EQ(result.value, -1);

    ASSERT_EQ(sim->command(QString("set %1 5 4 0 64000").arg(Adapter)), "ok");
    ask(5, 4, 0, 1);
    read();
    // 64000 = 250 × 256 + 0, matching the Hi and Lo values in the logged exchange below.
    EXPECT_EQ(result.value, 64000) << "the value is still kept";
    EXPECT_EQ(
        logged(),
        QStringList(
            {" 6400 Returned: Meter: 5   Bytes expected: 5   Bytes returned: 5\t ",
             "  Sent:  " + sent(1, 5, 4, 0, 1) +
                 "                          Recd: Device:  5  Fn Code: 4  Bytes following: 2  "
                 "Hi value: 250  Lo value: 0\t  "}));
}

TEST_F(TcpReadingTest, EveryFaultGivesNoValueAndItsMessage) {
    // Both the reason and the RTOLI value are written into the message.
    const QString readError = "IO Error reading device values: %1  RTOLI = 300.  Meter \t5";
    struct Case {
        const char* fault;
        int reg, count;
        const char* format;
        QStringList log; // %S is the request as sent
        bool responseTimeSet;
    };
    const Case cases[] = {
        {"noreply",
         0,
         1,
         "F",
         {readError.arg("Read timed out"), "No Write error -  Sent:  %S\t "},
         false},
        {"badcrc",
         0,
         1,
         "F",
         {readError.arg("Read timed out"), "No Write error -  Sent:  %S\t "},
         false},
        {"delay 450",
         0,
         1,
         "F",
         {readError.arg("Read timed out"), "No Write error -  Sent:  %S\t "},
         false},
        {"garbage",
         0,
         1,
         "F",
         {readError.arg("Read timed out"), "No Write error -  Sent:  %S\t "},
         false},
        {"cut",
         0,
         1,
         "F",
         {readError.arg("Connection closed by the adapter"), "No Write error -  Sent:  %S\t "},
         false},
        // The meter's own exception is an answer; a gateway's 11 says the meter gave none.
        {"exception 2",
         0,
         1,
         "F",
         {"Exception reply from Meter 5  on " + Adapter + "  Sent:  %S  Recd Data2: 5  132  2\t ",
          "Meter: 5   Bytes expected: 5   Bytes returned: 3\t "},
         true},
        {"exception 11",
         0,
         1,
         "F",
         {"No response from Meter 5  on " + Adapter + "  Sent:  %S  Recd Data2: 5  132  11\t ",
          "Meter: 5   Bytes expected: 5   Bytes returned: 3\t "},
         true},
        {"short", 1, 2, "F", {"Meter: 5   Bytes expected: 7   Bytes returned: 5\t "}, true},
        {"wrongfn", 0, 1, "F", {}, true},
        {"wrongunit", 0, 1, "F", {}, true},
        // A reply to the request before is passed over on the round's one connection.
        {"stale",
         0,
         1,
         "F",
         {readError.arg("Read timed out"), "No Write error -  Sent:  %S\t "},
         false},
        {"nan", 1, 2, "E", {}, true},
    };
    for (const Case& c : cases) {
        // One good reading between the cases: each fault starts an outage of its own.
        ASSERT_EQ(sim->command(QString("fault %1 5 none").arg(Adapter)), "ok");
        ask(5, 4, 0, 1);
        read();
        ASSERT_NE(result.value, NoValue);
        // Cleared after the good reading, so logged() shows only this fault's lines.
        QFile::remove(dir.file("PLDiagnostic.txt"));
        ASSERT_EQ(sim->command(QString("fault %1 5 %2").arg(Adapter, c.fault)), "ok");
        ask(5, 4, c.reg, c.count, c.format);
        // Taken before read(), while next still holds the number this exchange will use.
        const QString asked = sent(core.transactions().next, 5, 4, c.reg, c.count);
        QElapsedTimer t;
        t.start();
        EXPECT_EQ(read(), NoValue) << c.fault;
        EXPECT_LT(t.elapsed(), ConnectTo + Rtoli + 150) << c.fault;
        EXPECT_EQ(result.value, NoValue) << c.fault;
        EXPECT_EQ(result.single, NoValueSingle) << c.fault;
        EXPECT_EQ(result.responseMs >= 0, c.responseTimeSet) << c.fault;
        QStringList expected;
        for (const QString& line : c.log)
            expected << QString(line).replace("%S", asked);
        EXPECT_EQ(logged(), expected) << c.fault;
    }
    // Reading failures never reach the message area.
    EXPECT_TRUE(app.memo.lines.isEmpty()) << "reading failures go to the log only";
}

TEST_F(TcpReadingTest, ALinkKeepsTheTimeOutsItWasOpenedWith) {
    ASSERT_EQ(sim->command(QString("fault %1 5 noreply").arg(Adapter)), "ok");
    // Raising both settings after opening must not lengthen the link's wait.
    app.m.ConnectTO = app.m.RTOLI = 5000; // after the link opened with 300 each
    ask(5, 4, 0, 1);
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(read(), NoValue);
    EXPECT_LT(t.elapsed(), ConnectTo + Rtoli + 150);
    EXPECT_EQ(adapter->replyTimeoutMs(), Rtoli);
    EXPECT_EQ(logged().first(), "IO Error reading device values: Read timed out  RTOLI = 300.  "
                                "Meter \t5");
}

TEST_F(TcpReadingTest, AFailingMeterIsToldOncePerOutageWithItsRepeatsCounted) {
    // A gateway answers at once for an unplugged meter: every try fails the same way.
    ASSERT_EQ(sim->command(QString("fault %1 5 exception 11").arg(Adapter)), "ok");
    ASSERT_EQ(sim->command(QString("fault %1 6 noreply").arg(Adapter)), "ok");
    // Five rounds of both meters give ten failures; only the first of each meter's outage is
    // logged, two lines each, four in all.
    for (int i = 0; i < 5; ++i) {
        for (int meter : {5, 6}) {
            ask(meter, 4, 0, 1);
            read();
            ASSERT_EQ(result.value, NoValue);
        }
    }
    EXPECT_EQ(logged().filter("No response from Meter 5").size(), 1);
    EXPECT_EQ(logged().filter("Bytes returned: 3").size(), 1);
    EXPECT_EQ(logged().filter("IO Error reading device values").size(), 1);
    EXPECT_EQ(logged().size(), 4);

    ASSERT_EQ(sim->command(QString("fault %1 5 none").arg(Adapter)), "ok");
    ask(5, 4, 0, 1);
    read();
    ASSERT_NE(result.value, NoValue);
    const QStringList afterwards = logged().mid(4);
    // Meter 5 failed five times, told once, so each of its two messages reports 4 more repeats.
    EXPECT_EQ(afterwards,
              QStringList({Adapter + " meter 5: Bytes expected 5 returned 3\trepeated 4 more times "
                                     "until it answered again",
                           Adapter + " meter 5: No response from Meter\trepeated 4 more times "
                                     "until it answered again"}));
    // Meter 6 is still out; the end of a run tells how often it repeated so far.
    core.reportHeldMessages();
    EXPECT_EQ(logged().last(), Adapter + " meter 6: IO Error reading device values: Read timed "
                                         "out\trepeated 4 more times so far; still failing");

    // The next outage of meter 5 is told again.
    ASSERT_EQ(sim->command(QString("fault %1 5 exception 11").arg(Adapter)), "ok");
    ask(5, 4, 0, 1);
    read();
    // A second outage logs its first failure again, giving a second line.
    EXPECT_EQ(logged().filter("No response from Meter 5").size(), 2);
}

TEST_F(TcpReadingTest, AWriteAnsweredOnlyByAStaleReplyIsNotConfirmed) {
    ASSERT_EQ(sim->command(QString("fault %1 6 stale").arg(Adapter)), "ok");
    EXPECT_EQ(adapter->writeRegister(6, 124, 2), NoValue);
    // The first exchange uses 0, so the stale reply echoes 255, the number before it modulo 256.
    EXPECT_EQ(core.transactions().returned, 255) << "the stale reply echoes the number before 0";
}

TEST_F(TcpReadingTest, TransactionNumberWrapsAfter255) {
    // The next exchange uses 255, after which next wraps to 0.
    core.transactions().next = 255;
    ask(5, 4, 0, 1);
    read();
    EXPECT_EQ(result.value, held(5, 4, 0));
    EXPECT_EQ(core.transactions().next, 0);
    read();
    EXPECT_EQ(result.transaction, 0);
    EXPECT_EQ(core.transactions().returned, 0);
    EXPECT_EQ(result.value, held(5, 4, 0)) << "a reply echoing 0 matches";
    // Starting from next = 1, 255 more exchanges bring it back round to 0.
    for (int i = 0; i < 255; ++i)
        read();
    EXPECT_EQ(core.transactions().next, 0) << "256 exchanges later";
}

TEST_F(TcpReadingTest, UnitCheckOverTcp) {
    const std::unique_ptr<MeterLink> link = core.open(QString(Adapter));
    ASSERT_EQ(sim->command(QString("set %1 5 4 3 0x0105").arg(Adapter)), "ok");
    EXPECT_EQ(core.CheckForUS(*link, 5), 1);
    ASSERT_EQ(sim->command(QString("fault %1 5 wrongunit").arg(Adapter)), "ok");
    // A reply from another address gives −1, as no answer did.
    EXPECT_EQ(core.CheckForUS(*link, 5), -1) << "another meter's reply tells nothing";
}

TEST_F(TcpReadingTest, LostAdapterWhileLoggingStopsTheLoggingLoop) {
    int raised = 0;
    // Counts how often a lost connection is raised while logging is on.
    core.reports().onConnectionLostWhileLogging = [&raised] { ++raised; };
    app.m.Logging = true;
    ASSERT_EQ(sim->command("gone " + Adapter), "ok");
    ask(5, 4, 0, 1);
    QElapsedTimer t;
    t.start();
    read();
    EXPECT_LT(t.elapsed(), ConnectTo + Rtoli + 150);
    EXPECT_EQ(result.value, NoValue);
    // takeConnectionLost reports the loss that was raised during the read.
    EXPECT_TRUE(core.reports().takeConnectionLost());
    EXPECT_EQ(raised, 1);
    EXPECT_EQ(logged(),
              QStringList(
                  {"Connection lost to \t" + Adapter + ":" +
                       QString::number(sim->tcpPort(Adapter)) + "  Restore connection if possible",
                   "Corvane will now run very slowly - 20 secs to respond to anything!\t",
                   "If you restore the connection all will return to normal\t",
                   "IO Error writing device values: Not connected  RTOLI = 300.  Meter \t5"}));
    // Three lines go to the message area as well as the log.
    EXPECT_EQ(app.memo.lines.size(), 3) << "the lost connection shows in the message area";

    ASSERT_EQ(sim->command("back " + Adapter), "ok");
    // No reopen is needed: the next request reconnects on its own.
    read();
    EXPECT_EQ(result.value, held(5, 4, 0)) << "the next request reconnects by itself";
}

TEST_F(CommsFixture, ConnectingToNoAdapterWhileNotLogging) {
    // Listening and then closing yields a port with nothing behind it, so the connect is refused.
    QTcpServer probe; // a port that was free a moment ago and is closed now
    ASSERT_TRUE(probe.listen(QHostAddress("127.0.0.42")));
    const quint16 port = probe.serverPort();
    probe.close();
    site({"[ModbusTcp]", QString("Port=%1").arg(port)});
    app.m.ConnectTO = 300;
    EXPECT_FALSE(openAdapter("127.0.0.42"));
    // It never answered: nothing was lost, the address or port may be wrong.
    EXPECT_EQ(logged(), QStringList{QString("Could not connect to \t127.0.0.42:%1  (not logging) "
                                            "Check the address and port (set in Meter / Adapter "
                                            "Configuration)")
                                        .arg(port)});
    // A connect that never succeeded is not counted as a lost connection.
    EXPECT_FALSE(core.reports().takeConnectionLost());
}

TEST_F(TcpReadingTest, TheOneAddressOnTheOtherPort) {
    // Port 1 serves nothing; the reading succeeds only because Adapter is sent to AltPort.
    site({"[ModbusTcp]", "Port=1", "AltPortAddress=" + Adapter,
          QString("AltPort=%1").arg(sim->tcpPort(Adapter))});
    ASSERT_TRUE(openAdapter(Adapter));
    ask(5, 4, 0, 1);
    read();
    EXPECT_EQ(result.value, held(5, 4, 0));
}
} // namespace
