#pragma once
// CommsDiagnostic.txt: when each adapter and meter stopped answering during logging and
// when it answered again, one line per outage.

#include "base/AppContext.h"

QString commsDiagnosticsPath(const Model& m);

// Start of a logging run: the file (with its header when new), the run record and the
// "New Logging Start" mark.
void StartDstatus(AppContext& ctx, double LoggingStart);

// After each connection (DeviceNow = adapter entry) and each instantaneous read
// (DeviceNow = meter label). An outage costs one counted error when it begins and one
// "OK: " note when it ends. Always true.
bool UpdateDstatus(AppContext& ctx, const QString& DeviceNow, bool StatusNow, double SampleTime);

// End of a logging run: outages still open and the run itself are written. Always true.
bool FinaliseDstatus(AppContext& ctx, double SampleTime);

// One line of the file; an outage not yet ended gets 20 spaces for its end.
QString outageLine(const LocaleFormat& fs, const QString& label, double start, double end,
                   bool ended);
