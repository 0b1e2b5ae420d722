// What the communications window is fed: counts per meter held against meter-sim's own count
// of the requests it took and the replies it sent, the frames kept with their judgement, the
// ring's bound and the two saved formats.

#include "CommsFixture.h"

#include "comms/LineMonitor.h"
#include "sim/support/MeterSimProcess.h"
#include "support/TestPaths.h"

namespace {
// A one-register read of input register 3 in format F, which every test here sends, so counts and
// frames differ by meter alone.
const ModbusRequest units(int meter) {
    return readingRequest(meter, 3, 1, "F", ModbusFrame::FnReadInput);
}

// Runs meter-sim with meters on a pseudo-terminal link and on a loopback TCP address, then points
// Corvane.ini and the model's time-outs at it; each test gets a process of its own.
class LineMonitorTest : public CommsFixture {
protected:
    void SetUp() override {
        // Meters 1 to 5 and 9 sit on COM2 and meters 7 and 8 on tcp; with tcp-port 0 the port is
        // found afterwards through tcpPort.
        sim = std::make_unique<MeterSimProcess>(
            QStringList{"--library",     sourceFile("data/CVML.txt"),
                        "--meter",       "COM2:1:1",
                        "--meter",       "COM2:2:1",
                        "--meter",       "COM2:3:1",
                        "--meter",       "COM2:4:1",
                        "--meter",       "COM2:5:1",
                        "--meter",       "COM2:9:1",
                        "--meter",       tcp + ":7:1",
                        "--meter",       tcp + ":8:1",
                        "--tcp-port",    "0",
                        "--pty-link",    links.file("COM"),
                        "--telnet-port", "-1",
                        "--step-ms",     "0"});
        // Without a running simulator every later ask would only time out, so the test stops here
        // and prints its diagnostics.
        ASSERT_TRUE(sim->ready()) << sim->diagnostics().toStdString();
        // COM2 maps to the pty link meter-sim made and the ModbusTcp port to the one it took, so
        // openAdapter reaches the simulator by the program's usual names.
        site({"[SerialPorts]", "COM2=" + links.file("COM2"), "[ModbusTcp]",
              "Port=" + QString::number(sim->tcpPort(tcp))});
        // The model's time-outs, read when openAdapter opens a link; small values keep each
        // unanswered ask short.
        app.m.COMRTO = 250;
        app.m.RTOLI = 250;
        app.m.ConnectTO = 1000;
    }
    // What meter-sim counted: requests taken, replies sent.
    std::pair<int, int> peerCount(const QString& adapter, int meter) {
        // meter-sim answers with a leading word then the two counts; section takes words 1 and 2,
        // counting from 0.
        const QString answer = sim->command(QString("count %1 %2").arg(adapter).arg(meter));
        return {answer.section(' ', 1, 1).toInt(), answer.section(' ', 2, 2).toInt()};
    }
    const MeterCounters* counted(const QString& adapter, int meter) {
        // The copy is kept in the meters member so the returned pointer stays valid after this
        // call; the next call replaces it and leaves earlier pointers dangling.
        meters = core.monitor().counters.meters();
        for (const MeterCounters& c : meters)
            if (c.adapter == adapter && c.meter == meter) return &c;
        // nullptr when the monitor holds no counters for that adapter and meter.
        return nullptr;
    }

