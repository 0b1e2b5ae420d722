// Meter readings and register writes over a pty served by meter-sim, and by a meter
// played by hand where exact reply bytes matter.

#include "CommsFixture.h"

#include "comms/ModbusFrame.h"
#include "comms/SerialLibrary.h"
#include "sim/support/MeterSimProcess.h"
#include "sim/support/SampleNetwork.h"
#include "sim/support/ScriptedMeter.h"
#include "sim/support/SocatPair.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {
// Reply time-out in milliseconds, set before each link is opened. Rto + 150 is the slack-inclusive
// bound on how long a failed exchange may take.
constexpr int Rto = 200;

// Serves meters at addresses 5, 6 and 7 on COM1 from a meter-sim process; the adapter opens tty1
// in the temp directory.
class SerialReadingTest : public CommsFixture {
protected:
    std::unique_ptr<MeterSimProcess> sim;

    void SetUp() override {
        dir.write("CVML.txt", sampleLibraryLines());
        sim = std::make_unique<MeterSimProcess>(QStringList{
            "--library", dir.file("CVML.txt"), "--meter", "COM1:5:1", "--meter", "COM1:6:2",
            "--meter", "COM1:7:1", "--pty-link", dir.file("tty"), "--step-ms", "0"});
        ASSERT_TRUE(sim->ready()) << sim->diagnostics().toStdString();
        site({"[SerialPorts]", "COM1=" + dir.file("tty1")});
        // Must be set before openAdapter, because a link keeps the time-out it was opened with.
        app.m.COMRTO = Rto;
        ASSERT_TRUE(openAdapter("COM1"));
    }
    // Closes the link before the sim process is destroyed with the other members.
    void TearDown() override { adapter.reset(); }

    // The sim answers "ok <value>"; mid(3) drops the "ok " prefix, so "ok 1234" gives 1234.
    int held(int meter, int fn, int reg) {
        return sim->command(QString("get COM1 %1 %2 %3").arg(meter).arg(fn).arg(reg))
            .mid(3)
            .toInt();
    }
};

TEST_F(SerialReadingTest, ReadsWhatTheMetersHold) {
    // Meter 5, function 4, register 0, one register, checked against what the sim says it holds.
    ask(5, 4, 0, 1);
    EXPECT_EQ(read(), held(5, 4, 0));
    EXPECT_EQ(result.value, held(5, 4, 0));
    EXPECT_GE(result.responseMs, 0) << "set by the reading";
    EXPECT_LT(result.responseMs, Rto);

    ask(5, 4, 1, 2, "F"); // usage, low half first
    // The word at register 2 is the high half: with register 2 = 3 and register 1 = 7 the value is
    // 3 * 65536 + 7 = 196615.
    EXPECT_EQ(read(), held(5, 4, 2) * 65536 + held(5, 4, 1));
    EXPECT_EQ(result.value, held(5, 4, 2) * 65536 + held(5, 4, 1));

    ask(6, 3, 10, 2, "E");
    // The sim relates meter 6's float at holding register 10 to its input register 0 scaled by one
    // tenth.
    EXPECT_FLOAT_EQ(read(), static_cast<float>(held(6, 4, 0)) / 10.0f);
    EXPECT_FLOAT_EQ(result.single, static_cast<float>(held(6, 4, 0)) / 10.0f);

    // The read waits on the line without running the application's event loop.
    EXPECT_EQ(app.events.pumped, 0) << "an exchange waits on its line alone";
    EXPECT_TRUE(logged().isEmpty()) << "serial readings report nothing";
}

TEST_F(SerialReadingTest, EveryFaultGivesNoValueWithinTheTimeOut) {
    struct Case {
        const char* fault;
        int reg, count;
        const char* format;
        // False where no whole reply arrived in time: silence, a short or cut reply, or a delay
        // past Rto.
        bool responseTimeSet; // a whole reply came in time but was refused
    };
    const Case cases[] = {
        {"noreply", 0, 1, "F", false},   {"badcrc", 0, 1, "F", true},
        {"wrongfn", 0, 1, "F", true},    {"exception 2", 0, 1, "F", true},
        {"wrongunit", 0, 1, "F", true},  {"garbage", 0, 1, "F", true},
        {"short", 1, 2, "F", false},     {"cut", 0, 1, "F", false},
        {"delay 400", 0, 1, "F", false}, // last: its reply comes after the loop
    };
    for (const Case& c : cases) {
        // Sets meter 5's fault for the next exchange in place of the previous case's fault.
        ASSERT_EQ(sim->command(QString("fault COM1 5 %1").arg(c.fault)), "ok");
        ask(5, 4, c.reg, c.count, c.format);
        QElapsedTimer t;
        t.start();
        EXPECT_EQ(read(), NoValue) << c.fault;
        // A fault must end within one time-out plus slack, with no retry stretching the wait.
        EXPECT_LT(t.elapsed(), Rto + 150) << c.fault;
        EXPECT_EQ(result.value, NoValue) << c.fault;
        EXPECT_EQ(result.single, NoValueSingle) << c.fault;
        EXPECT_EQ(result.responseMs >= 0, c.responseTimeSet) << c.fault;
    }
    EXPECT_TRUE(logged().isEmpty());
}

