#pragma once
// "corvane /Report FROM TO PERIOD FILE": the consumption report of the user directory
// written as CSV, with no window and without the directory's lock, so it runs beside a
// logging program. Its reason for failing goes to stderr.

#include "app/Startup.h"

#include <QStringList>

inline const QString ReportSwitch = QStringLiteral("/Report");

// params: the arguments after the switch. Returns the exit code.
int runReportCommand(const QStringList& params, const PlatformFolders& folders);
