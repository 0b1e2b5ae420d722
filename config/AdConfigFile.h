#pragma once
// AdConfig.txt: the log interval, the log economy, the two reply time-outs and the adapters
// with their meters, one item per line. The main window's reader and the configuration
// window's reader and writer all go through here, so they agree on the layout.

#include "base/LocaleFormat.h"
#include "base/Model.h"

#include <QStringList>

#include <array>
#include <optional>
#include <vector>

namespace AdConfigFile {

inline const QString Name = QStringLiteral("AdConfig.txt");
inline const QString BackupName = QStringLiteral("AdConfigOldFromCV.txt");
inline const QString Version = QStringLiteral("Ad2.nn");

// The one-letter meter types of old files, position k (0 to 23).
const std::array<QString, 24>& GetOldMPs();

// The MPID an old letter stands for: F, X and O name a flow triple and take its first,
// second or third MPID when the system's flow units are "scfm", "NM3Min" or anything else;
// any other letter at position k becomes k+1. A type that is no old letter is returned as is.
QString translateOldMPType(const QString& MPType, const QString& flowUnits);

struct Contents {
    int LogIntervalCode = 0; // as stored: 0 means automatic
    QString LogEcon;
    int COMRTO = 200;
    int TCPRTO = 200;
    std::vector<Ad> Ads;
    int meterCount() const;
    // The interval code in force: automatic (0) is half a second per meter.
    qint64 logInterval() const;
};

// What a configuration file was found to hold. The running model and the configuration
// window both read it through here and differ only in what they do with it.
struct Reading {
    enum class Found {
        Missing,   // no such file
        Empty,     // its first line is empty
        OldLayout, // the layout before the version line
        Damaged,   // unreadable, or an item missing or not converting
        Current,   // read: `contents` holds it
    };
    Found found = Found::Missing;
    Contents contents;
};
// Reads the file at path. Old letters are translated with flowUnits. Damaged also when a
// count asks for more blocks than the lines that follow can hold.
Reading read(const QString& path, const LocaleFormat& fs, const QString& flowUnits);

// The layout before the version line existed; meter types are kept as written.
struct OldContents {
    bool WriteOracle = false;
    QString FlowUnitsScheme, PressUnitsScheme;
    QString LogInterval, LogEcon; // copied as text
    int COMRTO = 200;
    int TCPRTO = 200;
    std::vector<Ad> Ads;
};
std::optional<OldContents> parseOld(const QStringList& lines, const LocaleFormat& fs);

// The lines of the current layout; the log interval line is written as given, the limits as
// plain decimals.
QStringList format(const QString& logInterval, const QString& logEcon, int COMRTO, int TCPRTO,
                   const std::vector<Ad>& ads, const LocaleFormat& fs);

} // namespace AdConfigFile
