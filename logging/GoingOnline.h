#pragma once
// Going online: the configuration is read again, the TCP time-outs derived from the log
// interval, every adapter and meter tested, the flow units checked and the log files
// prepared. Only then may logging start.

#include "base/AppContext.h"
#include "logging/LoggerControls.h"

class TZLMLoggerCoreForm;

// The flow unit a meter type implies: 0 "scfm", 1 "NM3Min", 2 "NM3Hr", -1 not a flow meter.
int flowUnitsOfType(const QString& MPType);

// Everything of going online that is not the window's own controls. False when the
// program stays offline; the user has been told why.
bool GoOnline(AppContext& ctx, TZLMLoggerCoreForm& comms, LoggerControls& controls);
