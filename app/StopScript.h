#pragma once
// The stop script written into the user directory: running it from anywhere deletes that
// directory's LoggerIsRunning.txt, which ends a logging run after its current round.

#include <QString>
#include <QStringList>

// "Stoplog.sh" here, "Stoplog.bat" on Windows.
QString stopScriptName();

// The script's lines for the user directory `dir`. The path is quoted for the script's
// shell, so no folder name can run anything or point the delete elsewhere.
QStringList stopScriptLines(const QString& dir, bool windows);

// Writes this platform's script into `dir` (executable here). False when it cannot.
bool writeStopScript(const QString& dir);
