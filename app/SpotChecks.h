#pragma once
// Spot checks: every configured meter read once and shown in the message area, without
// touching any log file. The meters are asked on the event loop, one at a time, so the
// windows answer meanwhile and a silent adapter holds nothing up; a logging round that comes
// due stops a spot check under way, since the round needs the lines.

#include "base/AppContext.h"
#include "comms/MeterLink.h"
#include "logging/LoggerControls.h"

#include <QObject>

#include <memory>
#include <utility>
#include <vector>

class TZLMLoggerCoreForm;

class SpotChecks {
public:
    SpotChecks(AppContext& ctx, TZLMLoggerCoreForm& comms, LoggerControls& controls);
    ~SpotChecks();

    // Leaves one instantaneous parameter of each name in use; true when the "Cumulative"
    // button should be shown.
    bool SpotCheckSetup();
    void SpotCheck0Click();
    void SpotCheckUsageClick();
    // One pass over all meters: instantaneous parameter MyWhat (IsInt), or the cumulative
    // value shown under the name MyWhat. It follows the passes under way.
    void SpotCheck(bool IsInt, const QString& MyWhat);

    // A spot check is under way.
    bool running() const { return !asks_.empty(); }
    // Asks no more (the meters need the lines for something else), saying so when meters
    // were left unread, and closes the adapter it had open.
    void stop();

private:
    // One meter to read: which adapter of the pass, which parameter row, shown under what.
    struct Ask {
        int pass = 0; // each pass opens its adapters anew
        int adapter = 0;
        int k = 0;
        bool cumulative = false;
        int row = 0;
        double factor = 1;
        QString what;
    };
    void next();
    void askMeter();
    void shown(double value);
    void finish();

    AppContext& ctx_;
    TZLMLoggerCoreForm& comms_;
    LoggerControls& controls_;
    std::vector<Ad> ads_; // the adapters as the spot check began
    std::vector<Ask> asks_;
    size_t at_ = 0;
    int passes_ = 0;
    std::pair<int, int> openKey_{-1, -1}; // the pass and adapter whose link is open
    std::unique_ptr<MeterLink> link_;
    std::unique_ptr<QObject> timers_; // the deferred steps, which end with a stop
};
