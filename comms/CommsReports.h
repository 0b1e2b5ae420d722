#pragma once
// What the links tell the diagnostics log and the user about failing meters, ports and
// adapters: the first message of each kind in an outage (the rest are counted and told in
// one line once the source answers again), and the warnings of a lost network adapter.

#include "base/AppContext.h"
#include "base/ErrorAccounting.h"
#include "comms/OutageMessages.h"

#include <functional>
#include <set>
#include <utility>

class CommsReports {
public:
    explicit CommsReports(AppContext& ctx) : ctx_(ctx) {}

    // True when `kind` has not been told yet in `source`'s outage (the caller tells it).
    bool first(const QString& source, const QString& kind) { return outages_.first(source, kind); }
    // WriteErrors, once per outage of source for each kind of message.
    void once(const QString& source, const QString& kind, const QString& MyValue,
              const QString& Msg, ErrorLevel CountIt);
    // The source answered: the messages its outage held back are counted in one line each.
    void answered(const QString& source);
    // The end of a logging run: how often the messages of outages still open repeated.
    void reportHeld();
    // The end of a search, whose requests went to numbers that are no meters: what failed
    // then is no outage, and nothing of it is told later.
    void forget() { outages_.closeAll(); }
    // A network adapter could not be reached: told once per outage, with the warnings of a
    // slow program while logging or a tool talks to meters, when the loss is also kept for
    // takeConnectionLost. One that never answered in this run is told that it could not be
    // connected, with what was tried (`tried`: address and port) and where it is set.
    void lostConnection(const QString& address, const QString& tried);
    // Whether a connection was lost while logging (or a tool talked to meters) since the
    // last call; what a logging run makes of it is the run's to decide.
    bool takeConnectionLost() { return std::exchange(connectionLost_, false); }

    // A failure told each time it happens.
    void tell(const QString& text, const QString& detail, ErrorLevel level) {
        WriteErrors(ctx_, text, detail, level);
    }
    // A request a link refused (a register write of a value above 246, or one that could
    // not be sent), for the application to show the user who made it.
    void refuse(const QString& text) {
        if (onRefused) onRefused(text);
    }

    // Called after a connection is lost while logging, so the main window comes forward.
    std::function<void()> onConnectionLostWhileLogging;
    // Shows a refused request to the user; nothing is shown without it.
    std::function<void(const QString&)> onRefused;

private:
    void writeHeld(const std::vector<OutageMessages::Held>& held, const QString& until);

    AppContext& ctx_;
    OutageMessages outages_;
    std::set<QString> answeredOnce_; // sources that have answered in this run
    bool connectionLost_ = false;
};
