#pragma once
// CommsDiagnostic.txt: when each adapter and meter stopped answering during logging and
// when it answered again, one line per outage.

#include "base/AppContext.h"

QString commsDiagnosticsPath(const Model& m);

// Start of a logging run: the file (with its header when new), the run record and the
// "New Logging Start" mark.
void StartDstatus(AppContext& ctx, Moment LoggingStart);

// After each connection (DeviceNow = adapter entry), each instantaneous read
// (DeviceNow = meter label) and each write of a log file (DeviceNow = its name). An outage costs
// one counted error when it begins and one "OK: " note when it ends. Always true.
bool UpdateDstatus(AppContext& ctx, const QString& DeviceNow, bool StatusNow, Moment SampleTime);

// Whether an outage of this adapter, meter or file is open in the run.
bool inOutage(const Model& m, const QString& DeviceNow);

// End of a logging run: outages still open and the run itself are written. Always true.
bool FinaliseDstatus(AppContext& ctx, Moment SampleTime);

// One line of the file; an outage not yet ended gets 20 spaces for its end. The times are
// the wall clock's; the seconds are counted on the steady clock, so a clock change between
// start and end does not change them.
QString outageLine(const LocaleFormat& fs, const QString& label, Moment start, Moment end,
                   bool ended);
