/*
 * Builds the simulator's meters from up to three sources, taken in order. The meter library maps
 * each MPID to a register model. The adapter configuration adds the meters of its serial and
 * network adapters using those models. Command-line entries then add more meters and mark RTU
 * pass-through adapters. A failing source stops loading with a message in *error, but meters added
 * before it stay in the network.
 */
#include "sim/NetworkLoader.h"

#include "base/TextFile.h"
#include "config/AdConfigFile.h"
#include "config/MeterLibrary.h"

#include <map>

namespace {
// Text that is not a whole number gives 0, and 0 as a function code means the row has no request.
int whole(const QString& text) {
    return text.trimmed().toInt();
}

// Four columns from first: function, register, count and format.
RegisterRequest request(const QStringList& row, int first) {
    return RegisterRequest{whole(row[first]), whole(row[first + 1]), whole(row[first + 2]),
                           row[first + 3].trimmed()};
}

bool readLibrary(const QString& path, std::map<QString, MeterModel>& models, QString* error) {
    const auto lines = TextFile::readLines(path);
    const auto library = lines ? MeterLibrary::parseLibrary(*lines) : std::nullopt;
    if (!library) {
        *error = QStringLiteral("bad or missing meter library ") + path;
        return false;
    }
    for (const QStringList& row : library->rows)
        models.try_emplace(row[0], modelFromLibraryRow(row)); // the first row of an MPID counts
    return true;
}

bool readConfig(const QString& path, const std::map<QString, MeterModel>& models,
                SimNetwork& network, QString* error) {
    // Old letters name flow meters by the system's flow units, which only the program's
    // selection knows; the simulator reads them as scfm.
    const AdConfigFile::Reading reading =
        AdConfigFile::read(path, LocaleFormat::fromSystem(), QStringLiteral("scfm"));
    if (reading.found != AdConfigFile::Reading::Found::Current) {
        *error = QStringLiteral("bad or missing configuration ") + path;
        return false;
    }
    for (const Ad& ad : reading.contents.Ads) {
        // Deleted adapters, and those of any kind other than serial or network, add no meters.
        if ((ad.kind() != AdapterKind::Serial && !isNetwork(ad.kind())) || ad.isDeleted()) continue;
        if (ad.kind() == AdapterKind::RtuTcp) network.passRtuFrames(ad.address().trimmed());
        for (int k = 0; k < ad.MeterCount; ++k) {
            const auto model = models.find(ad.MPType[k]);
            network.addMeter(ad.address().trimmed(), ad.Number[k],
                             model != models.end() ? model->second
                                                   : MeterModel{ad.MPType[k], {}, {}, {}, 0, 0});
        }
    }
    return true;
}
} // namespace

MeterModel modelFromLibraryRow(const QStringList& row) {
    MeterModel m;
    m.MPID = row[0];
    // The row needs at least 20 columns: the value request is at 9–12, the identification request
    // at 3–6 with its code at 7, and the cumulative request at 16–19, used only when column 15 is
    // non-empty.
    m.value = request(row, 9);
    if (!row[15].isEmpty()) m.cumulative = request(row, 16);
    if (!row[3].isEmpty()) {
        m.id = request(row, 3);
        m.idCode = whole(row[7]);
    }
    const QString units = row[13].trimmed();
    // Any units text other than the two named gives 0, scfm.
    m.unitsIndex = units == QLatin1String("NM3Min") ? 1 : units == QLatin1String("NM3Hr") ? 2 : 0;
    return m;
}

bool loadNetwork(SimNetwork& network, const SimOptions& options, QString* error) {
    std::map<QString, MeterModel> models;
    // Without a library every meter, from the configuration or the command line, gets an empty
    // model.
    if (!options.library.isEmpty() && !readLibrary(options.library, models, error)) return false;
    if (!options.config.isEmpty() && !readConfig(options.config, models, network, error))
        return false;
    for (const QString& entry : options.meters) {
        // An entry is adapter:number or adapter:number:MPID; for example "COM3:7" is meter 7 on
        // COM3 with an empty model.
        const QStringList parts = entry.split(QChar(':'));
        bool ok = false;
        const int number = parts.size() >= 2 ? parts[1].toInt(&ok) : 0;
        // "COM3" alone fails the parse and is refused, as is a fourth part or a number outside
        // 1–246.
        if (!ok || parts.size() > 3 || number < 1 || number > 246) {
            *error = QStringLiteral("bad meter: ") + entry;
            return false;
        }
        MeterModel model;
        if (parts.size() == 3) {
            const auto it = models.find(parts[2]);
            if (it == models.end()) {
                *error = QStringLiteral("MPID not in the library: ") + entry;
                return false;
            }
            model = it->second;
        }
        network.addMeter(parts[0], number, model);
    }
    // These adapters are marked last; passRtuFrames creates any adapter that no meter has named
    // yet.
    for (const QString& address : options.rtuAdapters)
        network.passRtuFrames(address);
    return true;
}
