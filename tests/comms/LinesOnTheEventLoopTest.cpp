// Links asked on the event loop, as the logging round asks them: the lines of several
// adapters waiting side by side on one thread, a request given up, a line still connecting
// beside one that answers, a late reply on a kept connection, and an adapter's pause after
// each reply. meter-sim serves each network adapter as the one RS-485 line it fronts (one
// request at a time); netC passes RTU frames through.

#include "CommsFixture.h"

#include "sim/support/MeterSimProcess.h"
#include "sim/support/SampleNetwork.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <arpa/inet.h>
#include <ctime>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
constexpr int ConnectTo = 1000;
constexpr int ReplyTo = 2000;
const ModbusRequest Flow = readingRequest(5, 0, 1, "F", ModbusFrame::FnReadInput);

// Within about one meter delay: lines waited for in turn take a multiple of it.
qint64 sideBySideBound(int delayMs) {
    return delayMs * 8 / 5 + 60;
}

double processorSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// A listener whose queue of connections not yet accepted is full: the kernel drops further
// handshakes, so a connection to it is neither made nor refused until the client gives up.
class FullListener {
public:
    explicit FullListener(const QString& address) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        ::inet_pton(AF_INET, address.toLatin1().constData(), &a.sin_addr);
        socklen_t length = sizeof a;
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 0) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &length) != 0)
            return;
        port_ = ntohs(a.sin_port);
        // A queue of length 0 is full with one connection whose handshake has completed.
        filler_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        ::connect(filler_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        pollfd p{filler_, POLLOUT, 0};
        full_ = ::poll(&p, 1, 5000) == 1 && !(p.revents & (POLLERR | POLLHUP));
    }
    ~FullListener() {
        ::close(filler_);
        ::close(fd_);
    }
    bool full() const { return full_; }
    quint16 port() const { return port_; }

private:
    int fd_ = -1, filler_ = -1;
    quint16 port_ = 0;
    bool full_ = false;
};

// What came of one request, and when (on the test's clock).
struct Answered {
    int calls = 0;
    ModbusResult result;
    qint64 atMs = -1;
};

class LinesOnTheEventLoopTest : public CommsFixture {
protected:
    const QString netA = loopbackForThisTest(0), netB = loopbackForThisTest(1),
                  netC = loopbackForThisTest(3);
    std::unique_ptr<MeterSimProcess> sim;
    QStringList siteLines;
    QElapsedTimer clock;

    void SetUp() override {
        dir.write("CVML.txt", sampleLibraryLines());
        sim = std::make_unique<MeterSimProcess>(QStringList{"--library",
                                                            dir.file("CVML.txt"),
                                                            "--meter",
                                                            netA + ":5:1",
                                                            "--meter",
                                                            netB + ":5:1",
                                                            "--meter",
                                                            netC + ":5:1",
                                                            "--rtu",
                                                            netC,
                                                            "--meter",
                                                            "COM1:5:1",
                                                            "--pty-link",
                                                            dir.file("tty"),
                                                            "--tcp-port",
                                                            "0",
                                                            "--telnet-port",
                                                            "-1",
                                                            "--step-ms",
                                                            "0",
                                                            "--one-request-at-a-time"});
        ASSERT_TRUE(sim->ready()) << sim->diagnostics().toStdString();
        siteLines = QStringList{"[SerialPorts]", "COM1=" + dir.file("tty1"), "[ModbusTcp]",
                                QString("Port=%1").arg(sim->tcpPort(netA))};
        site(siteLines);
        app.m.ConnectTO = ConnectTo;
        app.m.RTOLI = app.m.COMRTO = ReplyTo;
        clock.start();
    }