TEST_F(SerialReadingTest, AStaleFrameFromAnotherMeterIsRefused) {
    ask(6, 4, 0, 1);
    ASSERT_EQ(read(), held(6, 4, 0));
    // Meter 5 now sends the last frame the line carried: meter 6's reply, CRC and all.
    ASSERT_EQ(sim->command("fault COM1 5 stale"), "ok");
    ask(5, 4, 0, 1);
    EXPECT_EQ(read(), NoValue);
    EXPECT_EQ(result.value, NoValue);
}

TEST_F(SerialReadingTest, WaitingForASilentMeterCostsNoProcessorTime) {
    ASSERT_EQ(sim->command("fault COM1 5 noreply"), "ok");
    app.m.COMRTO = 600;
    // Reopening is needed for the 600 ms time-out to take effect on the link.
    ASSERT_TRUE(openAdapter("COM1")); // a link takes its time-out when it opens
    ask(5, 4, 0, 1);
    timespec before{};
    timespec after{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &before);
    QElapsedTimer wall;
    wall.start();
    EXPECT_EQ(read(), NoValue);
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &after);
    // At least 600 ms of wall time shows the whole time-out was waited out.
    EXPECT_GE(wall.elapsed(), 600);
    // Subtracting seconds and nanoseconds separately still gives the right total when tv_nsec
    // wraps: 1.9 s to 2.1 s is 1 + (100000000 − 900000000) / 1e9 = 0.2.
    const double cpu = static_cast<double>(after.tv_sec - before.tv_sec) +
                       static_cast<double>(after.tv_nsec - before.tv_nsec) / 1e9;
    // 0.06 s is a tenth of the 600 ms wait.
    EXPECT_LT(cpu, 0.06) << "the wait sleeps in poll(2) instead of spinning";
}

TEST_F(SerialReadingTest, ALinkKeepsTheTimeOutItWasOpenedWith) {
    ASSERT_EQ(sim->command("fault COM1 5 noreply"), "ok");
    // Raising the setting after the link opened must not lengthen its wait.
    app.m.COMRTO = 5000; // after the link opened with Rto
    ask(5, 4, 0, 1);
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(read(), NoValue);
    EXPECT_LT(t.elapsed(), Rto + 150);
    EXPECT_EQ(adapter->replyTimeoutMs(), Rto);
}

TEST_F(SerialReadingTest, NanFloatLeavesNoValueInTheSingleOnly) {
    ASSERT_EQ(sim->command("fault COM1 6 nan"), "ok");
    ask(6, 3, 10, 2, "E");
    EXPECT_EQ(read(), NoValue);
    EXPECT_EQ(result.single, NoValueSingle);
    EXPECT_EQ(result.value, NoValue);
    // hex keeps the raw register words even though both values are refused.
    EXPECT_EQ(result.hex, "7FC00000");
}

TEST_F(SerialReadingTest, ALateReplyIsNotTakenAsTheNextAnswer) {
    // 300 ms is past Rto (200), so the first read times out with the reply still on its way.
    ASSERT_EQ(sim->command("fault COM1 5 delay 300"), "ok");
    ask(5, 4, 0, 1);
    const int before = held(5, 4, 0);
    EXPECT_EQ(read(), NoValue);
    // Port index 0 is COM1; waiting here lets the late reply sit in the line's buffer before the
    // next request.
    pollfd line{SioHandle(0), POLLIN, 0};
    ASSERT_EQ(::poll(&line, 1, 5000), 1) << "the late reply arrives after the deadline";

    // The meter's flow changes; the late reply still carries the old one.
    ASSERT_EQ(sim->command("fault COM1 5 none"), "ok");
    ASSERT_EQ(sim->command(QString("set COM1 5 4 0 %1").arg(before + 1)), "ok");
    // read() repeats the last request; the buffered old reply must be passed over in favour of the
    // new value.
    EXPECT_EQ(read(), before + 1);
}

