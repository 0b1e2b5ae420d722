/*
 * Reads and writes the eight-line board test settings, checks a typed adapter address and turns a
 * flow into a wait time. The two settings functions mirror each other: boardSettingsLines writes
 * the flags as -1/0 and the numbers as plain integers, which parseBoardSettings reads back
 * unchanged. A file whose flags say True/False also parses, but it is written back as -1/0.
 */
#include "tools/BoardTest.h"

#include "comms/AdapterAddress.h"

#include <cmath>

namespace {
std::optional<bool> flag(const QString& text) {
    const QString t = text.trimmed();
    if (t == QLatin1String("-1") || t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (t == QLatin1String("0") || t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    return std::nullopt;
}
} // namespace

// Lines past the eighth are ignored. One unreadable flag or integer rejects the whole file, rather
// than keeping the defaults for the fields already read.
std::optional<BoardTestSettings> parseBoardSettings(const QStringList& lines) {
    if (lines.size() < 8) return std::nullopt;
    BoardTestSettings s;
    s.meter = lines[0].trimmed();
    s.address = lines[1].trimmed();
    s.adapterType = lines[2].trimmed();
    const std::optional<bool> configure = flag(lines[3]), usage = flag(lines[4]);
    bool okMeter = false, okFlow = false;
    s.LastMeterNo = lines[6].trimmed().toInt(&okMeter);
    s.LastFlow = lines[7].trimmed().toInt(&okFlow);
    if (!configure || !usage || !okMeter || !okFlow) return std::nullopt;
    s.configure = *configure;
    s.checkUsage = *usage;
    s.targetFlow = lines[5].trimmed();
    return s;
}

QStringList boardSettingsLines(const BoardTestSettings& s) {
    return {s.meter,
            s.address,
            s.adapterType,
            s.configure ? QStringLiteral("-1") : QStringLiteral("0"),
            s.checkUsage ? QStringLiteral("-1") : QStringLiteral("0"),
            s.targetFlow,
            QString::number(s.LastMeterNo),
            QString::number(s.LastFlow)};
}

// Upper-cases the address and drops its spaces in place before checking, so "com 4" leaves as
// "COM4" with serial true. For a serial address, mid(3) reads the digits after the first three
// characters.
bool normaliseBoardAddress(QString& address, bool& serial) {
    address = address.toUpper().remove(QChar(' '));
    serial = AdapterAddress::kindOf(address) == AdapterKind::Serial;
    if (serial) {
        bool ok = false;
        const int n = address.mid(3).toInt(&ok);
        return ok && n >= 1 && n <= 246;
    }
    const QStringList parts = address.split(QChar('.'));
    if (parts.size() != 4) return false;
    for (const QString& p : parts) {
        bool ok = false;
        const int n = p.toInt(&ok);
        if (!ok || n < 0 || n > 255) return false;
    }
    return true;
}

// Example: a flow of 500 gives 3 / 500 × 600000 = 3600 ms.
qint64 usageWaitMs(double flow) {
    return std::llround(3.0 / flow * 600000.0);
}
