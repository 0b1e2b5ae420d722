/*
 * Turns a round's record into log and export lines, formatting times and numbers through the
 * model's locale format. Meter i of the round is taken to be meter i of AdMeters, which usageLine
 * and the export lines index directly, so AdMeters must hold at least as many entries as the round
 * does.
 */
#include "logging/RoundLines.h"

#include "logging/LogFiles.h"

namespace {
const QChar kTab('\t');

QString typeOf(const Model& m, size_t meter) {
    const AdMeter& a = m.AdMeters[meter];
    return m.Ads[size_t(a.IJ[0])].MPType.value(a.IJ[1]);
}
} // namespace

QString combinedLine(const Model& m, const RoundRecord& round) {
    QString line = formatTimestamp(m.FS, round.at.serial) + kTab;
    for (const MeterReading& r : round.meters) {
        if (r.value) line += formatLogValue(m.FS, *r.value);
        line += kTab;
    }
    return line;
}

QString usageLine(const Model& m, const RoundRecord& round) {
    QString line = formatTimestamp(m.FS, round.at.serial) + kTab;
    for (size_t i = 0; i < round.meters.size(); ++i) {
        // A meter whose type has no cumulative value gets no field at all. A totaliser meter
        // without a reading this round still gets an empty field, which keeps the later columns in
        // place.
        if (!m.hasCumulative(typeOf(m, i))) continue;
        if (const auto& v = round.meters[i].cumulative) line += formatUsageValue(m.FS, *v);
        line += kTab;
    }
    return line;
}

namespace {
// One export line for each meter that has this field in the round.
QStringList exportLines(const Model& m, const RoundRecord& round,
                        std::optional<double> MeterReading::*field,
                        QString (*format)(const LocaleFormat&, double)) {
    QStringList lines;
    for (size_t i = 0; i < round.meters.size(); ++i) {
        if (const auto& v = round.meters[i].*field)
            lines << exportLine(round.at.serial, m.AdMeters[i].MLabel, format(m.FS, *v));
    }
    return lines;
}
} // namespace

QStringList flowExportLines(const Model& m, const RoundRecord& round) {
    return exportLines(m, round, &MeterReading::value, formatLogValue);
}

QStringList usageExportLines(const Model& m, const RoundRecord& round) {
    return exportLines(m, round, &MeterReading::cumulative, formatUsageValue);
}
