#pragma once
// Judging a meter's value against its limits, and showing a value in the message area.

#include "base/AppContext.h"

// Sets the meter's status colour and counts it as out of limits or without data. A meter
// back within its limits stays yellow until its graph has been looked at.
void SetStatus(AppContext& ctx, const QString& MLabel, double FlowOrPress);

// One value line in the message area: the time, then "  Meter <label>  <FU> = <value>", or
// the no-value line for -999999.
void DisplayValues(AppContext& ctx, const QDateTime& MyDateTime, const QString& MLabel,
                   const QString& FU, float MyValue);
