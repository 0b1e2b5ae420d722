#include "sim/NetworkLoader.h"

#include "app/TextFile.h"

#include <map>

namespace {
constexpr int LibraryFields = 22;

int whole(const QString& text) {
    return text.trimmed().toInt();
}

RegisterRequest request(const QStringList& row, int first) {
    return RegisterRequest{whole(row[first]), whole(row[first + 1]), whole(row[first + 2]),
                           row[first + 3].trimmed()};
}

// Each field of a library row ends with a TAB; fields after the last TAB are empty.
QStringList splitRow(const QString& line) {
    QStringList fields = line.split(QChar('\t'));
    fields.removeLast(); // the text after the last TAB is no field
    while (fields.size() < LibraryFields)
        fields.append(QString());
    return fields.mid(0, LibraryFields);
}

bool readLibrary(const QString& path, std::map<QString, MeterModel>& models, QString* error) {
    const auto lines = TextFile::readLines(path);
    bool ok = false;
    const int count = lines && lines->size() > 1 ? lines->at(1).trimmed().toInt(&ok) : 0;
    if (!ok || lines->size() < count + 2) {
        *error = QStringLiteral("bad or missing meter library ") + path;
        return false;
    }
    for (int i = 0; i < count; ++i) {
        const QStringList row = splitRow(lines->at(i + 2));
        models.try_emplace(row[0], modelFromLibraryRow(row)); // the first row of an MPID counts
    }
    return true;
}

// The adapters and meters of AdConfig.txt: after the version line, the interval, economy
// and two time-outs, the adapter count; per adapter its type, locality, set-up flag,
// address entry and meter count, then five lines per meter (MPID, number, limits, label).
bool readConfig(const QString& path, const std::map<QString, MeterModel>& models,
                SimNetwork& network, QString* error) {
    const auto lines = TextFile::readLines(path);
    auto bad = [&] {
        *error = QStringLiteral("bad or missing configuration ") + path;
        return false;
    };
    if (!lines || lines->isEmpty() || !lines->first().startsWith(QLatin1String("Ad2")))
        return bad();
    qsizetype at = 5;
    auto next = [&](QString& text) {
        if (at >= lines->size()) return false;
        text = lines->at(at++);
        return true;
    };
    QString text;
    if (!next(text)) return bad();
    const int adapters = whole(text);
    for (int a = 0; a < adapters; ++a) {
        QString type, locality, configured, entry, meterCount;
        if (!next(type) || !next(locality) || !next(configured) || !next(entry) ||
            !next(meterCount))
            return bad();
        const QString address = entry.mid(5).trimmed();
        const bool served = type == QLatin1String("COM") || type == QLatin1String("TCP");
        for (int k = 0; k < whole(meterCount); ++k) {
            QString mpid, number, low, high, label;
            if (!next(mpid) || !next(number) || !next(low) || !next(high) || !next(label))
                return bad();
            if (!served || address.endsWith(QLatin1String("DELETED"))) continue;
            const auto model = models.find(mpid);
            network.addMeter(address, whole(number),
                             model != models.end() ? model->second
                                                   : MeterModel{mpid, {}, {}, {}, 0, 0});
        }
    }
    return true;
}
} // namespace

MeterModel modelFromLibraryRow(const QStringList& row) {
    MeterModel m;
    m.MPID = row[0];
    m.value = request(row, 9);
    if (!row[15].isEmpty()) m.cumulative = request(row, 16);
    if (!row[3].isEmpty()) {
        m.id = request(row, 3);
        m.idCode = whole(row[7]);
    }
    const QString units = row[13].trimmed();
    m.unitsIndex = units == QLatin1String("NM3Min") ? 1 : units == QLatin1String("NM3Hr") ? 2 : 0;
    return m;
}

bool loadNetwork(SimNetwork& network, const SimOptions& options, QString* error) {
    std::map<QString, MeterModel> models;
    if (!options.library.isEmpty() && !readLibrary(options.library, models, error)) return false;
    if (!options.config.isEmpty() && !readConfig(options.config, models, network, error))
        return false;
    for (const QString& spec : options.meters) {
        const QStringList parts = spec.split(QChar(':'));
        bool ok = false;
        const int number = parts.size() >= 2 ? parts[1].toInt(&ok) : 0;
        if (!ok || parts.size() > 3 || number < 1 || number > 246) {
            *error = QStringLiteral("bad meter: ") + spec;
            return false;
        }
        MeterModel model;
        if (parts.size() == 3) {
            const auto it = models.find(parts[2]);
            if (it == models.end()) {
                *error = QStringLiteral("MPID not in the library: ") + spec;
                return false;
            }
            model = it->second;
        }
        network.addMeter(parts[0], number, model);
    }
    return true;
}
