// Polls the same meter-sim meters over loopback TCP and over a pty with our reading
// routines and with a libmodbus client making the same requests (one TCP connection for
// all, as a round keeps one per adapter), and prints rates, CPU per poll and their ratios.
//
//   bench_poll [--polls N]

#include "bench/Options.h"
#include "comms/ZLMLoggerCoreForm.h"

#include "support/TempDir.h"
#include "support/TestPlatform.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>

#include <modbus/modbus.h>

#include <cstdio>
#include <functional>
#include <sys/resource.h>

namespace {
const QString Address = QStringLiteral("127.0.0.61");
constexpr int Meter = 5;

double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

struct Result {
    double pollsPerSecond = 0;
    double cpuPer1000 = 0;
    int wrong = 0; // polls that did not return the meter's value
};

// Runs each side's poll() n times in alternating rounds of 20 polls, so that a busy moment
// of the machine falls on both sides alike; poll returns the value read.
std::pair<Result, Result> compare(int n, int expected, const std::function<int()>& ours,
                                  const std::function<int()>& theirs) {
    const int Rounds = std::max(1, n / 20);
    Result r[2];
    double seconds[2] = {0, 0};
    double cpu[2] = {0, 0};
    for (int round = 0; round < Rounds; ++round) {
        for (int side = 0; side < 2; ++side) {
            const auto& poll = side == 0 ? ours : theirs;
            QElapsedTimer wall;
            const double cpu0 = cpuSeconds();
            wall.start();
            for (int i = 0; i < n / Rounds; ++i) {
                if (poll() != expected) ++r[side].wrong;
            }
            seconds[side] += static_cast<double>(wall.nsecsElapsed()) / 1e9;
            cpu[side] += cpuSeconds() - cpu0;
        }
    }
    const int done = n / Rounds * Rounds;
    for (int side = 0; side < 2; ++side) {
        r[side].pollsPerSecond = done / seconds[side];
        r[side].cpuPer1000 = cpu[side] * 1000.0 / done;
    }
    return {r[0], r[1]};
}

void print(const char* what, const Result& r) {
    std::printf("%-14s %10.0f polls/s %10.4f CPU s per 1000 polls%s\n", what, r.pollsPerSecond,
                r.cpuPer1000,
                r.wrong ? qPrintable(QStringLiteral("  (%1 wrong values)").arg(r.wrong)) : "");
}

int libmodbusRead(modbus_t* ctx) {
    uint16_t v = 0;
    return modbus_read_input_registers(ctx, 0, 1, &v) == 1 ? v : -1;
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int polls = int(bench::option(app.arguments(), "--polls", 2000));

    TempDir dir;
    QProcess sim;
    sim.start(QDir(app.applicationDirPath()).filePath("meter-sim"),
              {"--meter", Address + ":5", "--meter", "COM1:5", "--tcp-port", "0", "--telnet-port",
               "-1", "--pty-link", dir.file("tty"), "--step-ms", "0"});
    quint16 port = 0;
    while (sim.waitForReadyRead(10000)) {
        bool ready = false;
        while (sim.canReadLine()) {
            const QString line = QString::fromLocal8Bit(sim.readLine()).trimmed();
            if (line.startsWith("tcp ")) port = line.section(' ', 2, 2).toUShort();
            ready = ready || line == "ready";
        }
        if (ready) break;
    }
    if (port == 0) {
        std::fprintf(stderr, "meter-sim did not start: %s\n",
                     sim.readAllStandardError().constData());
        return 1;
    }

    TestApp ours(dir.path());
    dir.write("Corvane.ini", {"[SerialPorts]", "COM1=" + dir.file("tty1"), "[ModbusTcp]",
                              QString("Port=%1").arg(port)});
    ours.ctx.site = SiteSettings::load(dir.path());
    ours.m.ConnectTO = ours.m.RTOLI = ours.m.COMRTO = 1000;
    TZLMLoggerCoreForm core(ours.ctx);
    // Each poll goes through a link, as a logging round reads its meters.
    auto pollThrough = [](MeterLink& link) {
        return link.ask(readingRequest(Meter, 0, 1, QStringLiteral("F"), 4)).value;
    };

    // TCP: both keep one connection for all their requests, as a link does for a round.
    modbus_t* tcp = modbus_new_tcp(Address.toLatin1().constData(), port);
    modbus_set_slave(tcp, Meter);
    modbus_connect(tcp);
    const int expected = libmodbusRead(tcp);
    modbus_close(tcp);
    const std::unique_ptr<MeterLink> tcpLink = core.open(Address);
    if (!tcpLink->isOpen()) return 1;
    if (modbus_connect(tcp) != 0) return 1;
    const auto [tcpOurs, tcpLib] = compare(
        polls, expected, [&] { return pollThrough(*tcpLink); }, [&] { return libmodbusRead(tcp); });
    modbus_close(tcp);
    modbus_free(tcp);

    // Pty: the port stays open, one request after the other. The pty meter has its own curve.
    modbus_t* rtu = modbus_new_rtu(dir.file("tty1").toLocal8Bit().constData(), 9600, 'N', 8, 2);
    modbus_set_slave(rtu, Meter);
    modbus_set_response_timeout(rtu, 1, 0);
    if (modbus_connect(rtu) != 0) return 1;
    const int expectedPty = libmodbusRead(rtu);
    modbus_close(rtu);
    std::unique_ptr<MeterLink> ptyLink = core.open(QStringLiteral("COM1"));
    if (!ptyLink->isOpen() || modbus_connect(rtu) != 0) return 1;
    const auto [ptyOurs, ptyLib] = compare(
        polls, expectedPty, [&] { return pollThrough(*ptyLink); },
        [&] { return libmodbusRead(rtu); });
    ptyLink.reset();
    modbus_close(rtu);
    modbus_free(rtu);

    sim.terminate();
    sim.waitForFinished();

    std::printf("%d polls of input register 0 of meter %d (values %d over TCP, %d over the pty)\n",
                polls, Meter, expected, expectedPty);
    print("tcp ours", tcpOurs);
    print("tcp libmodbus", tcpLib);
    print("pty ours", ptyOurs);
    print("pty libmodbus", ptyLib);
    std::printf("tcp ratio: %.3f\n", tcpOurs.pollsPerSecond / tcpLib.pollsPerSecond);
    std::printf("pty cpu ratio: %.3f\n", ptyLib.cpuPer1000 / std::max(ptyOurs.cpuPer1000, 1e-9));
    const int wrong = tcpOurs.wrong + tcpLib.wrong + ptyOurs.wrong + ptyLib.wrong;
    return wrong == 0 ? 0 : 1;
}
