#pragma once
// A round's polling: the configured adapters grouped into lines — one serial device, one
// network host and port, the other-meters file — and every line asking its meters on the
// event loop, one request at a time in the configuration's order, the lines side by side.
// A round is as long as its slowest line. Each adapter's link is opened once for the round.
// A failed read is asked again while the meters still to come on its line fit before the
// round is due. With the site's AdaptersInTurn the adapters make one line, as they once did.

#include "base/AppContext.h"
#include "base/Model.h"

#include <functional>
#include <memory>
#include <vector>

class TZLMLoggerCoreForm;
class LineQueue;

// What a round took from one meter (index `meter` in AdMeters).
struct MeterTake {
    const Ad& ad;
    int k = 0;              // the meter's place on its adapter
    int meter = 0;          // its index in AdMeters
    int row = 0;            // the first parameter row of its type
    bool connected = false; // its adapter's line is open
    double cumulative = -1; // the totaliser read, below zero when none was
    bool cumulativeAsked = false;
    double value = NoValue; // the instantaneous value read, or the no-value marker
};

class RoundPoll {
public:
    struct Listener {
        // A meter is about to be asked (its adapter's line open or not).
        std::function<void(const Ad& ad, int k, bool connected)> asking;
        // What the round took from a meter.
        std::function<void(const MeterTake& take)> taken;
    };
    // dueMs: the steady time the round is due to end; roundMs its length.
    RoundPoll(AppContext& ctx, TZLMLoggerCoreForm& comms, qint64 dueMs, qint64 roundMs,
              Listener listener);
    ~RoundPoll();

    // Starts every line; the answers come on the event loop.
    void start();
    // Every line has asked all its meters, or the round was stopped.
    bool finished() const;
    // Asks no more: what is under way is given up at once.
    void stop();

private:
    Listener listener_;
    // A copy: windows opened while events run may read the configuration again.
    std::vector<Ad> ads_;
    std::vector<std::unique_ptr<LineQueue>> lines_;
};