    TempDir links;
    // Declared before sim so it is set when SetUp places meters 7 and 8 and asks tcpPort for it.
    const QString tcp = loopbackForThisTest();
    std::unique_ptr<MeterSimProcess> sim;
    std::vector<MeterCounters> meters;
};

// One simulated meter: the fault meter-sim is told to play and what each counter should reach
// after Asked requests.
struct Line {
    QString adapter;
    int meter;
    QString fault; // meter-sim's fault for the meter
    // lastException is the expected exception code; the other five are counts out of Asked.
    int good, timeouts, crc, exceptions, lastException, wrong;
};

TEST_F(LineMonitorTest, EachMetersCountsAreWhatThePeerTookAndAnswered) {
    constexpr int Asked = 3;
    // noreply must show only as time-outs, badcrc as CRC errors, and wrongunit and wrongfn both as
    // wrong replies; exception rows also keep their code as lastException.
    const Line lines[]{
        {"COM2", 1, "none", Asked, 0, 0, 0, 0, 0},
        {"COM2", 2, "noreply", 0, Asked, 0, 0, 0, 0},
        {"COM2", 3, "exception 2", 0, 0, 0, Asked, 2, 0},
        {"COM2", 4, "badcrc", 0, 0, Asked, 0, 0, 0},
        {"COM2", 5, "wrongunit", 0, 0, 0, 0, 0, Asked},
        {"COM2", 9, "wrongfn", 0, 0, 0, 0, 0, Asked},
        {tcp, 7, "none", Asked, 0, 0, 0, 0, 0},
        {tcp, 8, "exception 11", 0, 0, 0, Asked, 11, 0},
    };
    // Faults are set before any adapter opens, so every request meets its meter's fault.
    for (const Line& l : lines)
        ASSERT_EQ(sim->command(QString("fault %1 %2 %3").arg(l.adapter).arg(l.meter).arg(l.fault)),
                  "ok");
    // COM2 is opened first, then tcp, and openAdapter closes COM2 before tcp opens; rows on the
    // other adapter fail the loop test and send nothing.
    for (const QString& address : {QString("COM2"), tcp}) {
        ASSERT_TRUE(openAdapter(address)) << qPrintable(address);
        for (const Line& l : lines)
            for (int i = 0; l.adapter == address && i < Asked; ++i)
                adapter->ask(units(l.meter));
    }
    for (const Line& l : lines) {
        SCOPED_TRACE(qPrintable(l.adapter + " meter " + QString::number(l.meter) + " " + l.fault));
        const MeterCounters* c = counted(l.adapter, l.meter);
        ASSERT_NE(c, nullptr);
        // meter-sim's own counts are the reference: every reply it sent is counted here as good,
        // CRC, exception or wrong, and every request it took without replying as a time-out.
        const auto [taken, answered] = peerCount(l.adapter, l.meter);
        EXPECT_EQ(c->requests, taken);
        EXPECT_EQ(c->requests, Asked);
        EXPECT_EQ(c->good + c->crcErrors + c->exceptions + c->wrongReplies, answered);
        EXPECT_EQ(c->timeouts, taken - answered);
        EXPECT_EQ(c->good, l.good);
        EXPECT_EQ(c->timeouts, l.timeouts);
        EXPECT_EQ(c->crcErrors, l.crc);
        EXPECT_EQ(c->exceptions, l.exceptions);
        EXPECT_EQ(c->lastException, l.lastException);
        EXPECT_EQ(c->wrongReplies, l.wrong);
        EXPECT_EQ(c->lineErrors, 0);
        // Reply times are known for every reply that came whole, and only for those.
        EXPECT_EQ(c->timedReplies, answered);
        // worstMs is below zero for a meter whose every ask went unanswered.
        EXPECT_EQ(c->worstMs >= 0, answered > 0);
        // lastFailure stays empty only when all Asked requests were good.
        EXPECT_EQ(c->lastFailure.isEmpty(), l.good == Asked);
    }
    // counted refreshed meters, so its size is the number of meters seen: one per row, none extra.
    EXPECT_EQ(meters.size(), std::size(lines));
    // reset drops the meters' entries themselves, not just their counts.
    core.monitor().counters.reset();
    EXPECT_TRUE(core.monitor().counters.meters().empty());
}

// Each ask adds two frames, its request and then its reply or time-out entry, so the last two
// frames belong to the ask just made.
TEST_F(LineMonitorTest, EachRequestAndReplyIsKeptWithItsBytesAndJudgement) {
    ASSERT_EQ(sim->command("fault COM2 2 noreply"), "ok");
    ASSERT_EQ(sim->command("fault COM2 3 exception 2"), "ok");
    ASSERT_EQ(sim->command("fault COM2 4 badcrc"), "ok");
    struct Case {
        int meter;
        QString replyStart; // the reply's first bytes in hex
        int replyLength;
        QString judgement;
        bool valued;
    };
    // A reply starts with the meter address and function, 84 for meter 3 being 04 with the
    // exception bit set; 7 bytes is a 2-byte value read with its CRC, 5 an exception reply, and 0
    // a reply that never came.
    const Case cases[]{
        {1, "01 04 02", 7, "OK", true},
        {2, "", 0, "Read timed out", false},
        {3, "03 84 02", 5, "Exception reply, code 2", false},
        {4, "04 04 02", 7, "CRC error in reply", false},
    };
    ASSERT_TRUE(openAdapter("COM2"));
    const FrameLog& log = core.monitor().frames;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.meter);
        adapter->ask(units(c.meter));
        ASSERT_GE(log.frames().size(), 2u);
        const Frame& sent = log.frames()[log.frames().size() - 2];
        const Frame& reply = log.frames().back();
        EXPECT_FALSE(sent.received);
        EXPECT_EQ(sent.adapter, "COM2");
        EXPECT_EQ(sent.meter, c.meter);
        // A read request is 8 bytes: address, function, 2-byte register, 2-byte count and 2-byte
        // CRC.
        EXPECT_EQ(sent.bytes.size(), 8);
        EXPECT_EQ(sent.value, "fn 4 reg 3 count 1");
        EXPECT_LE(sent.at, reply.at);
        EXPECT_TRUE(reply.received);
        EXPECT_EQ(reply.bytes.size(), c.replyLength);
        EXPECT_EQ(QString(reply.bytes.toHex(' ')).left(c.replyStart.size()), c.replyStart);
        EXPECT_EQ(reply.judgement, c.judgement);
        EXPECT_EQ(!reply.value.isEmpty(), c.valued);
    }
    // Four asks of two frames each make 8.
    EXPECT_EQ(log.added(), 8u);
    // Filtered by meter and by adapter.
    EXPECT_EQ(log.latest({"", 3}, 100).size(), 2u);
    EXPECT_EQ(log.latest({"COM2", 0}, 100).size(), 8u);
    EXPECT_EQ(log.latest({"COM3", 0}, 100).size(), 0u);
    EXPECT_EQ(log.latest({}, 3).size(), 3u);
}

