/*
 * Reads and writes AdConfig.txt as a flat list of lines, one item per line. read sorts a file into
 * missing, empty, old layout, damaged or current by its first line, and parses only the current
 * layout; parseOld reads the older layout, which the caller must pick out first. Both walk one
 * LineReader through the same adapter and meter blocks, five lines each. format writes the items
 * in the order parse reads them, so a written file reads back. Each count is checked against the
 * lines left, so a bad count fails the read instead of building a huge vector.
 */
#include "config/AdConfigFile.h"

#include "base/TextFile.h"
#include "config/LineReader.h"
#include "config/LogIntervalCode.h"

#include <QFileInfo>

#include <algorithm>

namespace AdConfigFile {

namespace {
constexpr int LinesPerAdapter = 5; // type, locality, configured, address, meter count
constexpr int LinesPerMeter = 5;   // MPID, number, lower limit, upper limit, label

bool readMeters(LineReader& in, const LocaleFormat& fs, const QString* flowUnits, Ad& ad) {
    // A count that cannot fit in the lines left fails: with 12 lines remaining, at most 2 meters
    // of 5 lines each are accepted.
    if (!in.takeWhole(ad.MeterCount) || ad.MeterCount < 0 ||
        ad.MeterCount > in.remaining() / LinesPerMeter)
        return false;
    // The per-meter fields are indexed by k below, so they are sized to MeterCount first.
    ad.sizeMeters();
    for (int k = 0; k < ad.MeterCount; ++k) {
        QString type;
        if (!in.takeText(type) || !in.takeWhole(ad.Number[k]) || !in.takeDouble(ad.LLim[k], fs) ||
            !in.takeDouble(ad.ULim[k], fs) || !in.takeText(ad.MLabel[k]))
            return false;
        // parseOld passes no flow units, so old letters stay as written; the current layout
        // translates them.
        ad.MPType[k] = flowUnits ? translateOldMPType(type, *flowUnits) : type;
    }
    return true;
}

bool readAdapters(LineReader& in, const LocaleFormat& fs, const QString* flowUnits,
                  std::vector<Ad>& ads) {
    int count = 0;
    // The same bound as for meters: 23 remaining lines allow at most 4 adapters.
    if (!in.takeWhole(count) || count < 0 || count > in.remaining() / LinesPerAdapter) return false;
    for (int a = 0; a < count; ++a) {
        Ad ad;
        if (!in.takeText(ad.AdType) || !in.takeText(ad.LocalPublic) ||
            !in.takeBool(ad.AdConfigured, fs) || !in.takeText(ad.AddressEntry) ||
            !readMeters(in, fs, flowUnits, ad))
            return false;
        ads.push_back(std::move(ad));
    }
    return true;
}

// The current layout after its version line.
std::optional<Contents> parse(const QStringList& lines, const LocaleFormat& fs,
                              const QString& flowUnits) {
    LineReader in(lines, 1);
    Contents c;
    if (!in.takeWhole(c.LogIntervalCode) || !in.takeText(c.LogEcon) || !in.takeWhole(c.COMRTO) ||
        !in.takeWhole(c.TCPRTO) || !readAdapters(in, fs, &flowUnits, c.Ads))
        return std::nullopt;
    return c;
}
} // namespace

const std::array<QString, 24>& GetOldMPs() {
    static const std::array<QString, 24> letters{"F", "F", "F", "P", "K", "X", "X", "X",
                                                 "B", "D", "E", "Q", "A", "C", "G", "H",
                                                 "J", "L", "M", "N", "O", "O", "O", "R"};
    return letters;
}

QString translateOldMPType(const QString& MPType, const QString& flowUnits) {
    const auto& letters = GetOldMPs();
    const auto found = std::find(letters.begin(), letters.end(), MPType);
    if (found == letters.end()) return MPType;
    // Example: "P" is at position 3 and becomes "4"; "X" is found at position 5, where position 7
    // is also "X", so with "NM3Min" it becomes 5+1+1 = "7".
    const int k = static_cast<int>(found - letters.begin());
    // F, X and O are the first of three positions, one per flow unit.
    const bool triple = k + 2 < int(letters.size()) && letters[k + 2] == MPType;
    if (!triple) return QString::number(k + 1);
    const int offset = flowUnits == QLatin1String("scfm")     ? 0
                       : flowUnits == QLatin1String("NM3Min") ? 1
                                                              : 2;
    return QString::number(k + 1 + offset);
}

int Contents::meterCount() const {
    int total = 0;
    for (const Ad& ad : Ads)
        total += ad.MeterCount;
    return total;
}

qint64 Contents::logInterval() const {
    return LogIntervalCode == 0 ? automaticLogInterval(meterCount()) : LogIntervalCode;
}

Reading read(const QString& path, const LocaleFormat& fs, const QString& flowUnits) {
    using Found = Reading::Found;
    // Missing is decided before any read, so an absent file is never reported as Damaged.
    if (!QFileInfo::exists(path)) return {Found::Missing, {}};
    const auto lines = TextFile::readLines(path);
    if (!lines) return {Found::Damaged, {}};
    const QString first = lines->value(0);
    // An empty list also gives an empty value(0), so a file with no lines counts as Empty.
    if (first.isEmpty()) return {Found::Empty, {}};
    // Any other non-empty first line counts as old layout without checking the rest; parseOld
    // decides whether it can be read.
    if (first != Version) return {Found::OldLayout, {}};
    auto c = parse(*lines, fs, flowUnits);
    if (!c) return {Found::Damaged, {}};
    return {Found::Current, std::move(*c)};
}

std::optional<OldContents> parseOld(const QStringList& lines, const LocaleFormat& fs) {
    LineReader in(lines);
    OldContents c;
    // The first item is read only to move past it, but it must still parse as a bool or the file
    // fails.
    bool unused = false;
    if (!in.takeBool(unused, fs) || !in.takeBool(c.WriteOracle, fs) ||
        !in.takeText(c.FlowUnitsScheme) || !in.takeText(c.PressUnitsScheme) ||
        !in.takeText(c.LogInterval) || !in.takeText(c.LogEcon) || !in.takeWhole(c.COMRTO) ||
        !in.takeWhole(c.TCPRTO) || !readAdapters(in, fs, nullptr, c.Ads))
        return std::nullopt;
    return c;
}

QStringList format(const QString& logInterval, const QString& logEcon, int COMRTO, int TCPRTO,
                   const std::vector<Ad>& ads, const LocaleFormat& fs) {
    QStringList out{Version,
                    logInterval,
                    logEcon,
                    QString::number(COMRTO),
                    QString::number(TCPRTO),
                    QString::number(ads.size())};
    // Each adapter is a copy, so the clamping and sizing below do not change the caller's records.
    for (Ad ad : ads) {
        // A negative count is written as 0, which parse's count check accepts when the file is
        // read back.
        ad.MeterCount = std::max(ad.MeterCount, 0);
        ad.sizeMeters();
        out << ad.AdType << ad.LocalPublic << boolText(ad.AdConfigured) << ad.AddressEntry
            << QString::number(ad.MeterCount);
        for (int k = 0; k < ad.MeterCount; ++k)
            out << ad.MPType[k] << QString::number(ad.Number[k]) << fs.plain(ad.LLim[k])
                << fs.plain(ad.ULim[k]) << ad.MLabel[k];
    }
    return out;
}

} // namespace AdConfigFile
