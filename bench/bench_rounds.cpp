// How long a logging round of the real program takes against the floor the meters set:
// corvane started with /StartLog against meter-sim's network adapters of eight flow meters
// each, every reply 25 ms after its request, each adapter answering one request at a time
// (the one RS-485 line behind a serial-to-Ethernet adapter). The log interval is 100 ms, so
// every round runs as fast as it can, and the log economy is off, so every round writes one
// combined-log line. A round ends when its line is written: the line's arrival, seen through
// inotify, times it to the millisecond (the line's own stamp has a resolution of 86.4 ms). The
// program's CPU time (/proc/<pid>/stat, which keeps the time of ended threads too) is read at
// the same moments.
//
// Four adapters are logged with the default settings and with [Logging] AdaptersInTurn=true in
// Corvane.ini, then one adapter with the default settings. The floor of a round is an adapter's
// meters × the requests the program makes of each × 25 ms: the adapters' lines can carry their
// requests side by side, but each line only one after another.
//
//   bench_rounds [--seconds S]   (each run logs for S seconds, 15 unless told)

#include "bench/LogGenerator.h"
#include "bench/Options.h"
#include "config/MeterLibrary.h"

#include "sim/support/MeterSimProcess.h"
#include "support/ProgramProcess.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"
#include "support/TestPlatform.h"

#include <QCoreApplication>
#include <QFile>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace {
constexpr int ReplyMs = 25;
constexpr int MetersPerAdapter = 8;
constexpr int IntervalMs = 100;
const QString MeterType = QStringLiteral("1"); // a flow meter with a totaliser
const QString CombinedLog = QStringLiteral("ZLMCD2009.txt");
// The usage log is written, so the totaliser is read too.
const QStringList Selection{"V2.25", "TRUE", "FALSE", "1", MeterType, "20", "0", "L"};

// The program's CPU seconds so far; negative once it is gone.
double cpuSeconds(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return -1;
    const QByteArray text = stat.readAll();
    // The fields after the command's closing parenthesis; utime and stime are the 12th and
    // 13th of them.
    const QList<QByteArray> f = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (f.size() < 13) return -1;
    return double(f[11].toLongLong() + f[12].toLongLong()) / double(::sysconf(_SC_CLK_TCK));
}

double nowSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A simulated network and the configuration that logs all of it.
struct Network {
    QStringList adapters;
    QStringList config; // AdConfig.txt
    std::unique_ptr<MeterSimProcess> sim;
    int requestsPerMeter = 0;

    double floorSeconds() const { return MetersPerAdapter * requestsPerMeter * ReplyMs / 1000.0; }
};

std::optional<Network> startNetwork(const QStringList& adapters) {
    Network net;
    net.adapters = adapters;
    net.config = bench::networkConfig(adapters, MetersPerAdapter, IntervalMs);
    TempDir dir;
    dir.write("AdConfig.txt", net.config);
    dir.write("CVMLConfig.txt", Selection);
    // What the program asks of each meter in a round: its value, and its totaliser when the
    // usage log is written and the meter's type has one.
    TestApp app(dir.path());
    app.m.MainDirectory = sourceFile("data") + '/';
    MeterLibrary(app.ctx).ReadCVMLFiles();
    net.requestsPerMeter = 1 + (app.m.WriteUsage && app.m.hasCumulative(MeterType) ? 1 : 0);

    QStringList args{"--library",     sourceFile("data/CVML.txt"),
                     "--config",      dir.file("AdConfig.txt"),
                     "--tcp-port",    "0",
                     "--telnet-port", "-1"};
    for (const QString& a : adapters) {
        for (int k = 1; k <= MetersPerAdapter; ++k)
            args << "--fault" << QStringLiteral("%1:%2:delay:%3").arg(a).arg(k).arg(ReplyMs);
    }
    net.sim = std::make_unique<MeterSimProcess>(args);
    if (!net.sim->ready()) {
        std::fprintf(stderr, "meter-sim did not start:\n%s\n", qPrintable(net.sim->diagnostics()));
        return std::nullopt;
    }
    return net;
}

struct RunResult {
    int rounds = 0;
    double roundSeconds = 0;
    double cpuMsPerRound = 0;
};

// The new lines of a growing log, read from where the last call stopped.
class LineCounter {
public:
    explicit LineCounter(QString path) : path_(std::move(path)) {}
    int newLines() {
        QFile f(path_);
        if (!f.open(QIODevice::ReadOnly) || f.size() <= offset_) return 0;
        f.seek(offset_);
        const QByteArray added = f.readAll();
        offset_ += added.size();
        return int(added.count('\n'));
    }

private:
    QString path_;
    qint64 offset_ = 0;
};

