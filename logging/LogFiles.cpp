/*
 * Prepares the combined and usage logs for a run and names the per-round export files.
 * InitialiseLogFiles keeps existing logs whose header lines still match the configuration;
 * otherwise RenameLogFiles moves the logs and diagnostics files to a numbered generation, with the
 * producing configuration beside them, before fresh headers are written. A failure's cause is kept
 * in the model's LastFileInitError so that the same failure is reported once, and a success clears
 * it. The export helpers only build names and tab-separated lines.
 */
#include "logging/LogFiles.h"

#include "base/ErrorAccounting.h"
#include "base/TextFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
QString firstLine(const QString& path) {
    // When the file yields no first line, the header comparison gets an empty string.
    return TextFile::readFirstLine(path).value_or(QString());
}

// The generations the logs and the diagnostics files move to together.
const QStringList kGenerationFiles{QStringLiteral("ZLMCD2009"), QStringLiteral("ZLMUD2009"),
                                   QStringLiteral("PLDiagnostic"),
                                   QStringLiteral("CommsDiagnostic")};
} // namespace

bool RenameLogFiles(AppContext& ctx) {
    const Model& m = ctx.m;
    const bool haveCombined = QFileInfo::exists(m.userFile(CombinedLogName));
    // With neither log present nothing moves, not even the diagnostics files, and the call
    // succeeds.
    if (!haveCombined && !QFileInfo::exists(m.userFile(UsageLogName))) return true;
    // The next generation is the first number free for every file that moves, so an odd
    // leftover of one file can never be overwritten or block the others.
    int n = 1;
    auto taken = [&](int g) {
        for (const QString& base : kGenerationFiles) {
            if (QFileInfo::exists(m.userFile(base + QString::number(g) + QStringLiteral(".txt"))))
                return true;
        }
        return false;
    };
    // If only PLDiagnostic1.txt and ZLMCD20092.txt exist, generations 1 and 2 are taken and n
    // becomes 3.
    while (taken(n))
        ++n;
    const QString gen = QString::number(n) + QStringLiteral(".txt");
    bool ok = true;
    for (const QString& base : kGenerationFiles) {
        const QString from = m.userFile(base + QStringLiteral(".txt"));
        // ok stays on the right so every rename is still tried after one fails; any failure makes
        // the result false.
        if (QFileInfo::exists(from)) ok = QFile::rename(from, m.userFile(base + gen)) && ok;
    }
    const QString configCopy = m.userFile(QStringLiteral("AdConfig") + gen);
    const QString replaced = m.userFile(QStringLiteral("AdConfigOldFromCV.txt"));
    // A replaced configuration kept as AdConfigOldFromCV.txt takes the generation's copy;
    // otherwise, when new files were asked for, the current AdConfig.txt is copied. The remove
    // comes first because QFile::rename and QFile::copy do not overwrite an existing target.
    if (QFileInfo::exists(replaced)) {
        QFile::remove(configCopy);
        ok = QFile::rename(replaced, configCopy) && ok;
    } else if (m.NewLogChecked) {
        QFile::remove(configCopy);
        QFile::copy(m.userFile(QStringLiteral("AdConfig.txt")), configCopy);
    } else {
        WriteErrors(ctx, QStringLiteral("Rename Log Files - "),
                    QStringLiteral("Config not changed and new files not requested"),
                    ErrorLevel::Logged);
    }
    return ok;
}

bool InitialiseLogFiles(AppContext& ctx) {
    Model& m = ctx.m;
    const QString combined = m.userFile(CombinedLogName);
    const QString usage = m.userFile(UsageLogName);
    bool fresh = true;
    bool ok = true;
    QString cause;
    const QString notMoved = QStringLiteral("the logs could not be moved to a new generation");
    if (QFileInfo::exists(combined)) {
        // Kept only when new files were not requested and every header present matches the labels;
        // an absent usage log does not prevent keeping.
        const bool keep =
            !m.NewLogChecked && headerMatches(firstLine(combined), meterLabels(m)) &&
            (!QFileInfo::exists(usage) || headerMatches(firstLine(usage), usageLabels(m)));
        if (keep) {
            fresh = false;
            // A kept combined log, with usage logging on but no usage file, gets its usage file
            // started alongside.
            if (!QFileInfo::exists(usage) && m.WriteUsage)
                ok = TextFile::appendLine(usage, usageHeader(m, false), true, &cause);
        } else if (!RenameLogFiles(ctx)) {
            ok = false;
            cause = notMoved;
        }
    } else if (QFileInfo::exists(usage) && !RenameLogFiles(ctx)) {
        ok = false;
        cause = notMoved;
    }
    // A file that could not be moved aside still holds readings: never write over it.
    if (ok && fresh) {
        ok = !QFileInfo::exists(combined) && !(m.WriteUsage && QFileInfo::exists(usage));
        if (!ok) cause = notMoved;
        if (ok) ok = TextFile::appendLine(combined, combinedHeader(m), true, &cause);
        if (ok && m.WriteUsage)
            ok = TextFile::appendLine(usage, usageHeader(m, true), true, &cause);
    }
    if (!ok) {
        // An unattended start retries every interval: the same failure is told once.
        if (cause != m.LastFileInitError) {
            m.LastFileInitError = cause;
            WriteErrors(ctx, QStringLiteral("Unknown Error in File Initialisation"), cause,
                        ErrorLevel::Counted);
        }
        return false;
    }
    m.LastFileInitError.clear();
    // The log views reread the headers just written or kept.
    ctx.views().ReadLogFileHeaders(CombinedLogName);
    WriteErrors(ctx, QStringLiteral("Log files initialised"), QStringLiteral(" "),
                ErrorLevel::Shown);
    return true;
}

QString exportFileName(const QString& prefix, const QString& timestampText) {
    QString stamp = timestampText;
    const qsizetype dot = stamp.indexOf(QChar('.'));
    // Only the first dot becomes an underscore: "FD" with "12.34.5" gives "FD12_34.5.txt".
    if (dot >= 0) stamp[dot] = QChar('_');
    return prefix + stamp + QStringLiteral(".txt");
}

QString exportLine(double roundTime, const QString& label, const QString& valueText) {
    // Six decimals, right-aligned in 12 characters: 1.5 becomes four spaces and "1.500000".
    return QString::number(roundTime, 'f', 6).rightJustified(12) + QChar('\t') + label +
           QChar('\t') + valueText;
}

bool CountExportFiles(AppContext& ctx) {
    const QDir exportDir(ctx.m.userFile(QStringLiteral("Export")));
    const qsizetype count =
        exportDir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)
            .size();
    // It is count - 1 that is compared and shown, so the warning starts at 502 entries; the result
    // is true either way.
    if (count - 1 > 500) {
        WriteErrors(ctx, QStringLiteral("Warning - Export directory contains many files: "),
                    QString::number(count - 1), ErrorLevel::Shown);
    }
    return true;
}

qint64 FileSize(const QString& fileName) {
    const QFileInfo info(fileName);
    return info.exists() ? info.size() : -1;
}
