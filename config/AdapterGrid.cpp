/*
 * Keeps the 26-row adapter grid and the adapter records in step. bindRows, run on entering the
 * grid, gives each record its row through AdPosition by prefix; commit, run on leaving, first
 * compacts the addresses with closeGaps, then looks up each row's record by AdPosition and
 * updates, creates or marks it deleted from the row's text. Every lookup depends on the positions
 * that bindRows and recordOrNew set. Messages and confirmations go through Prompts, and Commit
 * reports the drop-down items and what changed.
 */
#include "config/AdapterGrid.h"

#include "comms/AdapterAddress.h"

namespace AdapterGrid {

namespace {
const QString kDeleted = QStringLiteral("DELETED");
const QString kOtherMeters = QStringLiteral("OTHERMETERS");

Ad* recordAt(std::vector<Ad>& ads, int row) {
    for (Ad& ad : ads) {
        if (ad.AdPosition == row) return &ad;
    }
    return nullptr;
}

// A found record is returned unchanged; a new one gets the entry, the row and no meters. The
// returned reference is into ads and stays valid only until the next push_back.
Ad& recordOrNew(std::vector<Ad>& ads, int row, const QString& entry, bool* created = nullptr) {
    if (Ad* ad = recordAt(ads, row)) {
        if (created) *created = false;
        return *ad;
    }
    Ad ad;
    ad.AddressEntry = entry;
    ad.AdPosition = row;
    ad.MeterCount = 0;
    ads.push_back(ad);
    if (created) *created = true;
    return ads.back();
}

// Moves every later address up into the first free rows; a row is free when it is empty
// and holds no adapter.
void closeGaps(Cells& cells, InUse free, Prompts& prompts) {
    // free arrives as a copy, so the caller's inUse is untouched; a row counts as free only when
    // it was not in use and is empty.
    for (int r = 1; r <= Rows; ++r)
        free[size_t(r)] = !free[size_t(r)] && cells[size_t(r)].isEmpty();
    int target = 1;
    while (target <= Rows && !free[size_t(target)])
        ++target;
    for (int r = target + 1; r <= Rows && target <= Rows; ++r) {
        if (cells[size_t(r)].isEmpty() || r <= target) continue;
        prompts.showMessage(QStringLiteral("Grid entries must be contiguous - moving ") +
                            cells[size_t(r)]);
        cells[size_t(target)] = cells[size_t(r)];
        free[size_t(target)] = false;
        cells[size_t(r)].clear();
        free[size_t(r)] = true;
        while (target <= Rows && !free[size_t(target)])
            ++target;
    }
}
} // namespace

QString prefix(int row) {
    // Row 1 gives " A"; row 26 gives " Z".
    return QStringLiteral(" ") + QChar(char16_t(u'A' + row - 1));
}

InUse bindRows(const Cells& cells, std::vector<Ad>& ads, Prompts& prompts) {
    InUse inUse{};
    for (int r = 1; r <= Rows; ++r) {
        if (cells[size_t(r)].isEmpty()) continue;
        inUse[size_t(r)] = true;
        const QString p = prefix(r);
        bool found = false;
        for (Ad& ad : ads) {
            // Every record whose entry starts with the prefix takes this row, not only the first.
            if (ad.AddressEntry.left(2) == p) {
                ad.AdPosition = r;
                found = true;
            }
        }
        if (!found)
            prompts.showMessage(QStringLiteral("Error finding ") + p + QStringLiteral(" in Cads"));
    }
    return inUse;
}

Commit commit(Cells& cells, const InUse& inUse, std::vector<Ad>& ads, Prompts& prompts) {
    closeGaps(cells, inUse, prompts);
    Commit c;
    for (int r = 1; r <= Rows; ++r) {
        // Normalised to upper case without spaces: " com 3" becomes "COM3".
        QString address = cells[size_t(r)].toUpper().remove(QChar(' '));
        Ad* bound = recordAt(ads, r);
        // No new OTHERMETERS adapter can be entered; the one a file holds stays.
        const bool existingOther =
            bound && bound->kind() == AdapterKind::OtherMeters && address == kOtherMeters;
        // Any other address starting with "O" is cleared and then handled as an emptied row, which
        // can delete the row's record.
        if (address.startsWith(QChar('O')) && !existingOther) {
            prompts.showMessage(
                QStringLiteral("OTHERMETERS function suspended - please contact Zelmark"));
            address.clear();
        }
        cells[size_t(r)] = address;
        const QString entry = prefix(r) + QStringLiteral(" : ") + address;

        if (address.isEmpty()) {
            if (!bound) continue;
            const QString old = bound->address();
            // Cancel writes the old address back into the cell and keeps the entry in the
            // drop-down.
            if (!prompts.confirmOkCancel(QStringLiteral("Adapter ") + old +
                                         QStringLiteral(" deleted - delete all its meters?"))) {
                cells[size_t(r)] = old;
                c.SelectAdItems << bound->AddressEntry;
                continue;
            }
            // OK keeps the record in ads but drops its meters and renames its entry to DELETED.
            bound->MeterCount = 0;
            bound->sizeMeters();
            bound->AddressEntry = prefix(r) + QStringLiteral(" : ") + kDeleted;
            cells[size_t(r)] = kDeleted;
            c.SelectAdItems << bound->AddressEntry;
            c.deleted << bound->AddressEntry;
            c.ConfigChanged = true;
        } else if (address == kOtherMeters) {
            // A second OTHERMETERS stops the loop, so later rows are neither normalised nor
            // listed.
            if (++c.Othermeters > 1) {
                prompts.showMessage(
                    QStringLiteral("Only one instance of OTHERMETERS is allowed.  Please correct"));
                break;
            }
            Ad& ad = recordOrNew(ads, r, entry);
            ad.AdType = adapterType(AdapterKind::OtherMeters);
            ad.LocalPublic = QStringLiteral("Local");
            ad.AdConfigured = true;
            c.SelectAdItems << entry;
        } else if (address == kDeleted) {
            c.SelectAdItems << entry;
        } else if (AdapterAddress::kindOf(address) == AdapterKind::Serial) {
            bool isNumber = false;
            // The port number follows "COM": "COM12" gives 12. For text that is not a number the
            // message shows the prefixed entry.
            const int port = address.mid(3).toInt(&isNumber);
            if (!isNumber || port < 1 || port > 246) {
                prompts.showMessage(QStringLiteral("Invalid COM entry - ") +
                                    (isNumber ? address : entry));
                c.AdAddrsValid = false;
                continue;
            }
            bool created = false;
            Ad& ad = recordOrNew(ads, r, entry, &created);
            // A port typed in is a change to save, as much as a deletion is.
            if (created || ad.AddressEntry != entry) c.ConfigChanged = true;
            ad.AdType = adapterType(AdapterKind::Serial);
            ad.LocalPublic = QStringLiteral("Local");
            ad.AdConfigured = true;
            ad.AddressEntry = entry;
            c.SelectAdItems << entry;
        } else {
            bool created = false;
            Ad& ad = recordOrNew(ads, r, entry, &created);
            if (created) {
                ad.AdConfigured = false;
                ad.LocalPublic.clear();
                c.ConfigChanged = true;
            } else if (ad.address() != address) {
                ad.AddressEntry = entry; // a new address: the adapter is set up again
                ad.AdConfigured = false;
                c.ConfigChanged = true;
            }
            // A new network adapter speaks Modbus/TCP until another type is chosen.
            if (!isNetwork(ad.kind())) ad.AdType = adapterType(AdapterKind::Tcp);
            c.SelectAdItems << entry;
        }
    }
    // One summary after all rows, on top of each row's own message.
    if (!c.AdAddrsValid)
        prompts.showMessage(QStringLiteral("All Adapter addresses are not valid - please correct"));
    return c;
}

QStringList networkTypes() {
    return {adapterType(AdapterKind::Tcp), adapterType(AdapterKind::RtuTcp)};
}

const Ad* adapterAt(const std::vector<Ad>& ads, int row) {
    // The cast only lets the lookup be shared; nothing is written through it.
    return recordAt(const_cast<std::vector<Ad>&>(ads), row);
}

bool chooseNetworkType(std::vector<Ad>& ads, int row, const QString& type) {
    Ad* ad = recordAt(ads, row);
    // False when the row has no record, either type is not a network type, or nothing would
    // change.
    if (!ad || !isNetwork(ad->kind()) || !isNetwork(adapterKind(type)) || ad->AdType == type)
        return false;
    ad->AdType = type;
    return true;
}

} // namespace AdapterGrid