// One run of the program logging the network for `seconds` after its first line.
std::optional<RunResult> run(const Network& net, bool adaptersInTurn, int seconds) {
    TempDir home, user;
    user.write("AdConfig.txt", net.config);
    user.write("CVMLConfig.txt", Selection);
    QStringList site{"[ModbusTcp]", "Port=" + QString::number(net.sim->tcpPort(net.adapters[0]))};
    if (adaptersInTurn)
        site << "[Logging]"
             << "AdaptersInTurn=true";
    setProgramData(home, user.path(), site);

    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch < 0 || ::inotify_add_watch(watch, QFile::encodeName(user.path()).constData(),
                                         IN_MODIFY | IN_CREATE) < 0) {
        std::fprintf(stderr, "inotify: %s\n", std::strerror(errno));
        return std::nullopt;
    }
    QProcess corvane;
    setUnattended(corvane, home);
    corvane.setStandardOutputFile(home.file("corvane.out"));
    corvane.start(buildBinary("corvane"), {"/StartLog"});
    if (!corvane.waitForStarted()) return std::nullopt;
    const qint64 pid = corvane.processId();

    LineCounter counter(user.file(CombinedLog));
    int lines = 0;
    std::vector<double> at, cpu; // each data line's arrival and the CPU time then
    bool stopping = false;
    const double started = nowSeconds();
    while (corvane.state() != QProcess::NotRunning) {
        pollfd p{watch, POLLIN, 0};
        if (::poll(&p, 1, 50) > 0) {
            char buf[4096];
            while (::read(watch, buf, sizeof buf) > 0) {
            }
            const double now = nowSeconds();
            const double cpuNow = cpuSeconds(pid);
            for (int n = counter.newLines(); n > 0; --n) {
                if (++lines < 2 || stopping) continue; // the header, or a round after the stop
                at.push_back(now);
                cpu.push_back(cpuNow);
            }
        }
        const bool due = at.empty() ? nowSeconds() - started > 60 : at.back() - at[0] >= seconds;
        if (due && !stopping) {
            stopping = true;
            QFile::remove(user.file("LoggerIsRunning.txt"));
        }
        if (stopping && nowSeconds() - started > seconds + 120) corvane.kill();
        corvane.waitForFinished(0);
    }
    ::close(watch);
    if (at.size() < 2 || cpu.back() < 0) {
        std::fprintf(stderr, "the program logged %d rounds; its output:\n%s\n", int(at.size()),
                     home.readRaw("corvane.out").constData());
        return std::nullopt;
    }
    RunResult r;
    r.rounds = int(at.size()) - 1; // the rounds after the first line's
    r.roundSeconds = (at.back() - at.front()) / r.rounds;
    r.cpuMsPerRound = (cpu.back() - cpu.front()) * 1000.0 / r.rounds;
    std::printf("%d adapter(s)%s: %d rounds timed, %.3f s each, %.2f ms CPU each\n",
                int(net.adapters.size()), adaptersInTurn ? ", in turn" : "", r.rounds,
                r.roundSeconds, r.cpuMsPerRound);
    std::fflush(stdout);
    return r;
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int seconds = int(bench::option(app.arguments(), "--seconds", 15));

    const auto four = startNetwork({"127.0.0.111", "127.0.0.112", "127.0.0.113", "127.0.0.114"});
    if (!four) return 1;
    const auto parallel = run(*four, false, seconds);
    const auto inTurn = run(*four, true, seconds);
    const auto one = startNetwork({"127.0.0.115"});
    if (!one) return 1;
    const auto single = run(*one, false, seconds);
    if (!parallel || !inTurn || !single) return 1;

    const double f = four->floorSeconds(), f1 = one->floorSeconds();
    const double r = parallel->roundSeconds, s = inTurn->roundSeconds, r1 = single->roundSeconds;
    std::printf("round: %.3f s  floor: %.3f s  in turn: %.3f s\n", r, f, s);
    std::printf("ratios: R/F %.2f  S/F %.2f\n", r / f, s / f);
    std::printf("one adapter: round %.3f s  floor %.3f s  ratio %.2f\n", r1, f1, r1 / f1);
    std::printf("cpu per round: parallel %.2f ms  in turn %.2f ms  ratio %.2f\n",
                parallel->cpuMsPerRound, inTurn->cpuMsPerRound,
                parallel->cpuMsPerRound / inTurn->cpuMsPerRound);
    if (r <= 1.2 * f && r1 <= 1.1 * f1)
        std::printf("targets: met\n");
    else
        std::printf("targets: NOT met (R/F=%.2f, R1/F1=%.2f)\n", r / f, r1 / f1);
    return 0;
}
