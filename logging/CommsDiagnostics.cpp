/*
 * Keeps outage records in m.DStatus and writes them to the diagnostics file. Slot 0 holds the
 * run's own "Logging Period" record; slots 1..DSCount hold outages, and closed slots are reused.
 * StartDstatus must run first; UpdateDstatus then opens or closes an outage for a named device.
 * FinaliseDstatus writes every outage still open without an end, followed by the run line.
 */
#include "logging/CommsDiagnostics.h"

#include "base/DaySerial.h"
#include "base/ErrorAccounting.h"
#include "base/TextFile.h"

#include <QFileInfo>

#include <algorithm>

QString commsDiagnosticsPath(const Model& m) {
    return m.userFile(QStringLiteral("CommsDiagnostic.txt"));
}

QString outageLine(const LocaleFormat& fs, const QString& label, Moment start, Moment end,
                   bool ended) {
    // Pads the label toward 20 characters with at most 16 spaces. A 4-character label gets 16
    // spaces, a 10-character one gets 10, and 20 or more gets none.
    const int pad = std::min(16, std::max(0, 20 - static_cast<int>(label.size())));
    const QString endText =
        ended ? fs.timestamp(fromDaySerial(end.serial)) : QString(20, QChar(' '));
    return label + QString(pad, QChar(' ')) + QChar('\t') +
           fs.timestamp(fromDaySerial(start.serial)) + QChar('\t') + endText + QChar('\t') +
           QString::number((end.ms - start.ms) / 1000);
}

void StartDstatus(AppContext& ctx, Moment LoggingStart) {
    Model& m = ctx.m;
    const QString path = commsDiagnosticsPath(m);
    QStringList lines;
    // The header is written only when the file is new.
    if (!QFileInfo::exists(path)) {
        lines << QStringLiteral("Device               \tDevice Error Start   \t"
                                "Device Error End     \tDelta (Seconds)");
    }
    lines << QString() << QStringLiteral("New Logging Start");
    TextFile::appendLines(path, lines);
    m.DSCount = 0;
    // Drops the previous run's outage records; slot 0 becomes this run.
    m.DStatus.assign(1, DeviceStatus{true, QStringLiteral("Logging Period"), LoggingStart.serial,
                                     LoggingStart.ms});
}

namespace {
bool openFor(const DeviceStatus& d, const QString& DeviceNow) {
    return d.DeviceRecordInUse && d.DeviceLabel == DeviceNow;
}
} // namespace

bool inOutage(const Model& m, const QString& DeviceNow) {
    // The loop is also bounded by the vector's size, so a DSCount larger than DStatus is never
    // indexed.
    for (int i = 1; i <= m.DSCount && size_t(i) < m.DStatus.size(); ++i) {
        if (openFor(m.DStatus[size_t(i)], DeviceNow)) return true;
    }
    return false;
}

bool UpdateDstatus(AppContext& ctx, const QString& DeviceNow, bool StatusNow, Moment SampleTime) {
    Model& m = ctx.m;
    if (m.DStatus.empty()) m.DStatus.resize(1);
    auto inUse = [&](int i) { return openFor(m.DStatus[i], DeviceNow); };
    // Recovery closes only the first open record for this device. If none is open, nothing is
    // written.
    if (StatusNow) {
        for (int i = 1; i <= m.DSCount; ++i) {
            if (!inUse(i)) continue;
            DeviceStatus& d = m.DStatus[i];
            TextFile::appendLine(commsDiagnosticsPath(m),
                                 outageLine(m.FS, d.DeviceLabel, d.start(), SampleTime, true));
            d.DeviceRecordInUse = false;
            WriteErrors(ctx, QStringLiteral("OK: "), DeviceNow, ErrorLevel::Shown);
            break;
        }
        return true;
    }
    for (int i = 1; i <= m.DSCount; ++i) {
        if (inUse(i)) return true; // already recorded
    }
    int slot = 0;
    // Takes the first closed slot; the array grows only when every slot is in use.
    for (int i = 1; i <= m.DSCount && slot == 0; ++i) {
        if (!m.DStatus[i].DeviceRecordInUse) slot = i;
    }
    if (slot == 0) {
        slot = ++m.DSCount;
        m.DStatus.resize(static_cast<size_t>(m.DSCount) + 1);
    }
    m.DStatus[slot] = DeviceStatus{true, DeviceNow, SampleTime.serial, SampleTime.ms};
    WriteErrors(ctx, QStringLiteral("Not OK"), DeviceNow, ErrorLevel::Counted);
    return true;
}

bool FinaliseDstatus(AppContext& ctx, Moment SampleTime) {
    Model& m = ctx.m;
    if (m.DStatus.empty()) return true;
    QStringList lines;
    for (int i = 1; i <= m.DSCount; ++i) {
        DeviceStatus& d = m.DStatus[i];
        if (!d.DeviceRecordInUse) continue;
        lines << outageLine(m.FS, d.DeviceLabel, d.start(), SampleTime, false);
        d.DeviceRecordInUse = false;
    }
    // The run line is always ended at SampleTime.
    lines << outageLine(m.FS, m.DStatus[0].DeviceLabel, m.DStatus[0].start(), SampleTime, true);
    TextFile::appendLines(commsDiagnosticsPath(m), lines);
    return true;
}
