#pragma once
#include <QString>

// The version text shown on the main window and written into the diagnostics log.
inline QString VersionText() { return QStringLiteral("Version 2.32"); }
