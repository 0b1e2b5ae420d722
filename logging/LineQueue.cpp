#include "logging/LineQueue.h"

#include "comms/ZLMLoggerCoreForm.h"
#include "logging/RoundTiming.h"

#include <QTimer>

#include <algorithm>

LineQueue::LineQueue(AppContext& ctx, TZLMLoggerCoreForm& comms,
                     const RoundPoll::Listener& listener, const std::vector<Ad>& ads,
                     std::vector<Entry> entries, qint64 dueMs, qint64 roundMs)
    : ctx_(ctx), comms_(comms), listener_(listener), entries_(std::move(entries)), ads_(ads),
      dueMs_(dueMs), sliceMs_(timeSliceMs(roundMs, int(entries_.size()))) {}

void LineQueue::stop() {
    finished_ = true;
    if (link_) link_->cancel();
}

qint64 LineQueue::now() const {
    return std::max(ctx_.steadyMs(), resumeAt_);
}

void LineQueue::next() {
    if (finished_) return;
    if (at_ >= entries_.size()) {
        finished_ = true;
        return;
    }
    const Entry& e = entries_[at_];
    if (e.adapter == openAdapter_) {
        askMeter();
        return;
    }
    if (link_) {
        // The adapter before is closed first (a serial port is one program's at a time), and
        // not from inside its own answer.
        QTimer::singleShot(0, &timers_, [this] {
            link_.reset();
            openAdapter_ = -1;
            next();
        });
        return;
    }
    openAdapter_ = e.adapter;
    link_ = comms_.link(AdapterAddress::of(ads_[size_t(e.adapter)], ctx_.site));
    link_->openLater([this] {
        if (!finished_) askMeter();
    });
}

void LineQueue::askMeter() {
    const Entry& e = entries_[at_];
    const Ad& ad = ads_[size_t(e.adapter)];
    const bool connected = link_->isOpen();
    listener_.asking(ad, e.k, connected);
    // A meter whose type is not selected is not read: its column stays empty, so the values
    // after it stay under their labels.
    const int row = ctx_.m.firstParamRow(ad.MPType[e.k]);
    if (row < 0) {
        ++at_;
        next();
        return;
    }
    take_.emplace(MeterTake{ad, e.k, e.meter, row, connected});
    const ParamTables& p = ctx_.m.P;
    take_->cumulativeAsked = ctx_.m.WriteUsage && !p.ParamCNames[row].isEmpty();
    // Values from the other-meters file carry no totaliser: the usage field stays empty.
    if (take_->cumulativeAsked && connected && link_->readsRegisters()) {
        ask(totaliserRequest(p, row, ad.Number[size_t(e.k)]), true, [this](double value) {
            take_->cumulative = value;
            askInstantaneous();
        });
        return;
    }
    askInstantaneous();
}

void LineQueue::askInstantaneous() {
    if (!take_->connected) {
        taken();
        return;
    }
    const Ad& ad = take_->ad;
    const ModbusRequest request = slotRequest(ctx_.m.P, take_->row, ad.Number[size_t(take_->k)]);
    if (!link_->readsRegisters()) { // a file: asking again gives the same answer
        link_->start(request, [this](const ModbusResult& r) {
            take_->value = r.reading;
            taken();
        });
        return;
    }
    ask(request, false, [this](double value) {
        take_->value = value;
        taken();
    });
}

void LineQueue::taken() {
    listener_.taken(*take_);
    ++at_;
    next();
}

void LineQueue::ask(const ModbusRequest& request, bool cumulative,
                    std::function<void(double)> then) {
    const qint64 started = now();
    link_->start(request, [this, request, cumulative, then, started](const ModbusResult& r) {
        const double value = r.reading;
        if (cumulative ? value >= 0 : value != NoValue) {
            then(value);
            return;
        }
        // A try that failed sooner than its time-out (an exception reply, a connection
        // closed at once) costs its full time-out, so a failing meter gets the retries the
        // round can afford, not thousands back to back.
        const qint64 tried = now();
        const qint64 timeout = link_->replyTimeoutMs();
        const qint64 pad = std::max<qint64>(0, timeout - (tried - started));
        const qint64 remaining = dueMs_ - tried - pad;
        const bool retry = cumulative
                               ? mayRetryCumulative(remaining, metersLeft(), sliceMs_, timeout)
                               : mayRetryInstantaneous(remaining, metersLeft(), sliceMs_, timeout);
        if (!retry) {
            then(value);
            return;
        }
        resumeAt_ = tried + pad;
        QTimer::singleShot(int(pad), Qt::PreciseTimer, &timers_, [this, request, cumulative, then] {
            if (!finished_) ask(request, cumulative, then);
        });
    });
}
