#pragma once
// The meters grid of the configuration window as data: rows of five cells (number, MPID,
// LLim, ULim, label) stored into an adapter's meters with every entry checked, shown back
// from the record, and the automatic labels proposed while the user types.

#include "base/LocaleFormat.h"
#include "base/Model.h"
#include "base/Platform.h"

#include <array>
#include <optional>
#include <vector>

using MeterRow = std::array<QString, 5>;

namespace MeterRows {

inline constexpr int MaxLabelLength = 15;
enum Column { Number, MPID, LLim, ULim, Label };

// Stores the data rows (those before the first row of five blank cells; a row without a
// meter number is a deleted meter) into ad's meter lists. Every failing entry shows its
// message and the rest are still checked; then nothing is stored and the result is false.
// An empty LLim is stored as -10000, an empty ULim as 10000.
bool store(const std::vector<MeterRow>& rows, const QStringList& validMPIDs, const LocaleFormat& fs,
           Prompts& prompts, Ad& ad);

// One row per meter of ad; limits that mean "none" are left empty.
std::vector<MeterRow> show(const Ad& ad, const LocaleFormat& fs);

// The label after `column` of row was edited on the adapter with this letter: the proposed
// label while the label is automatic (empty or starting with the letter), a typed label cut
// to its 15 characters (with the message), or nullopt to leave it.
std::optional<QString> labelAfterEdit(QChar adapterLetter, int column, const MeterRow& row,
                                      Prompts& prompts);

// The label a found or newly typed meter gets: letter, number to three digits, "_", MPID
// ("B005_12").
QString scanLabel(QChar adapterLetter, const QString& number, const QString& mpid);

// The adapter differs in what the file would hold: type, entry, or (when it had meters
// before) the number of meters or any of them.
bool AdChanged(const Ad& AdOld, const Ad& AdNew);

} // namespace MeterRows