TEST_F(SerialReadingTest, DelayWithinTheTimeOutIsStillAnAnswer) {
    ASSERT_EQ(sim->command("fault COM1 5 delay 60"), "ok");
    ask(5, 4, 0, 1);
    EXPECT_EQ(read(), held(5, 4, 0));
    // 55 rather than 60 leaves room for timer granularity.
    EXPECT_GE(result.responseMs, 55);
}

TEST_F(SerialReadingTest, AdapterGoingAwayEndsTheWaitAtOnce) {
    ASSERT_EQ(sim->command("gone COM1"), "ok");
    ask(5, 4, 0, 1);
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(read(), NoValue);
    // The hang-up ends the wait well before Rto.
    EXPECT_LT(t.elapsed(), Rto);
    // While the device is gone, reopening fails and logs the port with its path.
    EXPECT_FALSE(openAdapter("COM1"));
    EXPECT_EQ(logged(), QStringList{"Cannot find Port - \tCOM1 (" + dir.file("tty1") +
                                    ")  (set in Meter / Adapter Configuration)"});
    ASSERT_EQ(sim->command("back COM1"), "ok");
    ASSERT_TRUE(openAdapter("COM1"));
    EXPECT_EQ(read(), held(5, 4, 0));
}

TEST_F(SerialReadingTest, RenumberingThroughTheButton) {
    // Nobody holds a button: address 247 stays silent and a register-126 write logs nothing.
    EXPECT_EQ(adapter->writeRegister(247, 126, 9), NoValue);
    EXPECT_TRUE(logged().isEmpty());

    ASSERT_EQ(sim->command("button COM1 5 on"), "ok");
    EXPECT_EQ(adapter->writeRegister(247, 126, 9), 9);
    // The next exchange runs on a freshly opened link.
    ASSERT_TRUE(openAdapter("COM1"));
    ask(247, 3, 126, 1);
    EXPECT_EQ(read(), 9);
    // The meter now answers as 9, so the button is released under its new address.
    ASSERT_EQ(sim->command("button COM1 9 off"), "ok");

    ask(9, 4, 0, 1);
    EXPECT_EQ(read(), held(9, 4, 0));
    ask(5, 4, 0, 1);
    EXPECT_EQ(read(), NoValue) << "the old number is free";
}

TEST_F(SerialReadingTest, ParityRegisterWriteAndRefusedValues) {
    // The write returns the value confirmed, and the sim stores it as holding register 124.
    EXPECT_EQ(adapter->writeRegister(7, 124, 2), 2);
    EXPECT_EQ(held(7, 3, 124), 2);

    // 247 is above the limit of 246, so the write is refused before anything is sent.
    EXPECT_EQ(adapter->writeRegister(7, 124, 247), NoValue);
    EXPECT_EQ(refused, QStringList{"Cannot write values above 246 - you are trying to write 247"});
    // The refusal goes to the refused list and the log, never to a prompt.
    EXPECT_TRUE(app.prompts.messages.isEmpty()) << "comms shows nothing itself";
    EXPECT_EQ(logged(),
              QStringList{"Cannot write values above 246 - you are trying to write\t247"});
    EXPECT_EQ(app.m.ErrorCount, 11);
    // The sim's counts for meter 7 are those left by the first write alone.
    EXPECT_EQ(sim->command("count COM1 7"), "ok 1 1") << "nothing was sent for 247";

    // Register 126 of a meter whose button is not held is read-only: its 5-byte exception
    // reply is told at once, without waiting for the time-out, and reported.
    QElapsedTimer took;
    took.start();
    // The write ends well inside Rto because the short exception reply is recognised as complete.
    EXPECT_EQ(adapter->writeRegister(7, 126, 8), NoValue);
    EXPECT_LT(took.elapsed(), Rto);
    ASSERT_EQ(logged().size(), 2);
    EXPECT_EQ(logged().last(), "Unable to write to Register 126 in Device \t7  Read-only?");
}

TEST_F(SerialReadingTest, UnitCheckReadsTheHighByteOfInputRegister3) {
    MeterLink* link = adapter.get();
    struct Case {
        const char* value;
        int units;
    };
    for (const Case& c :
         {Case{"0x0105", 1}, Case{"0x0005", 0}, Case{"0x0200", 2}, Case{"0x0305", -1}}) {
        ASSERT_EQ(sim->command(QString("set COM1 7 4 3 %1").arg(c.value)), "ok");
        EXPECT_EQ(core.CheckForUS(*link, 7), c.units) << c.value;
    }
    EXPECT_EQ(core.CheckForUS(*link, 99), -1) << "a meter that does not answer";
    // The OTHERMETERS link has no registers to read, so the check gives −1.
    EXPECT_EQ(core.CheckForUS(*core.open(QString("OTHERMETERS")), 7), -1) << "no registers";
}

