// The automatic scan of meter numbers 1 to 246 on a network adapter of meter-sim holding five
// meters, by default and as a quick scan, each against its floor: the number of requests
// absent meters leave unanswered times that scan's read time-out (3 s by default; the
// configured reply time-out, TCPRTO, for the quick scan). Prints both, their ratios to their
// floors (1.00: no time lost beyond the time-outs), the quick scan's share of the default
// one's time and the connections each scan opened. With one selected slot the default scan
// takes about twelve minutes, the quick one under a minute.
//
//   bench_scan [--last N]   scans 1..N (default 246)

#include "bench/Options.h"
#include "comms/ZLMLoggerCoreForm.h"
#include "config/MeterLibrary.h"
#include "config/MeterScan.h"

#include "sim/support/MeterSimProcess.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"
#include "support/TestPlatform.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

namespace {
const QString Address = QStringLiteral("127.0.0.66");
const std::vector<int> Present{10, 50, 100, 150, 200};

struct Run {
    double seconds = 0;
    double floor = 0;
    int connections = 0;
    bool right = false;
};
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int last = int(bench::option(app.arguments(), "--last", 246));

    QStringList meters;
    for (int n : Present)
        meters << "--meter" << QString("%1:%2:1").arg(Address).arg(n);
    MeterSimProcess sim(QStringList{"--library", sourceFile("data/CVML.txt"), "--tcp-port", "0",
                                    "--telnet-port", "-1", "--step-ms", "0"} +
                        meters);
    if (!sim.ready()) {
        std::fprintf(stderr, "meter-sim did not start:\n%s\n", qPrintable(sim.diagnostics()));
        return 1;
    }
    TempDir user;
    user.write("CVMLConfig.txt", {"V2.25", "TRUE", "FALSE", "1", "1", "20", "0", "L"});
    TestApp t(user.path());
    ShiftableClock clock; // the scan's pauses really pass
    AppContext ctx(t.m, t.prompts, clock, t.events, t.memo);
    ctx.m.MainDirectory = sourceFile("data") + '/';
    ctx.m.TCPRTO = 200; // the configured reply time-out the program starts with
    ctx.site.modbusTcpPort = sim.tcpPort(Address);
    if (!MeterLibrary(ctx).ReadCVMLFiles()) return 1;
    TZLMLoggerCoreForm comms(ctx);

    std::vector<int> numbers;
    int absent = 0;
    for (int n = 1; n <= last; ++n) {
        numbers.push_back(n);
        if (std::find(Present.begin(), Present.end(), n) == Present.end()) ++absent;
    }
    std::vector<ScanFind> expected;
    for (int n : Present)
        if (n <= last) expected.push_back({n, "1"});

    auto scan = [&](ScanPace pace) {
        const int connectionsBefore = sim.command("connections " + Address).section(' ', 1).toInt();
        std::vector<ScanFind> found;
        QElapsedTimer wall;
        wall.start();
        const bool opened = scanAdapter(ctx, comms, comms.where(Address), numbers,
                                        [](int) { return true; }, found, {pace, {}});
        Run r;
        r.seconds = double(wall.nsecsElapsed()) / 1e9;
        // One selected slot: an absent meter leaves one value request unanswered.
        r.floor = double(absent) * double(scanReadTimeoutMs(ctx.m, pace)) / 1000.0;
        r.connections =
            sim.command("connections " + Address).section(' ', 1).toInt() - connectionsBefore;
        r.right = opened && found == expected;
        return r;
    };
    const Run full = scan(ScanPace::Full);
    const Run quick = scan(ScanPace::Quick);

    std::printf("numbers scanned: %d  present: %zu  absent: %d\n", last, expected.size(), absent);
    std::printf("found: %s / %s\n", full.right ? "as expected" : "WRONG",
                quick.right ? "as expected" : "WRONG");
    std::printf("connections: %d / %d\n", full.connections, quick.connections);
    std::printf("scan: %.1f s  floor: %.1f s\n", full.seconds, full.floor);
    std::printf("quick scan: %.1f s  floor: %.1f s\n", quick.seconds, quick.floor);
    std::printf("ratios scan / floor: %.3f  quick scan / floor: %.3f  quick scan / scan: %.3f\n",
                full.floor > 0 ? full.seconds / full.floor : 0.0,
                quick.floor > 0 ? quick.seconds / quick.floor : 0.0,
                full.seconds > 0 ? quick.seconds / full.seconds : 0.0);
    return full.right && quick.right ? 0 : 1;
}
