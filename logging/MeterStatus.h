#pragma once
// Judging a meter's value against its limits, and showing a value in the message area.

#include "base/AppContext.h"
#include "base/RoundRecord.h"

#include <optional>

// Where a value (as logged; none: no value) stands against its limits. A value equal to a
// limit is within it. Back within its limits, a meter whose state was out and has not been
// looked at since is WasOut.
LimitState limitState(std::optional<double> value, double low, double high, bool outUnseen);

// Judges meter i (its index in AdMeters) and keeps its status colour. A meter back within
// its limits stays "was out" until its graph has been looked at. None: no such meter, a
// counted error.
std::optional<LimitState> SetStatus(AppContext& ctx, int meter, std::optional<double> value);

// One value line in the message area: the time, then "  Meter <label>  <FU> = <value>", or
// the no-value line for -999999.
void DisplayValues(AppContext& ctx, const QDateTime& MyDateTime, const QString& MLabel,
                   const QString& FU, float MyValue);
