#pragma once
// One adapter line's share of a round: its adapters in turn, each opened once, and their
// meters asked one request at a time, each answer starting the next request. Retries wait
// out the time-out a failed try did not take, on a timer, so that the other lines go on.

#include "comms/MeterLink.h"
#include "logging/RoundPoll.h"

#include <optional>

class LineQueue {
public:
    // One meter of the line: adapter j's meter k, index meter in AdMeters.
    struct Entry {
        int adapter = 0;
        int k = 0;
        int meter = 0;
    };
    LineQueue(AppContext& ctx, TZLMLoggerCoreForm& comms, const RoundPoll::Listener& listener,
              const std::vector<Ad>& ads, std::vector<Entry> entries, qint64 dueMs, qint64 roundMs);

    void start() { next(); }
    bool finished() const { return finished_; }
    void stop();

private:
    // Asks the next meter, opening its adapter first when it is not the one open.
    void next();
    void askMeter();
    void askInstantaneous();
    void taken();
    // Asks until a value comes or the line has no room for another try, then runs then.
    void ask(const ModbusRequest& request, bool cumulative, std::function<void(double)> then);
    // Steady now; after a wait for a try's unused time-out, no earlier than its end.
    qint64 now() const;
    int metersLeft() const { return int(entries_.size() - at_) - 1; }

    AppContext& ctx_;
    TZLMLoggerCoreForm& comms_;
    const RoundPoll::Listener& listener_;
    std::vector<Entry> entries_;
    const std::vector<Ad>& ads_; // the adapters as the round started
    qint64 dueMs_;
    qint64 sliceMs_;
    size_t at_ = 0;
    int openAdapter_ = -1;
    std::unique_ptr<MeterLink> link_;
    std::optional<MeterTake> take_; // the meter being asked
    qint64 resumeAt_ = 0;
    bool finished_ = false;
    QObject timers_; // owns the waits and deferred steps, so they end with the queue
};
