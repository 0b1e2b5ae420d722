#pragma once
#include <QString>

// The version text shown on the main window and written into the diagnostics log; the
// number is the project version of the build.
inline QString VersionText() {
    return QStringLiteral("Version " CORVANE_VERSION);
}
