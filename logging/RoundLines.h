#pragma once
// A round's lines as the logs and the export files hold them, made from its record.

#include "base/Model.h"
#include "base/RoundRecord.h"

#include <QString>
#include <QStringList>

// The combined log's line: the round's time, then every meter's value or an empty field,
// each followed by a TAB.
QString combinedLine(const Model& m, const RoundRecord& round);
// The usage log's line: the round's time, then a field for each meter with a totaliser.
QString usageLine(const Model& m, const RoundRecord& round);
// The export files' lines: one per meter with a value, or with a totaliser value.
QStringList flowExportLines(const Model& m, const RoundRecord& round);
QStringList usageExportLines(const Model& m, const RoundRecord& round);
