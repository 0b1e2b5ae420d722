#pragma once
// The selection window's rules, apart from the window: which library rows each pick row
// offers, what a pick does to the selection, the warnings before saving, and what changed
// since the window was opened.

#include "base/Model.h"

#include <QStringList>

#include <vector>

class MeterLibrary;

namespace ParamSelection {
inline constexpr int Rows = ParamSlots;

// What a pick row offers: library row indices, after a blank item for rows past the first.
struct Offer {
    bool blank = false;
    std::vector<int> rows;
};

// The library rows, counted from 1, that the first pick may be: the flow parameters of the
// maker's flow meters.
const std::vector<int>& firstPickPositions();

// The units (column 13) of the library row at the position of the first pick's MPID; empty
// without a first pick.
QString firstPickUnits(const MeterLibrary& lib, const Selection& sel);

// Row k's offer. FlowUnitsSelected decides between the psig row (28, scfm systems) and the
// barg row (30, the others).
Offer offered(const MeterLibrary& lib, const Selection& sel, const QString& FlowUnitsSelected,
              int k);

// The item with this text was picked in row k (empty: the blank item): the picks after k are
// dropped. Returns the new FlowUnitsSelected.
QString pick(const MeterLibrary& lib, Selection& sel, const QString& FlowUnitsSelected, int k,
             const QString& text);

// The warnings "Saving" shows: one parameter in different units, and the same units on both
// axes.
QStringList warnings(const MeterLibrary& lib, const Selection& sel, const Slots<QString>& axes);

// What the user can change in the window, to compare the closing state with the opening one.
struct Snapshot {
    Slots<QString> picks;
    int count = 0;
    Slots<QString> axes;
    bool WriteUsage = false;
    bool WriteOracle = false;
};
Snapshot snapshot(const Model& m);
void restore(Model& m, const Snapshot& s);
// 2: the picks changed; 1: only the options (graph axes, usage and special flow logs);
// 0: nothing.
int changed(const Snapshot& opened, const Snapshot& now);
} // namespace ParamSelection
