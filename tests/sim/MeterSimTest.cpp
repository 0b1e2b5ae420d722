// meter-sim as a process: read by a libmodbus client over TCP and over its pty, loaded
// from a library and a configuration, its set-up port, SMS gateway, help and clean stop.

#include "sim/SimNetwork.h"

#include "sim/NetworkLoader.h"
#include "sim/SimProtocol.h"
#include "sim/support/MeterSimProcess.h"
#include "sim/support/SampleNetwork.h"
#include "support/TempDir.h"

#include "config/MeterLibrary.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTcpSocket>

#include <modbus/modbus.h>

#include <algorithm>
#include <cerrno>
#include <tuple>

namespace {
constexpr quint32 Seed = 7;
constexpr int Step = 12;

// The registers meter-sim holds, computed here from the same curves.
SimMeter expectedMeter(const QString& adapter, int number, int libraryRow) {
    // Built from the same three numbers common() gives the process, so the registers match what it
    // serves at that step.
    SimNetwork net(Seed, 0, Step);
    // Row r is line r+1 of the sample library, so row 1 is sampleLibraryLines()[2].
    net.addMeter(adapter, number,
                 modelFromLibraryRow(MeterLibrary::splitRow(sampleLibraryLines()[libraryRow + 1])));
    // The only meter added, moved out before the local network is destroyed.
    return std::move(*net.adapter(adapter)->meters.front());
}

class MeterSimTest : public ::testing::Test {
protected:
    TempDir dir;
    // Each test writes a fresh library into its own temporary folder.
    void SetUp() override { dir.write("CVML.txt", sampleLibraryLines()); }
    QStringList common() const {
        return {"--library",           dir.file("CVML.txt"), "--seed",
                QString::number(Seed), "--step-ms",          "0",
                "--start-step",        QString::number(Step)};
    }
};

// Reads registers with libmodbus; returns them, or errno negated.
std::vector<int> readWith(modbus_t* ctx, int unit, int fn, int address, int count) {
    modbus_set_slave(ctx, unit);
    std::vector<uint16_t> regs(static_cast<size_t>(count));
    const int n = fn == 4 ? modbus_read_input_registers(ctx, address, count, regs.data())
                          : modbus_read_registers(ctx, address, count, regs.data());
    // libmodbus sets errno on failure; a Modbus exception for an unknown register gives
    // {-EMBXILADD}, which callers compare directly.
    if (n != count) return {-errno};
    return std::vector<int>(regs.begin(), regs.end());
}

void checkTheMeters(modbus_t* ctx, const QString& adapter) {
    const SimMeter flow = expectedMeter(adapter, 5, 1);
    const SimMeter pressure = expectedMeter(adapter, 6, 2);
    // Flow meter 5 (library row 1): input registers 0 to 2 come from its curves, and register 3
    // reads as 0.
    EXPECT_EQ(readWith(ctx, 5, 4, 0, 4),
              (std::vector<int>{*flow.readRegister(4, 0, Step), *flow.readRegister(4, 1, Step),
                                *flow.readRegister(4, 2, Step), 0}));
    EXPECT_EQ(flow.readRegister(4, 0, Step), flow.flowAt(Step));
    EXPECT_EQ(readWith(ctx, 6, 3, 10, 2), (std::vector<int>{*pressure.readRegister(3, 10, Step),
                                                            *pressure.readRegister(3, 11, Step)}));
    // Holding register 100 of meter 6 is the identification code.
    EXPECT_EQ(readWith(ctx, 6, 3, 100, 1), std::vector<int>{77});
    // Meter 5 has no holding register 10, so the simulator answers with an illegal address
    // exception.
    EXPECT_EQ(readWith(ctx, 5, 3, 10, 1), std::vector<int>{-EMBXILADD});

    modbus_set_slave(ctx, 6);
    // A single write returns 1 on success; register 124 then reads back what was written.
    EXPECT_EQ(modbus_write_register(ctx, 124, 2), 1);
    EXPECT_EQ(readWith(ctx, 6, 3, 124, 1), std::vector<int>{2});
}

TEST_F(MeterSimTest, LibmodbusReadsTheSimulatorOverTcp) {
    MeterSimProcess sim(common() + QStringList{"--meter", "127.0.0.51:5:1", "--meter",
                                               "127.0.0.51:6:2", "--tcp-port", "0", "--telnet-port",
                                               "-1"});
    ASSERT_TRUE(sim.ready()) << sim.diagnostics().toStdString();
    modbus_t* ctx = modbus_new_tcp("127.0.0.51", sim.tcpPort("127.0.0.51"));
    ASSERT_EQ(modbus_connect(ctx), 0);
    checkTheMeters(ctx, "127.0.0.51");
    modbus_close(ctx);
    modbus_free(ctx);
}

TEST_F(MeterSimTest, LibmodbusReadsTheSimulatorOverItsPty) {
    MeterSimProcess sim(common() + QStringList{"--meter", "COM4:5:1", "--meter", "COM4:6:2",
                                               "--pty-link", dir.file("tty")});
    ASSERT_TRUE(sim.ready()) << sim.diagnostics().toStdString();
    // The pty link is the prefix plus the adapter's number, so COM4 becomes tty4 pointing at its
    // pty slave.
    EXPECT_EQ(QFileInfo(dir.file("tty4")).symLinkTarget(), sim.ptySlave("COM4"));
    modbus_t* ctx = modbus_new_rtu(dir.file("tty4").toLocal8Bit().constData(), 9600, 'N', 8, 2);
    ASSERT_EQ(modbus_connect(ctx), 0);
    // Two seconds, so a slow reply over the pty fails the read instead of hanging it.
    modbus_set_response_timeout(ctx, 2, 0);
    checkTheMeters(ctx, "COM4");

    // With meter 6's button held, a write to register 126 at unit 247 gives it number 9.
    ASSERT_EQ(sim.command("button COM4 6 on"), "ok");
    modbus_set_slave(ctx, 247);
    EXPECT_EQ(modbus_write_register(ctx, 126, 9), 1);
    EXPECT_EQ(readWith(ctx, 247, 3, 126, 1), std::vector<int>{9});
    // Register 124 was set to 2 by checkTheMeters before the renumbering.
    EXPECT_EQ(sim.command("get COM4 9 3 124"), "ok 2") << "the renumbered meter keeps its settings";
    modbus_close(ctx);
    modbus_free(ctx);
}

TEST_F(MeterSimTest, ServesTheNetworkOfAConfiguration) {
    dir.write("AdConfig.txt", {"Ad2.nn", "-2000", "0", "200", "200", "4",
                               // a serial adapter with two meters
                               "COM", "Local", "TRUE", " A : COM2", "2", "1", "5", "-10000",
                               "10000", "Flow A", "2", "6", "0.5", "9.5", "Pressure A",
                               // a network adapter with one meter
                               "TCP", "Local", "TRUE", " B : 127.0.0.52", "1", "1", "7", "-10000",
                               "10000", "Flow B",
                               // a deleted adapter and the other-meters file
                               "TCP", "", "FALSE", " C : DELETED", "0", "OTH", "Local", "TRUE",
                               " D : OTHERMETERS", "1", "1", "12", "-10000", "10000", "Boiler"});
    MeterSimProcess sim(common() + QStringList{"--config", dir.file("AdConfig.txt"), "--tcp-port",
                                               "0", "--telnet-port", "-1", "--pty-link",
                                               dir.file("tty")});
    ASSERT_TRUE(sim.ready()) << sim.diagnostics().toStdString();
    EXPECT_FALSE(sim.ptySlave("COM2").isEmpty());
    EXPECT_NE(sim.tcpPort("127.0.0.52"), 0);
    // Meter 6 on COM2 answers with the identification code 77.
    EXPECT_EQ(sim.command("get COM2 6 3 100"), "ok 77");
    EXPECT_EQ(sim.command("get 127.0.0.52 7 4 0"),
              QString("ok %1").arg(expectedMeter("127.0.0.52", 7, 1).flowAt(Step)));
    // The other-meters adapter is not served, so asking it gives an error.
    EXPECT_TRUE(sim.command("get OTHERMETERS 12 4 0").startsWith("error"));
}

// Asks meter 5 and 6 of adapter `one` on a connection each and meter 5 of adapter `two`, all
// at once; returns the ms until each reply came (-1: none within 5 s).
std::vector<qint64> askAtOnce(const MeterSimProcess& sim, const QString& one, const QString& two) {
    // Each asker owns a socket, so all three requests can be outstanding together.
    struct Asker {
        QString adapter;
        int meter = 0;
        QTcpSocket socket;
        qint64 answeredMs = -1;
    } askers[3];
    const std::pair<QString, int> asked[] = {{one, 5}, {one, 6}, {two, 5}};
    for (int i = 0; i < 3; ++i) {
        Asker& a = askers[i];
        std::tie(a.adapter, a.meter) = asked[i];
        // The two askers on adapter one connect to the same port, each on its own connection.
        a.socket.connectToHost(a.adapter, sim.tcpPort(a.adapter));
        // An empty result makes the caller's size check fail.
        if (!a.socket.waitForConnected(5000)) return {};
    }
    // The clock starts only after all three connections, so connecting is not counted.
    QElapsedTimer clock;
    clock.start();
    for (Asker& a : askers) {
        // Function 4, register 0, one register.
        a.socket.write(SimProtocol::tcpFrame(a.meter, a.meter, QByteArray::fromHex("0400000001")));
        a.socket.flush();
    }
    // Polls each socket 5 ms at a time and stamps the first data seen; gives up after 5 s in all.
    for (int left = 3; left > 0 && clock.elapsed() < 5000;) {
        for (Asker& a : askers) {
            if (a.answeredMs >= 0 || !a.socket.waitForReadyRead(5)) continue;
            a.answeredMs = clock.elapsed();
            --left;
        }
    }
    return {askers[0].answeredMs, askers[1].answeredMs, askers[2].answeredMs};
}

TEST_F(MeterSimTest, WithOneRequestAtATimeANetworkAdapterAnswersOneAfterAnother) {
    // Every meter answers 150 ms after it is asked. On one line, adapter one carries the
    // second reply only after the first, plus its own 150 ms; without, both come at once.
    // Adapter two, asked at the same moment, has a line of its own either way.
    const QString one = loopbackForThisTest(0), two = loopbackForThisTest(1);
    for (const bool oneLine : {true, false}) {
        SCOPED_TRACE(oneLine ? "one request at a time" : "each request a line of its own");
        QStringList args = common() + QStringList{"--tcp-port", "0", "--telnet-port", "-1"};
        if (oneLine) args << "--one-request-at-a-time";
        for (const QString& entry : {one + ":5:1", one + ":6:1", two + ":5:1"})
            args << "--meter" << entry << "--fault" << entry.section(':', 0, 1) + ":delay:150";
        MeterSimProcess sim(args);
        ASSERT_TRUE(sim.ready()) << sim.diagnostics().toStdString();
        const std::vector<qint64> ms = askAtOnce(sim, one, two);
        ASSERT_EQ(ms.size(), 3u);
        // Which of the two on adapter one the simulator takes first is its own affair.
        const auto [first, second] = std::minmax(ms[0], ms[1]);
        ASSERT_GE(first, 0);
        // 5 ms of slack for timer granularity.
        EXPECT_GE(first, 150 - 5);
        if (oneLine) {
            EXPECT_GE(second, first + 150 - 5) << "after the first reply, plus its own delay";
            // At most 100 ms more than the delay allows, so the requests are queued rather than
            // stalled.
            EXPECT_LT(second, first + 150 + 100);
        } else {
            // Without queueing both replies come after the same 150 ms, well within 50 ms of each
            // other.
            EXPECT_LT(second, first + 50);
        }
        EXPECT_GE(ms[2], 150 - 5);
        EXPECT_LT(ms[2], first + 50) << "the other adapter's line is free";
    }
}

TEST_F(MeterSimTest, TelnetSetUpDialogueIsRecorded) {
    MeterSimProcess sim(common() + QStringList{"--meter", "127.0.0.53:5:1", "--tcp-port", "0",
                                               "--telnet-port", "0", "--telnet-version", "2.5",
                                               "--telnet-idle-ms", "200", "--telnet-log",
                                               dir.file("telnet.txt")});
    ASSERT_TRUE(sim.ready()) << sim.diagnostics().toStdString();
    QTcpSocket greeting;
    greeting.connectToHost("127.0.0.53", sim.telnetPort("127.0.0.53"));
    ASSERT_TRUE(greeting.waitForConnected(5000));
    QByteArray text;
    // Reads until no data arrives for 5 s or the adapter closes; the last readAll takes what
    // remains.
    while (greeting.waitForReadyRead(5000))
        text += greeting.readAll();
    text += greeting.readAll();
    EXPECT_EQ(greeting.state(), QAbstractSocket::UnconnectedState)
        << "the adapter closes the greeting itself";
    const qsizetype at = text.indexOf("version");
    ASSERT_GE(at, 0) << text.constData();
    // Skips the seven letters of "version" and the two characters after it.
    EXPECT_EQ(text.mid(at + 9, 3), "2.5");

    QTcpSocket typing;
    typing.connectToHost("127.0.0.53", sim.telnetPort("127.0.0.53"));
    ASSERT_TRUE(typing.waitForConnected(5000));
    // One byte at a time, each written before the next, as if typed; carriage returns are recorded
    // as <CR>.
    for (char key : QByteArray("\r\rE29\r")) {
        typing.write(&key, 1);
        ASSERT_TRUE(typing.waitForBytesWritten(5000));
    }
    typing.disconnectFromHost();
    // The session is reported three ways: a line on the process output, the telnet command and a
    // tab-separated line in the log.
    EXPECT_EQ(sim.waitForLine("telnet-session"), "telnet-session 127.0.0.53 <CR><CR>E29<CR>");
    EXPECT_EQ(sim.command("telnet 127.0.0.53"), "ok <CR><CR>E29<CR>");
    EXPECT_EQ(dir.lines("telnet.txt"), QStringList{"127.0.0.53\t<CR><CR>E29<CR>"});
}

// One HTTP POST; returns the status line and the body.
std::pair<QByteArray, QByteArray> post(quint16 port, const QByteArray& body) {
    QTcpSocket s;
    s.connectToHost("127.0.0.1", port);
    if (!s.waitForConnected(5000)) return {};
    s.write("POST /eapi/submission/send_sms/2/2.0 HTTP/1.1\r\nHost: gateway\r\n"
            "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
            QByteArray::number(body.size()) + "\r\n\r\n" + body);
    QByteArray reply;
    // Reads until the reply stops for 5 s or the gateway closes.
    while (s.waitForReadyRead(5000))
        reply += s.readAll();
    reply += s.readAll();
    // Status line up to the first CRLF; body after the blank line ending the headers.
    return {reply.left(reply.indexOf("\r\n")), reply.mid(reply.indexOf("\r\n\r\n") + 4)};
}

TEST_F(MeterSimTest, SmsGatewayStandIn) {
    MeterSimProcess sim(common() + QStringList{"--meter", "COM1:5", "--sms-port", "0", "--sms-log",
                                               dir.file("sms.txt")});
    ASSERT_TRUE(sim.ready()) << sim.diagnostics().toStdString();
    // The password holds an encoded space, which the log hides while sms-last returns the body
    // unchanged.
    const QByteArray body = "username=PlantOpsAcc&password=secret%20word&msisdn=447700900123&"
                            "message=Hi&test_always_succeed=0";
    EXPECT_EQ(post(sim.smsPort(), body),
              std::make_pair(QByteArray("HTTP/1.1 200 OK"), QByteArray("0|IN_PROGRESS|1")));
    // The number after IN_PROGRESS counts the submissions: 1, then 2.
    EXPECT_EQ(post(sim.smsPort(), body).second, "0|IN_PROGRESS|2");
    EXPECT_EQ(sim.command("sms-last"), "ok " + body);
    EXPECT_EQ(
        dir.lines("sms.txt").first(),
        "username=PlantOpsAcc&password=***&msisdn=447700900123&message=Hi&test_always_succeed=0");

    // sms-reply sets the body of the following answers, sms-status their HTTP status.
    ASSERT_EQ(sim.command("sms-reply 23|invalid credentials"), "ok");
    EXPECT_EQ(post(sim.smsPort(), body).second, "23|invalid credentials");
    ASSERT_EQ(sim.command("sms-status 500"), "ok");
    EXPECT_EQ(post(sim.smsPort(), body).first, "HTTP/1.1 500 Error");
}

TEST_F(MeterSimTest, StopsCleanlyOnSigterm) {
    MeterSimProcess sim(common() +
                        QStringList{"--meter", "COM3:5:1", "--pty-link", dir.file("tty")});
    ASSERT_TRUE(sim.ready()) << sim.diagnostics().toStdString();
    ASSERT_TRUE(QFileInfo(dir.file("tty3")).isSymLink());
    // SIGTERM ends it with exit code 0, and the pty link is removed with it.
    EXPECT_EQ(sim.terminate(), 0);
    EXPECT_FALSE(QFileInfo(dir.file("tty3")).isSymLink()) << "the link goes with the pty";
}

TEST_F(MeterSimTest, HelpAndBadArguments) {
    QProcess help;
    // --help exits 0 and must list each option, fault name and control command checked below.
    help.start(MeterSimProcess::binary(), {"--help"});
    ASSERT_TRUE(help.waitForFinished(10000));
    EXPECT_EQ(help.exitCode(), 0);
    const QString text = QString::fromLocal8Bit(help.readAllStandardOutput());
    for (const char* item : {"--library",
                             "--config",
                             "--meter",
                             "--tcp-port",
                             "--pty-link",
                             "--fault",
                             "--control",
                             "--telnet-port",
                             "--sms-port",
                             "--seed",
                             "--step-ms",
                             "delay MS",
                             "--one-request-at-a-time",
                             "noreply",
                             "badcrc",
                             "wrongfn",
                             "exception",
                             "wrongunit",
                             "stale",
                             "nan",
                             "garbage",
                             "short",
                             "cut",
                             "gone ADAPTER",
                             "button ADAPTER METER",
                             "SIGTERM"})
        EXPECT_TRUE(text.contains(item)) << item;

    // Meter number 0, a config file that does not exist, no arguments, an unknown fault and a port
    // that is not a number must each end with a nonzero code and a message on stderr.
    for (const QStringList& args :
         {QStringList{"--meter", "COM1:0"}, QStringList{"--config", "x"}, QStringList{},
          QStringList{"--meter", "COM1:5", "--fault", "COM1:5:melt"},
          QStringList{"--meter", "COM1:5", "--tcp-port", "many"}}) {
        QProcess bad;
        bad.start(MeterSimProcess::binary(), args);
        ASSERT_TRUE(bad.waitForFinished(10000));
        EXPECT_NE(bad.exitCode(), 0) << args.join(' ').toStdString();
        EXPECT_FALSE(bad.readAllStandardError().isEmpty()) << args.join(' ').toStdString();
    }
}
} // namespace