// ---- A meter played by hand ----

class ScriptedSerialTest : public CommsFixture {
protected:
    // The adapter uses one end of the pair while each test plays the meter on the other end with
    // ScriptedMeter.
    SocatPair pair;
    void SetUp() override {
        ASSERT_TRUE(pair.ready());
        site({"[SerialPorts]", "COM2=" + pair.a()});
        app.m.COMRTO = Rto;
        ASSERT_TRUE(openAdapter("COM2"));
    }
    void TearDown() override { adapter.reset(); }
    // Builds a frame from hex and appends its Modbus CRC.
    static QByteArray frame(const char* hex) {
        QByteArray f = QByteArray::fromHex(hex);
        ModbusFrame::appendCrc(f);
        return f;
    }
};

TEST_F(ScriptedSerialTest, WriteRepliesAndTheirReports) {
    QByteArray corruptTail = frame("0306007C0005");
    // Byte 7 is the last CRC byte of the 8-byte echo; the case expects the write still to be
    // confirmed.
    corruptTail[7] = 0;
    struct Case {
        int reg;
        QByteArray reply;
        int result;
        QStringList log;
    };
    const Case cases[] = {
        {124, frame("0306007C0005"), 5, {}},
        {124, corruptTail, 5, {}},
        {124, frame("0306007C0006"), NoValue, {}},
        {124, frame("0506007C0005"), NoValue, {}},
        {124,
         frame("038602") + "xx",
         NoValue,
         {"Unable to write to Register 124 in Device \t3  Read-only?"}},
        {124,
         frame("038604") + "xx",
         NoValue,
         {"Unknown error writing to Register 124 in Device \t3"}},
        {126, frame("038604") + "xx", NoValue, {}},
        // An exception reply alone, five bytes: told as such, not waited out.
        {124,
         frame("038602"),
         NoValue,
         {"Unable to write to Register 124 in Device \t3  Read-only?"}},
    };
    for (const Case& c : cases) {
        // Removing the diagnostics file first means logged() shows only this case's lines.
        QFile::remove(dir.file("PLDiagnostic.txt"));
        // The scripted meter lives for one iteration and answers one request with its reply.
        ScriptedMeter meter(pair.b(), {{c.reply}});
        EXPECT_EQ(adapter->writeRegister(3, c.reg, 5), c.result) << c.reply.toHex().constData();
        EXPECT_EQ(logged(), c.log) << c.reply.toHex().constData();
        // Each case gets a freshly opened link, so leftovers of one reply cannot reach the next
        // case.
        ASSERT_TRUE(openAdapter("COM2"));
    }
    // Checks the exact bytes of a write request, CRC included, as the meter received them.
    ScriptedMeter meter(pair.b(), {{frame("0306007C0005")}});
    adapter->writeRegister(3, 124, 5);
    EXPECT_EQ(meter.requests(), QList<QByteArray>{QByteArray::fromHex("0306007C000589F3")});
}

TEST_F(ScriptedSerialTest, ReadRepliesJudgedByFunctionCrcAndMeter) {
    struct Case {
        const char* what;
        ScriptedMeter::Reply reply;
        int result;
    };
    const Case cases[] = {
        {"good", {frame("050402ABCD")}, 0xABCD},
        {"another meter's reply", {frame("060402ABCD")}, NoValue},
        {"complete but late", {frame("050402ABCD"), Rto + 100}, NoValue},
        {"trailing bytes are left", {frame("050402ABCD") + "junk"}, 0xABCD},
    };
    for (const Case& c : cases) {
        ScriptedMeter meter(pair.b(), {c.reply});
        ask(5, 4, 0, 1);
        EXPECT_EQ(read(), c.result) << c.what;
        // A refused delayed reply must leave responseMs at −1, as no answer arrived in time.
        if (c.result == NoValue && c.reply.delayMs > 0) {
            EXPECT_EQ(result.responseMs, -1) << c.what;
        }
    }
}

TEST_F(CommsFixture, OpeningAPortReportsWhyItCannotOncePerOutage) {
    site({"[SerialPorts]", "COM1=" + dir.file("nothing-here"), "COM2=/dev/null"});
    for (int attempt = 0; attempt < 3; ++attempt) {
        // Three attempts each, yet the expected log holds one line per port: repeats in one outage
        // are not logged again.
        EXPECT_FALSE(openAdapter("COM1"));
        // /dev/null exists, so it is reported as unopenable rather than missing.
        EXPECT_FALSE(openAdapter("COM2")) << "there, but no serial line";
    }
    EXPECT_EQ(logged(),
              QStringList({"Cannot find Port - \tCOM1 (" + dir.file("nothing-here") +
                               ")  (set in Meter / Adapter Configuration)",
                           "Cannot open Port - \tCOM2 (/dev/null)  (set in Meter / Adapter "
                           "Configuration)"}));
    EXPECT_EQ(app.m.ErrorCount, 12);
}

