/*
 * Applies the selection window's rules to a MeterLibrary and a Selection, without touching the
 * window. A pick is stored as column 0 of the chosen library row, and `picked` finds that row
 * again through RowForMPID. The first pick alone is read as a 1-based library position. `offered`
 * filters the library for one pick row, `pick` records a choice and drops every later pick by
 * lowering the count, and `warnings` compares picked rows pair by pair. `snapshot`, `restore` and
 * `changed` copy or compare the user-editable state between opening and closing.
 */
#include "config/ParamSelection.h"

#include "config/MeterLibrary.h"

#include <algorithm>

namespace {
constexpr int Group = 2;
constexpr int ParamName = 8;
constexpr int Units = 13;
// Flow meter groups whose flow units must be the system's.
const QStringList UnitBoundGroups{"1", "4", "18", "20"};
constexpr int PsigPosition = 28;
constexpr int BargPosition = 30;

// Converts a 1-based position to its library row, or null when out of range. For example, position
// 1 gives CVMeters[0], while 0, or anything past the library's size, gives null.
const QStringList* rowAt(const MeterLibrary& lib, int position) {
    return position >= 1 && position <= int(lib.CVMeters.size())
               ? &lib.CVMeters[size_t(position - 1)]
               : nullptr;
}

const QStringList* picked(const MeterLibrary& lib, const Selection& sel, int j) {
    const int row = lib.RowForMPID(sel.CVMLConfig[size_t(j)]);
    return row >= 0 ? &lib.CVMeters[size_t(row)] : nullptr;
}

// The count is clamped to 0..Rows, so loops over picks never index past the slots even if the
// count holds an out-of-range value.
int picks(const Selection& sel) {
    return std::clamp(sel.CVMLConfigCount, 0, ParamSelection::Rows);
}
} // namespace

namespace ParamSelection {

const std::vector<int>& firstPickPositions() {
    static const std::vector<int> positions{1, 2, 3, 4, 5, 6, 9, 10, 11, 13, 14, 15};
    return positions;
}

QString firstPickUnits(const MeterLibrary& lib, const Selection& sel) {
    if (sel.CVMLConfigCount < 1) return {};
    const QStringList* row = rowAt(lib, sel.CVMLConfig[0].toInt());
    return row ? (*row)[Units] : QString();
}

Offer offered(const MeterLibrary& lib, const Selection& sel, const QString& FlowUnitsSelected,
              int k) {
    Offer offer;
    if (k == 0) {
        for (int position : firstPickPositions()) {
            if (rowAt(lib, position)) offer.rows.push_back(position - 1);
        }
        return offer;
    }
    // Row k gets an offer only up to one past the last pick, and below Rows. With 2 picks, rows 1
    // and 2 are offered and row 3 gets an empty offer with no blank item.
    if (k > std::min(picks(sel), Rows - 1)) return offer;
    offer.blank = true;
    QStringList groupsBefore;
    // Groups already used by earlier picks are excluded, so each group is offered at most once
    // before row k.
    for (int j = 0; j < k; ++j) {
        if (const QStringList* row = picked(lib, sel, j)) groupsBefore << (*row)[Group];
    }
    const QString systemUnits = firstPickUnits(lib, sel);
    for (int r = 0; r < int(lib.CVMeters.size()); ++r) {
        const QStringList& row = lib.CVMeters[size_t(r)];
        if (groupsBefore.contains(row[Group])) continue;
        if (UnitBoundGroups.contains(row[Group]) && row[Units] != systemUnits) continue;
        const bool scfm = FlowUnitsSelected == QLatin1String("scfm");
        // The position constants are 1-based, hence r + 1.
        if (r + 1 == PsigPosition && !scfm) continue;
        if (r + 1 == BargPosition && scfm) continue;
        offer.rows.push_back(r);
    }
    return offer;
}

QString pick(const MeterLibrary& lib, Selection& sel, const QString& FlowUnitsSelected, int k,
             const QString& text) {
    // Later picks are dropped only by the count; their slots keep old values, which `picks` and
    // `changed` never read.
    sel.CVMLConfigCount = text.isEmpty() ? k : k + 1;
    if (!text.isEmpty()) {
        const qsizetype row = lib.DropDowns.indexOf(text);
        // DropDowns is indexed in step with CVMeters, and the stored value is column 0 of the
        // matching row.
        if (row >= 0) sel.CVMLConfig[size_t(k)] = lib.CVMeters[size_t(row)][0];
    }
    // Only a first pick sets the system's units. For k = 0 with blank text, the count is 0, so
    // FlowUnitsSelected comes back unchanged.
    return sel.CVMLConfigCount == 1 ? firstPickUnits(lib, sel) : FlowUnitsSelected;
}

QStringList warnings(const MeterLibrary& lib, const Selection& sel, const Slots<QString>& axes) {
    QStringList said;
    const int n = picks(sel);
    for (int i = 0; i < n; ++i) {
        // j starts after i, so each pair is checked once and warned of at most once.
        for (int j = i + 1; j < n; ++j) {
            const QStringList *a = picked(lib, sel, i), *b = picked(lib, sel, j);
            if (a && b && (*a)[ParamName] == (*b)[ParamName] && (*a)[Units] != (*b)[Units])
                said << QStringLiteral("Warning - ") + (*a)[ParamName] +
                            QStringLiteral(" has different units - ") + (*a)[Units] +
                            QStringLiteral(" and ") + (*b)[Units];
        }
    }
    for (int i = 0; i < n; ++i) {
        for (int j = i + 1; j < n; ++j) {
            const QStringList *a = picked(lib, sel, i), *b = picked(lib, sel, j);
            if (a && b && axes[size_t(i)] != axes[size_t(j)] && (*a)[Units] == (*b)[Units])
                said << QStringLiteral("Warning - ") + (*a)[Units] +
                            QStringLiteral(" will appear on both axes");
        }
    }
    return said;
}

Snapshot snapshot(const Model& m) {
    return {m.Sel.CVMLConfig, m.Sel.CVMLConfigCount, m.P.ParamAxes, m.WriteUsage, m.WriteOracle};
}

void restore(Model& m, const Snapshot& s) {
    m.Sel.CVMLConfig = s.picks;
    m.Sel.CVMLConfigCount = s.count;
    m.P.ParamAxes = s.axes;
    m.WriteUsage = s.WriteUsage;
    m.WriteOracle = s.WriteOracle;
}

int changed(const Snapshot& opened, const Snapshot& now) {
    const int n = std::clamp(now.count, 0, Rows);
    // Picks are compared only over the first n slots, so stale entries past the count do not count
    // as a change; a change of picks (2) outranks option changes (1).
    if (opened.count != now.count ||
        !std::equal(now.picks.begin(), now.picks.begin() + n, opened.picks.begin()))
        return 2;
    const bool axes = !std::equal(now.axes.begin(), now.axes.begin() + n, opened.axes.begin());
    return axes || opened.WriteUsage != now.WriteUsage || opened.WriteOracle != now.WriteOracle ? 1
                                                                                                : 0;
}
} // namespace ParamSelection
