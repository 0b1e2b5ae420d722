#pragma once
// The header line of the combined and usage logs: the time column's caption, then one
// field per meter and the braced units field, each followed by a TAB.

#include <QString>
#include <QStringList>

#include <optional>

// The fields after the first: each up to its TAB, a last one without its TAB included.
// nullopt when the line has no TAB at all (it is no log header).
std::optional<QStringList> headerColumns(const QString& header);
