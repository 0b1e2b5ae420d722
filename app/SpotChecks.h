#pragma once
// Spot checks: every configured meter read once and shown in the message area, without
// touching any log file. The meters are asked on the event loop, one at a time, so the
// windows answer meanwhile and a silent adapter holds nothing up; a spot check under way
// gives way to a logging round that comes due, since the round needs the lines, and goes on
// once the round has asked its meters.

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

    // A spot check is under way (it may be giving way to a round).
    bool running() const { return !asks_.empty(); }
    // Closes the adapter it has open and asks nothing until resume: the meter being asked
    // is asked again then, once; a meter cut short twice (when the rounds leave less time
    // between them than it takes, as silent meters make them do) is shown without a value,
    // so that a spot check always ends.
    void giveWay();
    void resume();
    // Asks no more (the program goes offline), saying so when meters were left unread.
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
    // Ends what is under way: the link, its answer and the deferred steps.
    void letGo();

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
    bool waiting_ = false;            // giving way to a round
    int cutShort_ = 0;                // times the meter at at_ was cut short by a round
};
