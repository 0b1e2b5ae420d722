#pragma once
// The one entry point for events and errors, and the counted-error limit that ends a
// program stuck on a broken link.

#include "base/AppContext.h"

inline constexpr int ErrorLimit = 500;
inline constexpr int ErrorPeriodHours = 1;

// How far an event goes.
enum class ErrorLevel {
    Logged,  // the diagnostics log only
    Shown,   // also the main window's message area
    Counted, // also counted towards the error limit
};

// Records an event. The count starts a new period at the first call more than an hour
// after the last period began. Reaching the limit stops logging, shows why, ends the
// program and returns false without writing the entry.
bool WriteErrors(AppContext& ctx, const QString& MyValue, const QString& Msg, ErrorLevel CountIt);