// Time, adapter and bytes are fixed, so frames differ only in meter, direction, judgement and
// value.
Frame frame(int meter, bool received, const QString& judgement = {}, const QString& value = {}) {
    return {QDateTime(QDate(2022, 6, 1), QTime(8, 30, 15, 250)),
            received,
            "COM2",
            meter,
            QByteArray::fromHex("010402012c"),
            judgement,
            value};
}

TEST(FrameLog, KeepsTheLatestTenThousandAndSavesThemAsText) {
    FrameLog log;
    // One past Capacity pushes out the oldest frame, meter 1.
    for (int i = 1; i <= FrameLog::Capacity + 1; ++i)
        log.add(frame(i, false));
    ASSERT_EQ(log.frames().size(), size_t(FrameLog::Capacity));
    EXPECT_EQ(log.frames().front().meter, 2) << "the first frame went";
    EXPECT_EQ(log.frames().back().meter, FrameLog::Capacity + 1);
    // added counts every frame ever added, the dropped one included.
    EXPECT_EQ(log.added(), quint64(FrameLog::Capacity + 1));
    log.clear();
    EXPECT_TRUE(log.frames().empty());

    log.add(frame(1, false, {}, "fn 4 reg 3 count 1"));
    log.add(frame(1, true, "OK", "300  (41 ms)"));
    log.add(frame(2, true, "Read timed out"));
    // A timed-out reply with no bytes on another adapter, which text shows as (nothing).
    log.add(Frame{QDateTime(QDate(2022, 6, 1), QTime(8, 30, 16, 5)),
                  true,
                  "10.0.0.7",
                  2,
                  {},
                  "Read timed out",
                  {}});
    EXPECT_EQ(log.text({"COM2", 0}),
              "Time  Dir  Adapter  Meter  Bytes  Judgement  Value\n"
              "2022-06-01 08:30:15.250  TX  COM2  1  01 04 02 01 2C  fn 4 reg 3 count 1\n"
              "2022-06-01 08:30:15.250  RX  COM2  1  01 04 02 01 2C  OK  300  (41 ms)\n"
              "2022-06-01 08:30:15.250  RX  COM2  2  01 04 02 01 2C  Read timed out\n");
    // Meter 2 with no adapter filter takes frames from both adapters; milliseconds keep three
    // digits, so 5 prints as 005.
    EXPECT_EQ(log.text({"", 2}),
              "Time  Dir  Adapter  Meter  Bytes  Judgement  Value\n"
              "2022-06-01 08:30:15.250  RX  COM2  2  01 04 02 01 2C  Read timed out\n"
              "2022-06-01 08:30:16.005  RX  10.0.0.7  2  (nothing)  Read timed out\n");
}

TEST(LineCounters, SavesAHeaderAndALinePerMeterAsCsv) {
    LineCounters counters;
    const QDateTime at(QDate(2022, 6, 1), QTime(8, 30, 15, 250));
    // Builds a result from an error, a reply time and an exception code and counts it on that
    // adapter at the fixed time; -1 stands for an ask with no reply time.
    auto count = [&](const QString& adapter, int meter, CommsError error, int ms, int code = 0) {
        const ModbusRequest request = units(meter);
        ModbusResult result;
        result.error = error;
        result.responseMs = ms;
        result.exceptionCode = code;
        counters.count(adapter, {request, result, {}, {}, true, ms >= 0, {}, ms}, at);
    };
    count("COM2", 7, CommsError::None, 40);
    count("COM2", 7, CommsError::None, 61);
    count("COM2", 7, CommsError::Timeout, -1);
    count("COM2", 3, CommsError::Exception, 30, 2);
    count("10.0.0.7", 1, CommsError::BadCrc, 20);
    count("10.0.0.7", 1, CommsError::StaleReply, 25);
    count("10.0.0.7", 1, CommsError::PeerClosed, -1);
    EXPECT_EQ(counters.csv(),
              "Adapter,Meter,Requests,Good,Time-outs,CRC errors,Exceptions,Last exception,"
              "Wrong replies,Line errors,Last ms,Mean ms,Worst ms,Last failure,Failed at\n"
              "10.0.0.7,1,3,0,0,1,0,,1,1,25,22.5,25,Connection closed by the adapter,"
              "2022-06-01 08:30:15.250\n"
              "COM2,3,1,0,0,0,1,2,0,0,30,30.0,30,\"Exception reply, code 2\","
              "2022-06-01 08:30:15.250\n"
              "COM2,7,3,2,1,0,0,,0,0,61,50.5,61,Read timed out,2022-06-01 08:30:15.250\n");
}
} // namespace
