// Publishing to an MQTT broker against not publishing: 40 meters on two network adapters of
// meter-sim, logged every 200 ms with the real logging run, in alternating runs with
// publishing off and on (a real mosquitto broker, which keeps the rounds for a subscriber that
// reads them after the runs). Prints the CPU time this process spends per round (the publisher's
// thread included) and the worst lateness of a round's start, with publishing on against off,
// and how many logged lines arrived.
//
//   bench_mqtt [--seconds S] [--interval-ms MS] [--pairs N]

#include "bench/OnlineLogger.h"
#include "bench/Options.h"
#include "logging/LogFiles.h"
#include "publish/RoundPublisher.h"

#include "publish/support/MosquittoBroker.h"
#include "publish/support/MqttSubscriber.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <sys/resource.h>

namespace {
const QStringList kAdapters{"127.0.0.73", "127.0.0.74"};
constexpr int MetersPerAdapter = 20;

// CPU time in ms of the whole process (who = RUSAGE_SELF) or of the calling thread alone.
double cpuMs(int who) {
    rusage u{};
    getrusage(who, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000.0 +
           (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000.0;
}

// Stops the run after its time and keeps each round's start time at full precision.
// Every run of one kind: CPU per round of the process and of the logging run's own thread,
// each round's lateness, the lines written.
struct Runs {
    std::vector<double> processCpu, loggingCpu, lateness;
    int rounds = 0, lines = 0;

    static double median(std::vector<double> v) {
        if (v.empty()) return 0;
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    }
    double worst() const {
        return lateness.empty() ? 0 : *std::max_element(lateness.begin(), lateness.end());
    }
    double mean() const {
        double sum = 0;
        for (double l : lateness)
            sum += l;
        return lateness.empty() ? 0 : sum / double(lateness.size());
    }
    void print(const char* name) const {
        std::printf("%-4s rounds: %d  cpu per round: %.3f ms (logging thread %.3f ms)  worst "
                    "lateness: %.1f ms  mean lateness: %.2f ms\n",
                    name, rounds, median(processCpu), median(loggingCpu), worst(), mean());
    }
};

// A round is late by how much more than one interval passed since the round before began.
void run(Runs& runs, DataLogger& logger, bench::StopAfter& stop, int seconds, int intervalMs,
         const TempDir& user) {
    stop.roundTimes.clear();
    stop.limitMs = qint64(seconds) * 1000;
    const int linesBefore = int(user.lines(CombinedLogName).size());
    const double processBefore = cpuMs(RUSAGE_SELF), threadBefore = cpuMs(RUSAGE_THREAD);
    stop.clock.start();
    logger.StartLogClick();
    const int rounds = int(stop.roundTimes.size());
    if (rounds == 0) return;
    runs.processCpu.push_back((cpuMs(RUSAGE_SELF) - processBefore) / rounds);
    runs.loggingCpu.push_back((cpuMs(RUSAGE_THREAD) - threadBefore) / rounds);
    runs.rounds += rounds;
    runs.lines += int(user.lines(CombinedLogName).size()) - linesBefore;
    for (size_t n = 1; n < stop.roundTimes.size(); ++n) {
        const double gap = (stop.roundTimes[n] - stop.roundTimes[n - 1]) * 86400000.0;
        runs.lateness.push_back(std::max(0.0, gap - intervalMs));
    }
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int seconds = int(bench::option(args, "--seconds", 12));
    const int intervalMs = int(bench::option(args, "--interval-ms", 200));
    const int pairs = int(bench::option(args, "--pairs", 5));

    TempDir user, off, on;
    const auto sim = bench::startNetwork(user, kAdapters, MetersPerAdapter, intervalMs);
    if (!sim) return 1;

    MosquittoBroker broker({"127.0.0.75", "bench", "bench-pw", false});
    if (!broker.start()) {
        std::fprintf(stderr, "mosquitto did not start:\n%s\n", qPrintable(broker.log()));
        return 1;
    }
    const QString topic = "corvane/bench";
    on.write("Corvane.ini", {"[Mqtt]", "Host=127.0.0.75", "Port=" + QString::number(broker.port()),
                             "Topic=" + topic, "UserName=bench", "Password=bench-pw"});
    // The subscriber's session is made before and read after the runs: meanwhile the broker
    // keeps the rounds for it, and no subscriber works inside this process while it is measured.
    if (!MqttSubscriber("127.0.0.75", broker.port(), "bench", "bench-pw", topic + "/round",
                        "bench-subscriber")
             .waitSubscribed()) {
        std::fprintf(stderr, "the subscriber did not subscribe\n");
        return 1;
    }

    bench::OnlineLogger online(user.path(), *sim, kAdapters);
    if (!online.online()) return 1;
    Model& model = online.t.m;
    AppContext& ctx = online.ctx;
    DataLogger& logger = online.logger;
    bench::StopAfter& stop = online.stop;

    // Runs alternate, so that whatever else the machine does falls on both alike; the CPU
    // figures are the medians of the runs.
    Runs offRuns, onRuns;
    for (int p = 0; p < pairs; ++p) {
        model.ProgDataDir = off.path() + '/';
        run(offRuns, logger, stop, seconds, intervalMs, user);
        model.ProgDataDir = on.path() + '/';
        run(onRuns, logger, stop, seconds, intervalMs, user);
    }
    model.ProgDataDir = off.path() + '/';
    stop.limitMs = 0;
    logger.StartLogClick(); // one round without publishing: the publisher ends and flushes
    const int published = onRuns.lines;
    MqttSubscriber sub("127.0.0.75", broker.port(), "bench", "bench-pw", topic + "/round",
                       "bench-subscriber");
    sub.waitFor([&](const auto& m) { return int(m.size()) >= published; }, 30000);
    const int arrived = int(sub.messages().size());

    // What the logging run itself spends handing a round over (its 40 meter states and its
    // line), while the publisher's thread is busy sending the rounds before.
    model.ProgDataDir = on.path() + '/';
    std::vector<double> handOverUs;
    {
        RoundPublisher hooks(ctx);
        hooks.runStarted();
        const QString stamp = user.lines(CombinedLogName).last().section('\t', 0, 0);
        QElapsedTimer timer;
        for (int n = 0; n < 1000; ++n) {
            const RoundRecord round{
                ctx.moment(), std::vector<MeterReading>(model.AdMeters.size(),
                                                        {12.5, std::nullopt, LimitState::Ok})};
            timer.start();
            hooks.roundTaken(round);
            hooks.lineLogged(round, stamp);
            handOverUs.push_back(double(timer.nsecsElapsed()) / 1000.0);
        }
        hooks.runStopped();
    }

    std::printf("meters: %d  interval: %d ms  %d pairs of %d s runs, publishing off then on\n",
                int(kAdapters.size()) * MetersPerAdapter, intervalMs, pairs, seconds);
    offRuns.print("off");
    onRuns.print("on");
    std::printf("lines logged with publishing on: %d  round messages arrived: %d\n", published,
                arrived);
    std::printf("handing a round over on the logging thread: median %.0f us, worst %.0f us\n",
                Runs::median(handOverUs), *std::max_element(handOverUs.begin(), handOverUs.end()));
    auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
    std::printf("on/off: cpu per round %.3f, logging thread's cpu per round %.3f, worst lateness "
                "%.3f, mean lateness %.3f\n",
                ratio(Runs::median(onRuns.processCpu), Runs::median(offRuns.processCpu)),
                ratio(Runs::median(onRuns.loggingCpu), Runs::median(offRuns.loggingCpu)),
                ratio(onRuns.worst(), offRuns.worst()), ratio(onRuns.mean(), offRuns.mean()));
    return arrived >= published ? 0 : 1;
}
