#pragma once
// Spot checks: every configured meter read once and shown in the message area, without
// touching any log file.

#include "base/AppContext.h"
#include "logging/LoggerControls.h"

class TZLMLoggerCoreForm;

class SpotChecks {
public:
    SpotChecks(AppContext& ctx, TZLMLoggerCoreForm& comms, LoggerControls& controls)
        : ctx_(ctx), comms_(comms), controls_(controls) {}

    // Leaves one instantaneous parameter of each name in use; true when the "Cumulative"
    // button should be shown.
    bool SpotCheckSetup();
    void SpotCheck0Click();
    void SpotCheckUsageClick();
    // One pass over all meters: instantaneous parameter MyWhat (IsInt), or the cumulative
    // value shown under the name MyWhat.
    void SpotCheck(bool IsInt, const QString& MyWhat);

private:
    AppContext& ctx_;
    TZLMLoggerCoreForm& comms_;
    LoggerControls& controls_;
};
