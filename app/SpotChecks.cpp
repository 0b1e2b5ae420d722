/*
 * Runs spot checks as a queue of Ask entries walked by the index at_. SpotCheck adds a pass over
 * the copied adapters; next opens the current ask's adapter, first closing the one before on a
 * deferred step; askMeter sends the request; shown displays the answer, moves at_ on and calls
 * next. A non-empty queue is what running means, so finish, stop and giveWay's end case each clear
 * it. Deferred steps are tied to the object in timers_, so replacing that object in letGo drops
 * them with it.
 */
#include "app/SpotChecks.h"

#include "comms/ZLMLoggerCoreForm.h"
#include "logging/MeterStatus.h"

#include <QTimer>

SpotChecks::SpotChecks(AppContext& ctx, TZLMLoggerCoreForm& comms, LoggerControls& controls)
    : ctx_(ctx), comms_(comms), controls_(controls), timers_(std::make_unique<QObject>()) {}

SpotChecks::~SpotChecks() = default;

bool SpotChecks::SpotCheckSetup() {
    ctx_.m.P.keepOneSlotPerName();
    return ctx_.m.WriteUsage;
}

void SpotChecks::SpotCheck0Click() {
    if (running()) return; // a second click while one goes on
    const ParamTables& p = ctx_.m.P;
    ctx_.display(ctx_.m.CRLF + ctx_.m.CRLF + QStringLiteral("Spot Checks (Instantaneous)"));
    // Each in-use instantaneous name adds its own pass: the first starts the walk, and the later
    // ones are appended while it runs.
    for (int i = 0; i < ParamSlots; ++i) {
        if (!p.ParamNames[i].isEmpty() && p.ParamInUse[i]) SpotCheck(true, p.ParamNames[i]);
    }
}

void SpotChecks::SpotCheckUsageClick() {
    if (running()) return;
    const ParamTables& p = ctx_.m.P;
    ctx_.display(ctx_.m.CRLF + ctx_.m.CRLF + QStringLiteral("Spot Checks (Cumulative)"));
    // Only the first in-use cumulative name runs, because each cumulative ask uses its meter's own
    // first row, and the name serves only as the label.
    for (int i = 0; i < ParamSlots; ++i) {
        if (!p.ParamCNames[i].isEmpty() && p.ParamCInUse[i]) {
            SpotCheck(false, p.ParamCNames[i]);
            return;
        }
    }
}

void SpotChecks::SpotCheck(bool IsInt, const QString& MyWhat) {
    const Model& m = ctx_.m;
    const ParamTables& p = m.P;
    const bool idle = !running();
    // Only a call that finds nothing running resets the state and turns the buttons off; a pass
    // added during a walk only appends, and the walk under way reaches it.
    if (idle) {
        controls_.SpotChecksOnOff(false);
        // A copy: windows opened while events run may read the configuration again.
        ads_ = m.Ads;
        at_ = 0;
        passes_ = 0;
    }
    // The pass number keeps each call's asks apart, so a pass reopens an adapter even when the
    // pass before used the same one.
    const int pass = passes_++;
    for (int j = 0; j < int(ads_.size()); ++j) {
        const Ad& ad = ads_[size_t(j)];
        if (ad.address() == QStringLiteral("DELETED")) continue;
        for (int k = 0; k < ad.MeterCount; ++k) {
            Ask a{pass, j, k, !IsInt, -1, 1, MyWhat};
            if (!IsInt) {
                const int n = m.firstParamRow(ad.MPType[k]);
                // A cumulative ask is dropped when usage is not written or the meter type has no
                // row or no totaliser name.
                if (!m.WriteUsage || n < 0 || p.ParamCNames[n].isEmpty()) continue;
                a.row = n;
                a.factor = p.ParamCFactors[n];
            } else {
                for (int r = 0; r < ParamSlots; ++r)
                    if (p.ParamNames[r] == MyWhat && p.ParamMPTypes[r] == ad.MPType[k]) a.row = r;
                if (a.row < 0) continue;
                a.factor = p.ParamFactors[a.row];
            }
            asks_.push_back(a);
        }
    }
    if (idle) next();
}

void SpotChecks::next() {
    if (at_ >= asks_.size()) {
        // Not from inside the link's own answer.
        QTimer::singleShot(0, timers_.get(), [this] { finish(); });
        return;
    }
    const Ask& a = asks_[at_];
    // The current ask uses the pass and adapter whose link is already open, so the meter is asked
    // without reopening.
    if (openKey_ == std::pair(a.pass, a.adapter)) {
        askMeter();
        return;
    }
    if (link_) {
        // The adapter before is closed first (a serial port is one program's at a time).
        QTimer::singleShot(0, timers_.get(), [this] {
            link_.reset();
            openKey_ = {-1, -1};
            next();
        });
        return;
    }
    openKey_ = {a.pass, a.adapter};
    // openKey_ is set before the open begins, so asks that follow on the same adapter reuse this
    // link.
    link_ = comms_.link(AdapterAddress::of(ads_[size_t(a.adapter)], ctx_.site));
    link_->openLater([this] { askMeter(); });
}

void SpotChecks::askMeter() {
    const Ask& a = asks_[at_];
    const int number = ads_[size_t(a.adapter)].Number[size_t(a.k)];
    // Values from the other-meters file carry no totaliser.
    if (!link_->isOpen() || (a.cumulative && !link_->readsRegisters())) {
        shown(NoValue);
        return;
    }
    const ParamTables& p = ctx_.m.P;
    link_->start(a.cumulative ? totaliserRequest(p, a.row, number) : slotRequest(p, a.row, number),
                 [this](const ModbusResult& r) { shown(r.reading); });
}

void SpotChecks::shown(double value) {
    const Ask& a = asks_[at_];
    const QString& label = ads_[size_t(a.adapter)].MLabel[a.k];
    if (value != NoValue)
        DisplayValues(ctx_, ctx_.now(), label, a.what, float(value * a.factor));
    else
        DisplayValues(ctx_, ctx_.now(), label, QStringLiteral("Invalid response"), NoValueSingle);
    ++at_;
    // cutShort_ counts cuts for the meter at at_, so it starts again at zero when at_ moves on.
    cutShort_ = 0;
    next();
}

void SpotChecks::finish() {
    link_.reset();
    openKey_ = {-1, -1};
    asks_.clear();
    controls_.SpotChecksOnOff(true);
}

void SpotChecks::letGo() {
    timers_ = std::make_unique<QObject>(); // the steps it had deferred go with it
    if (link_) link_->cancel();
    link_.reset();
    openKey_ = {-1, -1};
}

void SpotChecks::giveWay() {
    if (!running() || waiting_) return;
    letGo();
    if (at_ >= asks_.size()) {
        asks_.clear(); // every meter was shown: it ends here, the round's wait sets the buttons
        return;
    }
    waiting_ = true;
    // The meter at at_ has not been shown; resume asks it again, or after a second cut shows it
    // with no value.
    ++cutShort_;
}

void SpotChecks::resume() {
    if (!waiting_) return;
    waiting_ = false;
    if (cutShort_ >= 2)
        shown(NoValue);
    else
        next();
}

void SpotChecks::stop() {
    if (!running()) return;
    letGo();
    waiting_ = false;
    // The message is given only when meters were left unread.
    if (at_ < asks_.size())
        ctx_.displayEvent(QStringLiteral(" Spot check stopped before every meter was read"));
    asks_.clear();
}
