#pragma once
// NewLogFileData.txt: hours between automatic new log files (87600 means never).

#include "base/AppContext.h"

inline constexpr int NeverNewLogFiles = 87600;

// The stored interval; 87600 when the file is missing or does not hold a whole number.
int readNewLogFileInterval(const Model& m);

// The interval field was left: an empty field or "0" means "never" (new files only when
// going online), otherwise it must be a whole number of hours above 0. Stores the result
// and clears NewLogFileIntChanged; false (after telling the user) for an invalid text,
// which keeps 87600.
bool SNLFEveryExit(AppContext& ctx, const QString& text);

bool storeNewLogFileInterval(AppContext& ctx);
