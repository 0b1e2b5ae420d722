#pragma once
// A logging run against a simulated network, set up as the program goes online: the
// benchmarks that time rounds share it. Rounds are stopped after a time limit by the views,
// as a user would press Stop Log.

#include "bench/LogGenerator.h"
#include "comms/ZLMLoggerCoreForm.h"
#include "config/MeterLibrary.h"
#include "logging/DataLogger.h"
#include "logging/GoingOnline.h"
#include "sim/support/MeterSimProcess.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"
#include "support/TestPlatform.h"

#include <QElapsedTimer>

#include <cstdio>
#include <memory>
#include <vector>

namespace bench {

// The views of a benchmark's run: each round's time, and Stop Log once limitMs have passed.
struct StopAfter : LoggingViews {
    DataLogger* logger = nullptr;
    QElapsedTimer clock;
    qint64 limitMs = 0;
    std::vector<double> roundTimes;
    void roundTaken(const RoundRecord& r) override { roundTimes.push_back(r.at.serial); }
    void RefreshStatusGrid() override {
        if (clock.elapsed() >= limitMs && logger) logger->StopLogClick();
    }
};

// The user directory set up to log `adapters`, metersPerAdapter meters each, every intervalMs,
// and meter-sim started with that network; null (and why is printed) when it did not start.
inline std::unique_ptr<MeterSimProcess> startNetwork(const TempDir& user,
                                                     const QStringList& adapters,
                                                     int metersPerAdapter, int intervalMs) {
    user.write("CVMLConfig.txt", {"V2.25", "FALSE", "FALSE", "1", "1", "20", "0", "L"});
    user.write("AdConfig.txt", networkConfig(adapters, metersPerAdapter, intervalMs));
    auto sim = std::make_unique<MeterSimProcess>(
        QStringList{"--library", sourceFile("data/CVML.txt"), "--config", user.file("AdConfig.txt"),
                    "--tcp-port", "0", "--telnet-port", "-1"});
    if (sim->ready()) return sim;
    std::fprintf(stderr, "meter-sim did not start:\n%s\n", qPrintable(sim->diagnostics()));
    return nullptr;
}

// The program online with the user directory userDir against sim's network adapters, all
// on one Modbus/TCP port; online() is false (and why is printed) when it could not go online.
struct OnlineLogger {
    OnlineLogger(const QString& userDir, const MeterSimProcess& sim, const QStringList& adapters)
        : t(userDir) {
        t.m.MainDirectory = sourceFile("data") + '/';
        t.ctx.site.modbusTcpPort = sim.tcpPort(adapters[0]);
        for (const QString& a : adapters) {
            if (sim.tcpPort(a) != t.ctx.site.modbusTcpPort) {
                std::fprintf(stderr, "adapters on different ports\n");
                return;
            }
        }
        ctx.site = t.ctx.site;
        MeterLibrary(ctx).ReadCVMLFiles();
        if (!GoOnline(ctx, comms, controls)) {
            std::fprintf(stderr, "could not go online: %s\n",
                         qPrintable(t.prompts.messages.join('\n')));
            return;
        }
        stop.logger = &logger;
        ctx.setViews(&stop);
        online_ = true;
    }
    bool online() const { return online_; }

    TestApp t;
    ShiftableClock clock;
    AppContext ctx{t.m, t.prompts, clock, t.events, t.memo};
    LoggerControls controls;
    TZLMLoggerCoreForm comms{ctx};
    DataLogger logger{ctx, comms, controls};
    StopAfter stop;

private:
    bool online_ = false;
};

} // namespace bench