    // An unopened link with the time-outs the model holds now.
    std::unique_ptr<MeterLink> link(const QString& address) {
        return core.link(AdapterAddress::parse(address, app.ctx.site));
    }
    // The same for a gateway that passes RTU frames through.
    std::unique_ptr<MeterLink> rtuLink(const QString& address) {
        AdapterAddress a = AdapterAddress::parse(address, app.ctx.site);
        a.kind = AdapterKind::RtuTcp;
        return core.link(a);
    }
    // Meter 5 on adapter now holds this flow and answers with this fault.
    void meter(const QString& adapter, int flow, const QString& fault) {
        ASSERT_EQ(sim->command(QString("set %1 5 4 0 %2").arg(adapter).arg(flow)), "ok");
        ASSERT_EQ(sim->command(QString("fault %1 5 %2").arg(adapter, fault)), "ok");
    }
    MeterLink::Answer into(Answered& a) {
        return [this, &a](const ModbusResult& r) {
            ++a.calls;
            a.result = r;
            a.atMs = clock.elapsed();
        };
    }
    // Runs the event loop until done, or false once guardMs have passed (its timer wakes the
    // loop then).
    static bool spin(const std::function<bool()>& done, int guardMs) {
        QTimer guard;
        guard.setSingleShot(true);
        guard.start(guardMs);
        while (!done()) {
            if (!guard.isActive()) return false;
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        return true;
    }
    static void spinFor(int ms) {
        spin([] { return false; }, ms);
    }
};

TEST_F(LinesOnTheEventLoopTest, AdaptersAnswerSideBySideWhileTheThreadSleeps) {
    constexpr int Delay = 300;
    const QStringList adapters{netA, netB, "COM1"};
    std::vector<std::unique_ptr<MeterLink>> links;
    for (int i = 0; i < adapters.size(); ++i) {
        meter(adapters[i], 1000 + i, QString("delay %1").arg(Delay));
        links.push_back(link(adapters[i]));
    }
    std::vector<Answered> answers(links.size());
    const qint64 started = clock.elapsed();
    for (size_t i = 0; i < links.size(); ++i)
        links[i]->start(Flow, into(answers[i]));
    const double cpuBefore = processorSeconds();
    const qint64 waitFrom = clock.elapsed();
    ASSERT_TRUE(spin(
        [&] {
            return std::all_of(answers.begin(), answers.end(),
                               [](const Answered& a) { return a.calls > 0; });
        },
        10000));
    const double cpu = processorSeconds() - cpuBefore;
    const qint64 waited = clock.elapsed() - waitFrom;
    for (int i = 0; i < adapters.size(); ++i) {
        SCOPED_TRACE(adapters[i].toStdString());
        const Answered& a = answers[size_t(i)];
        EXPECT_EQ(a.calls, 1);
        EXPECT_EQ(a.result.error, CommsError::None);
        EXPECT_EQ(a.result.value, 1000 + i);
        EXPECT_GE(a.atMs - started, Delay);
        EXPECT_LT(a.atMs - started, sideBySideBound(Delay)) << "the lines waited in turn";
    }
    EXPECT_LT(cpu, 0.1 * double(waited) / 1000) << "the wait spins instead of sleeping";
}

TEST_F(LinesOnTheEventLoopTest, ACancelledRequestNeverAnswersAndItsLateReplyIsNotTheNext) {
    for (const QString& adapter : {netA, QString("COM1")}) {
        SCOPED_TRACE(adapter.toStdString());
        // The reply comes after the cancel, long before the time-out.
        meter(adapter, 2000, "delay 600");
        const std::unique_ptr<MeterLink> l = link(adapter);
        Answered cancelled;
        l->start(Flow, into(cancelled));
        spinFor(100);
        ASSERT_EQ(cancelled.calls, 0) << "still waiting";
        l->cancel();
        spinFor(ReplyTo + 500);
        EXPECT_EQ(cancelled.calls, 0) << "neither the late reply nor the time-out answered";

        meter(adapter, 2001, "none");
        Answered next;
        l->start(Flow, into(next));
        ASSERT_TRUE(spin([&] { return next.calls > 0; }, ReplyTo + 1000));
        EXPECT_EQ(next.result.error, CommsError::None);
        EXPECT_EQ(next.result.value, 2001);
        EXPECT_EQ(cancelled.calls, 0);
    }
}

TEST_F(LinesOnTheEventLoopTest, ALineStillConnectingHoldsNoOtherLineUp) {
    constexpr int Delay = 200;
    const QString unreachable = loopbackForThisTest(2);
    const FullListener listener(unreachable);
    ASSERT_TRUE(listener.full());
    site(siteLines +
         QStringList{"AltPortAddress=" + unreachable, QString("AltPort=%1").arg(listener.port())});
    meter(netA, 3000, QString("delay %1").arg(Delay));
    const std::unique_ptr<MeterLink> stuck = link(unreachable);
    const std::unique_ptr<MeterLink> healthy = link(netA);
    qint64 stuckOpenedAt = -1;
    Answered answer;
    const qint64 started = clock.elapsed();
    stuck->openLater([&] { stuckOpenedAt = clock.elapsed(); });
    healthy->openLater([&] { healthy->start(Flow, into(answer)); });
    ASSERT_TRUE(spin([&] { return stuckOpenedAt >= 0 && answer.calls > 0; }, ConnectTo + 3000));
    EXPECT_EQ(answer.result.error, CommsError::None);
    EXPECT_EQ(answer.result.value, 3000);
    EXPECT_LT(answer.atMs - started, sideBySideBound(Delay)) << "held up by the other's connecting";
    EXPECT_GE(stuckOpenedAt - started, ConnectTo - 10) << "the connection was made or refused";
    EXPECT_FALSE(stuck->isOpen());
    EXPECT_EQ(stuck->error(), CommsError::Unreachable);
}

TEST_F(LinesOnTheEventLoopTest, AReplyToARequestGivenUpIsPassedOverOnTheKeptConnection) {
    app.m.RTOLI = 300;
    const std::unique_ptr<MeterLink> l = link(netA);
    meter(netA, 4000, "delay 500");
    Answered first;
    const qint64 started = clock.elapsed();
    l->start(Flow, into(first));
    ASSERT_TRUE(spin([&] { return first.calls > 0; }, 3000));
    EXPECT_EQ(first.result.error, CommsError::Timeout);

    // The adapter's line sends the late reply first, then this one's.
    meter(netA, 4001, "delay 50");
    ASSERT_LT(clock.elapsed() - started, 450) << "asked before the late reply came";
    Answered second;
    l->start(Flow, into(second));
    ASSERT_TRUE(spin([&] { return second.calls > 0; }, 3000));
    EXPECT_EQ(second.result.error, CommsError::None);
    EXPECT_EQ(second.result.value, 4001);
    EXPECT_EQ(second.result.transaction, (first.result.transaction + 1) % 256);
    EXPECT_GE(second.atMs - started, 550) << "answered after the late reply";
    EXPECT_EQ(sim->command("connections " + netA), "ok 1") << "over the one connection";
}

TEST_F(LinesOnTheEventLoopTest, AnAdaptersPauseSpacesItsRequestsAndHoldsNoOtherLineUp) {
    constexpr int Pause = 300;
    site(siteLines + QStringList{"[Pauses]", netC + QString("=%1").arg(Pause)});
    meter(netC, 5000, "none");
    meter(netA, 5001, "none");

    // Waiting (the tools): in poll.
    const std::unique_ptr<MeterLink> waiting = rtuLink(netC);
    const qint64 started = clock.elapsed();
    EXPECT_EQ(waiting->ask(Flow).value, 5000);
    const qint64 firstAt = clock.elapsed();
    EXPECT_LT(firstAt - started, Pause) << "a pause before the first request";
    const ModbusResult second = waiting->ask(Flow);
    EXPECT_EQ(second.error, CommsError::None);
    EXPECT_EQ(second.value, 5000);
    EXPECT_GE(clock.elapsed() - firstAt, Pause) << "asked again within the pause";

    // On the event loop (the logging round), beside a line of another adapter.
    const std::unique_ptr<MeterLink> paused = rtuLink(netC);
    const std::unique_ptr<MeterLink> other = link(netA);
    Answered first, next, beside;
    paused->start(Flow, into(first));
    ASSERT_TRUE(spin([&] { return first.calls > 0; }, ReplyTo + 1000));
    paused->start(Flow, into(next));
    other->start(Flow, into(beside));
    ASSERT_TRUE(spin([&] { return next.calls > 0 && beside.calls > 0; }, ReplyTo + 2000));
    EXPECT_EQ(next.result.error, CommsError::None);
    EXPECT_EQ(next.result.value, 5000);
    EXPECT_GE(next.atMs - first.atMs, Pause) << "asked again within the pause";
    EXPECT_EQ(beside.result.value, 5001);
    EXPECT_LT(beside.atMs - first.atMs, Pause) << "the other adapter's line waited for the pause";
}
} // namespace
