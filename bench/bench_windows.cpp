// The windows opened while logging: 40 meters on two network adapters of meter-sim logged
// every 500 ms by the whole program (its windows offscreen), appending to a combined log
// that already holds a week of such rounds. During the run the user opens "Meter Status"
// (the status grid and the bar graph) and then a meter's graph, which reads the week of log.
// Prints how long each opening took and how late it made the next round start, against
// the interval.
//
//   bench_windows [--days D] [--interval-ms MS]

#include "app/QtPlatform.h"
#include "app/WindowSet.h"
#include "app/ZLMLoggerUIF.h"
#include "bench/LogGenerator.h"
#include "bench/Options.h"
#include "views/ChartForm.h"
#include "views/LoggingWindows.h"
#include "views/MeterStatusForm.h"

#include "sim/support/MeterSimProcess.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {
const QStringList kAdapters{"127.0.0.73", "127.0.0.74"};
constexpr int MetersPerAdapter = 20;

// Passes everything on to the program's windows and keeps each round's time at full
// precision (the log holds it to 1e-6 day, about 86 ms).
struct RoundRecorder : LoggingViews {
    explicit RoundRecorder(LoggingViews& to) : views(to) {}
    LoggingViews& views;
    std::vector<double> roundTimes;
    void ReadLogFileHeaders(const QString& f) override { views.ReadLogFileHeaders(f); }
    void roundTaken(const RoundRecord& r) override {
        roundTimes.push_back(r.at.serial);
        views.roundTaken(r);
    }
    bool isGraphShowing(const QString& l) const override { return views.isGraphShowing(l); }
    void ChartFormCtrlsOnOff(bool on) override { views.ChartFormCtrlsOnOff(on); }
    bool isGraphWindowVisible() const override { return views.isGraphWindowVisible(); }
    void DrawGraph(const QString& l) override { views.DrawGraph(l); }
    void SetPollingMeter(const QString& t) override { views.SetPollingMeter(t); }
    void SetTimeToNextRound(const QString& t) override { views.SetTimeToNextRound(t); }
    void RefreshStatusGrid() override { views.RefreshStatusGrid(); }
    void ShowMeterStatus() override { views.ShowMeterStatus(); }
    void GraphOldLog(const QString& f) override { views.GraphOldLog(f); }
    void HideGraphWindow() override { views.HideGraphWindow(); }
    void CloseViewWindows() override { views.CloseViewWindows(); }
    void LoggingStartStop(bool s) override { views.LoggingStartStop(s); }
    void SendAlarm(int a, int b, int c, int d) override { views.SendAlarm(a, b, c, d); }
};

struct Opening {
    const char* what;
    std::function<void()> open;
    double at = 0; // day serial when it was asked for
    double tookMs = 0;
};
} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    const QStringList args = qapp.arguments();
    const double days = bench::option(args, "--days", 7);
    const int intervalMs = int(bench::option(args, "--interval-ms", 500));

    TempDir home;
    const QString user = home.file("user");
    const int number = int(kAdapters.size()) * MetersPerAdapter;
    home.write("user/AdConfig.txt", bench::networkConfig(kAdapters, MetersPerAdapter, intervalMs));
    home.write("user/CVMLConfig.txt", {"V2.25", "FALSE", "FALSE", "1", "1", "20", "0", "L"});
    const qint64 lines = qint64(days * 86400000.0 / intervalMs);
    const qint64 bytes =
        bench::writeLog(user + "/ZLMCD2009.txt", number, lines, intervalMs / 86400000.0);
    std::printf("live log: %lld rounds (%.1f days), %.1f MB, %d meters every %d ms\n", lines, days,
                double(bytes) / 1e6, number, intervalMs);

    MeterSimProcess sim({"--library", sourceFile("data/CVML.txt"), "--config",
                         user + "/AdConfig.txt", "--tcp-port", "0", "--telnet-port", "-1"});
    if (!sim.ready()) {
        std::fprintf(stderr, "meter-sim did not start:\n%s\n", qPrintable(sim.diagnostics()));
        return 1;
    }
    home.write("all/Zelmark/Corvane/CVDirectory.txt", {user + '/'});
    home.write("all/Zelmark/Corvane/Corvane.ini",
               {"[ModbusTcp]", "Port=" + QString::number(sim.tcpPort(kAdapters[0]))});

    Model m;
    QtPrompts prompts;
    SystemClock clock;
    QtEventLoop events;
    PlainTextArea memo;
    AppContext ctx{m, prompts, clock, events, memo};
    WindowSet windows(ctx, memo, {home.file("all"), home.file("docs"), buildBinary("data")}, {});
    TZLMLoggerUIF& main = *windows.ZLMLoggerUIF;
    RoundRecorder recorder(*windows.Views);
    ctx.setViews(&recorder);
    main.show();
    if (!main.menuOnLineClick()) {
        std::fprintf(stderr, "could not go online\n");
        return 1;
    }

    // The run itself opens the graph of the first meter after its first round. Then the user
    // opens "Meter Status", closes the graph and opens it again from the status grid.
    std::vector<Opening> openings{
        {"Meter Status (status grid and bar graph)", [&] { main.MeterStatus->trigger(); }},
        {"the graph window closed", [&] { windows.ChartForm->close(); }},
        {"a meter's graph opened from the status grid",
         [&] { recorder.DrawGraph(bench::meterLabel(1)); }},
    };
    // Each opening a few seconds after the last, then Stop Log.
    int second = 4;
    for (Opening& o : openings) {
        QTimer::singleShot(second * 1000, [&ctx, &o] {
            o.at = ctx.nowSerial();
            QElapsedTimer t;
            t.start();
            o.open();
            o.tookMs = double(t.nsecsElapsed()) / 1e6;
        });
        second += 4;
    }
    QTimer::singleShot(second * 1000, main.StopLog, &QPushButton::click);
    main.StartLog->click(); // logs until Stop Log

    const std::vector<double>& starts = recorder.roundTimes;
    if (starts.size() < 4) {
        std::fprintf(stderr, "only %zu rounds were logged\n", starts.size());
        return 1;
    }
    // How much later than one interval after the round before it a round started (a late
    // round moves the ones after it; 0 is on time).
    auto delayMs = [&](size_t n) {
        return std::max(0.0, (starts[n] - starts[n - 1]) * 86400000.0 - intervalMs);
    };
    double quiet = 0; // the worst delay of the rounds the user left alone
    for (size_t n = 2; n < starts.size() && starts[n] < openings[0].at; ++n)
        quiet = std::max(quiet, delayMs(n));
    std::printf("rounds: %zu, worst start delay while nothing was opened: %.1f ms (%.3f of the "
                "interval)\n",
                starts.size(), quiet, quiet / intervalMs);
    std::printf("the graph opened by the first round: next round %.1f ms late, %.3f of the "
                "interval\n",
                delayMs(1), delayMs(1) / intervalMs);
    bool ok = true;
    for (const Opening& o : openings) {
        size_t n = 0;
        while (n < starts.size() && starts[n] < o.at)
            ++n;
        if (n == starts.size() || o.at == 0) {
            std::printf("%s: no round after it\n", o.what);
            ok = false;
            continue;
        }
        const double d = delayMs(n);
        std::printf("%s: opened in %.0f ms; next round %.1f ms late, %.3f of the interval\n",
                    o.what, o.tookMs, d, d / intervalMs);
    }
    // The windows did show what they were opened for.
    if (!windows.ChartForm->isVisible() || !windows.MeterStatusForm->isVisible()) {
        std::printf("a window did not open\n");
        ok = false;
    }
    return ok ? 0 : 1;
}
