#pragma once
// The maintenance windows' reach into the meters and the other windows: the renumbering
// window's ping and write through address 247, and the parity window's register-124 writes
// and NET485 set-ups, on serial and network adapters.

#include "base/AppContext.h"

class QWidget;
class QLabel;
class TMeterConfigForm;
class TPLAdConfigForm;
class TSetParity;
class TSCBoard;
class TZLMLoggerCoreForm;

// statusWindows: the meter status and bar-graph windows, hidden while renumbering.
void provideRenumberTools(TMeterConfigForm& form, AppContext& ctx, TZLMLoggerCoreForm& comms,
                          QWidget& status, QWidget& bars);

// parityLabels: the main and configuration windows' parity labels.
void provideParityTools(TSetParity& form, AppContext& ctx, TZLMLoggerCoreForm& comms,
                        TPLAdConfigForm& config, QLabel& mainParity);

// The board and adapter test: this computer's address comes from the configuration window.
void provideBoardTools(TSCBoard& form, AppContext& ctx, TZLMLoggerCoreForm& comms,
                       TPLAdConfigForm& config);
