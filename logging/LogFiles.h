#pragma once
// The combined and usage logs, their numbered generations and the per-round export files.

#include "base/AppContext.h"

inline const QString CombinedLogName = QStringLiteral("ZLMCD2009.txt");
inline const QString UsageLogName = QStringLiteral("ZLMUD2009.txt");
inline constexpr int LogValueDigits = 7; // significant digits of a combined-log value

// A round time: fixed, 6 decimals, the locale's decimal separator (44713.354340).
QString formatTimestamp(const LocaleFormat& fs, double serial);
// A combined-log value: rounded to 7 significant digits, 2 decimals; scientific once it has
// more than 7 digits before the point.
QString formatLogValue(const LocaleFormat& fs, double value);
// The value as the combined log holds it. Limits are judged on this, not on the product of
// a reading and its single-precision factor: 800 tenths x 0.1f is 80.0000012, logged and
// shown as 80.00, and equal to a limit of 80 is within it.
double loggedValue(double value);
// A usage-log value: the same with 11 significant digits.
QString formatUsageValue(const LocaleFormat& fs, double value);

// Header lines (every field followed by a TAB).
QString combinedHeader(const Model& m);
QString usageHeader(const Model& m, bool withUnits);
// Labels of the meters that have a cumulative value, in column order.
QStringList usageLabels(const Model& m);
QStringList meterLabels(const Model& m);

// A header matches when each field after the first is a label of `labels` or a braced
// units field, and the labels found count exactly the meters.
bool headerMatches(const QString& header, const QStringList& labels);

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
