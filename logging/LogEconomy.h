#pragma once
// The log economy: a round's combined line is written only when some meter moved by at
// least the economy percentage since the line last written.

#include "base/LocaleFormat.h"

#include <QString>

#include <vector>

// True when the current values differ enough from the last logged ones. economyText is the
// percentage as shown on the main window; "0" (or text that is not a number) logs every
// round.
bool valuesChanged(const std::vector<float>& current, const std::vector<float>& lastLogged,
                   const QString& economyText, const LocaleFormat& fs);
