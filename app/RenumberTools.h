#pragma once
// The renumbering window's reach into the meters and the other windows: the ping of a
// meter number and the write of a new one through address 247, on a serial or network
// adapter.

#include "base/AppContext.h"

class QWidget;
class TMeterConfigForm;
class TZLMLoggerCoreForm;

// statusWindows: the meter status and bar-graph windows, hidden while renumbering.
void provideRenumberTools(TMeterConfigForm& form, AppContext& ctx, TZLMLoggerCoreForm& comms,
                          QWidget& status, QWidget& bars);
