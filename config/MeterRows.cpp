/*
 * Converts between the meters grid and an adapter record: store checks every data row and commits
 * all of them or none, show turns the record back into rows, labelAfterEdit and scanLabel propose
 * automatic labels, and AdChanged compares two records. store works on a copy of the adapter and
 * assigns it back only when every row passed, so a failed save leaves the caller's record as it
 * was. show writes empty cells where store reads empty limits as the no-limit values, so a grid
 * that is shown and then stored again gives the same record.
 */
#include "config/MeterRows.h"

namespace MeterRows {

namespace {
// A row is blank only when all five cells are empty after trimming, so cells holding only spaces
// count as blank.
bool blank(const MeterRow& row) {
    for (const QString& cell : row) {
        if (!cell.trimmed().isEmpty()) return false;
    }
    return true;
}

QString padded(const QString& number) {
    // Trims, then left-pads with zeros to three characters: "5" gives "005" and " 12 " gives
    // "012"; a longer number such as "1234" is kept whole.
    return number.trimmed().rightJustified(3, QChar('0'));
}
} // namespace

bool store(const std::vector<MeterRow>& rows, const QStringList& validMPIDs, const LocaleFormat& fs,
           Prompts& prompts, Ad& ad) {
    Ad stored = ad;
    stored.MeterCount = 0;
    stored.sizeMeters();
    // Once any row fails, ok stays false. Later rows are still checked so that each of their
    // errors is shown, but none of them is appended.
    bool ok = true;
    const QString adapter = ad.AddressEntry.trimmed();
    for (size_t r = 0; r < rows.size(); ++r) {
        const MeterRow& row = rows[r];
        if (blank(row)) break; // the first blank row ends the data
        const QString numberText = row[Number].trimmed();
        if (numberText.isEmpty()) continue; // a deleted meter
        // Which row a message is about: there may be many, on other adapters too.
        const QString where =
            QStringLiteral(" (row %1, meter %2 of adapter %3)").arg(r + 1).arg(numberText, adapter);
        bool isNumber = false;
        const int number = numberText.toInt(&isNumber);
        if (!isNumber) {
            prompts.showMessage(QStringLiteral("Invalid Meter Number: ") + row[Number] + where +
                                QStringLiteral(" - must be integer"));
            ok = false;
        } else if (number < 1 || number > 246) {
            prompts.showMessage(QStringLiteral("Invalid Meter Number: ") + row[Number] + where +
                                QStringLiteral(" - must be between 1 and 246"));
            ok = false;
        }
        const QString mpid = row[MPID].trimmed();
        if (!validMPIDs.contains(mpid)) {
            QString valid;
            for (const QString& v : validMPIDs)
                valid += v + QStringLiteral("  ");
            prompts.showMessage(QStringLiteral("MPID ") + row[MPID] + QStringLiteral(" invalid.") +
                                where + QStringLiteral("  Valid MPID(s) are:  ") + valid);
            ok = false;
        }
        // Each limit starts at its no-limit value and is overwritten only by a cell that parses in
        // the locale's decimal format; side 0 reads column LLim and side 1 reads the next column,
        // ULim.
        double limits[2] = {NoLowerLimit, NoUpperLimit};
        for (int side = 0; side < 2; ++side) {
            const QString& cell = row[LLim + side];
            if (cell.trimmed().isEmpty() || fs.parseDouble(cell, limits[side])) continue;
            prompts.showMessage(
                (side == 0 ? QStringLiteral("Invalid LLim: ") : QStringLiteral("Invalid ULim: ")) +
                cell + where + QStringLiteral(" - Must be a valid decimal number"));
            ok = false;
        }
        const QString& label = row[Label];
        // The label is not trimmed here, so spaces count toward the length limit.
        if (label.isEmpty() || label.size() > MaxLabelLength) {
            prompts.showMessage(QStringLiteral("Invalid Label: ") + label + where +
                                QStringLiteral(" - Must be 1 to ") +
                                QString::number(MaxLabelLength) + QStringLiteral(" characters;"));
            ok = false;
        }
        if (!ok) continue;
        stored.MPType << mpid;
        stored.MeterStatus << QString();
        stored.Number.push_back(number);
        stored.LLim.push_back(limits[0]);
        stored.ULim.push_back(limits[1]);
        stored.MLabel << label;
        ++stored.MeterCount;
    }
    // Replacing ad as a whole keeps its meter lists parallel; on failure ad keeps its earlier
    // meters.
    if (ok) ad = stored;
    return ok;
}

std::vector<MeterRow> show(const Ad& ad, const LocaleFormat& fs) {
    std::vector<MeterRow> rows;
    for (int k = 0; k < ad.MeterCount; ++k) {
        const double lo = ad.LLim[size_t(k)];
        const double hi = ad.ULim[size_t(k)];
        rows.push_back({QString::number(ad.Number[size_t(k)]), ad.MPType[k],
                        lo == NoLowerLimit ? QString() : fs.plain(lo),
                        hi == NoUpperLimit ? QString() : fs.plain(hi), ad.MLabel[k]});
    }
    return rows;
}

std::optional<QString> labelAfterEdit(QChar adapterLetter, int column, const MeterRow& row,
                                      Prompts& prompts) {
    const QString& label = row[Label];
    if (column == Label) {
        if (label.size() <= MaxLabelLength) return std::nullopt;
        prompts.showMessage(QStringLiteral("Label must be 1 - ") + QString::number(MaxLabelLength) +
                            QStringLiteral(" characters"));
        return label.left(MaxLabelLength);
    }
    // A label counts as automatic while it is empty or starts with the adapter letter. With letter
    // 'B', "B005_12" is replaced when the number or MPID is edited, while "Pump 3" is kept. Edits
    // to either limit never touch the label.
    const bool automatic = label.isEmpty() || label.startsWith(adapterLetter);
    if (!automatic) return std::nullopt;
    if (column == Number) return adapterLetter + padded(row[Number]) + row[MPID];
    if (column == MPID) return scanLabel(adapterLetter, row[Number], row[MPID]);
    return std::nullopt;
}

QString scanLabel(QChar adapterLetter, const QString& number, const QString& mpid) {
    return adapterLetter + padded(number) + QChar('_') + mpid;
}

bool AdChanged(const Ad& AdOld, const Ad& AdNew) {
    if (AdOld.AdType != AdNew.AdType || AdOld.AddressEntry != AdNew.AddressEntry) return true;
    // An adapter that had no meters counts as unchanged however many it gains.
    if (AdOld.MeterCount == 0) return false;
    if (AdOld.MeterCount != AdNew.MeterCount) return true;
    for (int k = 0; k < AdOld.MeterCount; ++k) {
        const size_t i = size_t(k);
        // Limits are compared exactly as doubles; the no-limit values are stored as the same
        // constants, so they compare equal.
        if (AdOld.MPType[k] != AdNew.MPType[k] || AdOld.Number[i] != AdNew.Number[i] ||
            AdOld.LLim[i] != AdNew.LLim[i] || AdOld.ULim[i] != AdNew.ULim[i] ||
            AdOld.MLabel[k] != AdNew.MLabel[k])
            return true;
    }
    return false;
}

} // namespace MeterRows
