#pragma once
// The adapter grid of the configuration window as data: rows 1 to 26 with the fixed
// prefixes " A" to " Z" and the addresses the user types, bound to the adapter records and
// committed into them when the user leaves the grid.

#include "base/Model.h"
#include "base/Platform.h"

#include <array>
#include <vector>

namespace AdapterGrid {

inline constexpr int Rows = 26;
using Cells = std::array<QString, Rows + 1>; // the address column by row; index 0 unused
using InUse = std::array<bool, Rows + 1>;

// " A" for row 1 to " Z" for row 26.
QString prefix(int row);

// Entering the grid: every row with an address is in use and tells the record whose entry
// begins with its prefix its row (AdPosition); a prefix without a record is reported.
InUse bindRows(const Cells& cells, std::vector<Ad>& ads, Prompts& prompts);

struct Commit {
    QStringList SelectAdItems; // the entries for the adapter drop-down, in row order
    bool AdAddrsValid = true;
    int Othermeters = 0;
    bool ConfigChanged = false; // an adapter was deleted
    QStringList deleted;        // entries of adapters whose meters were dropped
};

// Leaving the grid: closes gaps (one message per moved address), then makes every row's
// record say what the row says: a COM port (1 to 246), a network address (set up again
// when it changed), the one OTHERMETERS adapter, or an adapter cleared by the user and
// deleted after confirmation (Cancel restores it). Cells are normalised in place.
Commit commit(Cells& cells, const InUse& inUse, std::vector<Ad>& ads, Prompts& prompts);

// The type words a network adapter may have: Modbus/TCP, or RTU frames passed through.
QStringList networkTypes();
// The adapter of the row (after bindRows or commit), or none.
const Ad* adapterAt(const std::vector<Ad>& ads, int row);
// Makes the row's network adapter of the type chosen ("TCP" or "RTU"): true when that
// changed it.
bool chooseNetworkType(std::vector<Ad>& ads, int row, const QString& type);

} // namespace AdapterGrid
