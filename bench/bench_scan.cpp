// The automatic scan of meter numbers 1 to 246 on a network adapter of meter-sim holding five
// meters, against its floor: the scan's read time-out for each request an absent meter
// leaves unanswered. Prints both and their ratio (1.00: no time lost beyond the time-outs).
// With one selected slot a full scan takes about twelve minutes.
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
    ctx.site.modbusTcpPort = sim.tcpPort(Address);
    if (!MeterLibrary(ctx).ReadCVMLFiles()) return 1;
    TZLMLoggerCoreForm comms(ctx);

    std::vector<int> numbers;
    int absent = 0;
    for (int n = 1; n <= last; ++n) {
        numbers.push_back(n);
        if (std::find(Present.begin(), Present.end(), n) == Present.end()) ++absent;
    }
    std::vector<ScanFind> found;
    QElapsedTimer wall;
    wall.start();
    const bool opened = scanAdapter(
        ctx, comms, Address, numbers, [](int) { return true; }, found);
    const double seconds = double(wall.nsecsElapsed()) / 1e9;
    // One selected slot: an absent meter leaves one value request unanswered.
    const double floor = double(absent) * double(ctx.m.RTOLI) / 1000.0;

    std::vector<ScanFind> expected;
    for (int n : Present)
        if (n <= last) expected.push_back({n, "1"});
    std::printf("numbers scanned: %d  present: %zu  absent: %d\n", last, expected.size(), absent);
    std::printf("found: %zu (%s)\n", found.size(), found == expected ? "as expected" : "WRONG");
    std::printf("scan: %.1f s  floor (absent x %d ms): %.1f s\n", seconds, ctx.m.RTOLI, floor);
    std::printf("ratio scan / floor: %.3f\n", floor > 0 ? seconds / floor : 0.0);
    return opened && found == expected ? 0 : 1;
}