TEST_F(ScriptedSerialTest, SecondOpenOfAPortAndStopBitCodes) {
    // A second link to COM2 fails to open while the first stays open.
    EXPECT_FALSE(core.open(QString("COM2"))->isOpen()) << "the fixture's link holds it";
    EXPECT_TRUE(adapter->isOpen());
    EXPECT_EQ(logged(), QStringList{"Port already open - \tCOM2 (" + pair.a() +
                                    ")  (set in Meter / Adapter Configuration)"});
    // Releasing the fixture's link lets the loop reopen COM2 with each stop-bit setting.
    adapter.reset();
    // What the line itself is set to: two stop bits for 2; 1, and the 0 of old files, give one.
    for (int wanted : {1, 2, 0}) {
        app.m.TempStopBits = wanted;
        ASSERT_TRUE(openAdapter("COM2"));
        termios line{};
        const int fd =
            ::open(QFile::encodeName(pair.a()).constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
        ASSERT_EQ(::tcgetattr(fd, &line), 0);
        ::close(fd);
        EXPECT_EQ((line.c_cflag & CSTOPB) != 0, wanted == 2) << wanted;
        adapter.reset();
    }
    // 3 is not a stop-bit setting, so opening fails and logs SioParms' code.
    app.m.TempStopBits = 3;
    EXPECT_FALSE(openAdapter("COM2"));
    EXPECT_EQ(logged().last(), QString("SioParms error - Code = \t%1").arg(SioBadArgument));
}
// A USB adapter's stable name (/dev/serial/by-id/...) is a link to whichever line the
// adapter was given; plugged in again, it is the same name linked to a new line.
TEST_F(CommsFixture, AStableDeviceNameServesAsComNAndFollowsANewLineBehindIt) {
    TempDir dev;
    ASSERT_TRUE(QDir().mkpath(dev.file("serial/by-id")));
    // The link is created inside a temporary directory shaped like the system's by-id tree.
    const QString stable = dev.file("serial/by-id/usb-FTDI_FT232R_USB_UART_A10K7Q2D-if00-port0");
    site({"[SerialPorts]", "COM3=" + stable});
    app.m.COMRTO = Rto;
    auto frame = [](const char* hex) {
        QByteArray f = QByteArray::fromHex(hex);
        ModbusFrame::appendCrc(f);
        return f;
    };
    // Each reading opens COM3 anew, as a logging round does.
    auto readCom3 = [&] {
        // Opening anew on each reading resolves the name again, so a replaced link is followed.
        const std::unique_ptr<MeterLink> link = core.open(QString("COM3"));
        const ModbusRequest dv = readingRequest(5, 0, 1, "F", ModbusFrame::FnReadInput);
        return link->isOpen() ? link->ask(dv).reading : NoValue;
    };
    auto readMeter5 = [&](const QString& peer, const char* reply) {
        // The meter answers only for the duration of this one reading.
        ScriptedMeter meter(peer, {{frame(reply)}});
        return readCom3();
    };
    auto first = std::make_unique<SocatPair>();
    SocatPair second;
    ASSERT_TRUE(first->ready() && second.ready());
    // canonicalFilePath resolves any link in the pty's path, so the name points straight at the
    // device.
    ASSERT_TRUE(QFile::link(QFileInfo(first->a()).canonicalFilePath(), stable));
    EXPECT_EQ(readMeter5(first->b(), "0504020102"), 0x0102);

    // Unplugged: the line behind the name is gone, and the message names what was tried.
    first.reset();
    EXPECT_EQ(readCom3(), NoValue);
    EXPECT_EQ(logged(), QStringList{"Cannot find Port - \tCOM3 (" + stable +
                                    ")  (set in Meter / Adapter Configuration)"});

    // Plugged in again: a new line behind the same name, read at the next opening.
    ASSERT_TRUE(QFile::remove(stable));
    ASSERT_TRUE(QFile::link(QFileInfo(second.a()).canonicalFilePath(), stable));
    EXPECT_EQ(readMeter5(second.b(), "050402BEEF"), 0xBEEF);
    EXPECT_EQ(readMeter5(second.b(), "0504020007"), 7);
}
} // namespace
