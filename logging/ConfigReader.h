#pragma once
// The main window's reader of the adapter and meter configuration: fills the runtime model
// from AdConfig.txt (or an archived copy of it), marks the parameter slots in use and
// derives the log interval fields.

#include "base/AppContext.h"

// Fills the model from the named file (a name in the user directory, or a full path). True
// on success, also setting ConfigBeenRead; LogIntervalLabelText, LogIntervalText and
// LogEconDisplay then hold what the main window shows. A missing file gives false and
// changes nothing; a file of the old layout or a damaged one gives false with a message and
// leaves the model as it was, so its per-meter arrays always agree with MeterCount.
bool ReadConfigFile(AppContext& ctx, const QString& AdConfigFileName);
