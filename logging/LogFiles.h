#pragma once
// The combined and usage logs as files: their numbered generations and the per-round export
// files (the text inside the logs is base/LogFormat's).

#include "base/AppContext.h"
#include "base/LogFormat.h"

// Prepares the logs for a run: keeps them when their headers still describe the
// configuration (or the user asked for new files), otherwise moves them to the next
// generation and starts new ones. Nothing is ever truncated.
bool InitialiseLogFiles(AppContext& ctx);

// Moves the logs and the diagnostics files to the next free generation number and keeps
// the configuration that produced them beside them.
bool RenameLogFiles(AppContext& ctx);

// Export files of one round, in the "Export" folder: "FD"/"UD" + the timestamp text.
QString exportFileName(const QString& prefix, const QString& timestampText);
QString exportLine(double roundTime, const QString& label, const QString& valueText);

// Warns when the Export folder holds more than 500 entries.
bool CountExportFiles(AppContext& ctx);

// Size of a file in bytes, -1 when it does not exist.
qint64 FileSize(const QString& fileName);
