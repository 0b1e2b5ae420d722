/*
 * Runs the /Report command: it checks the four arguments, finds the user directory the way
 * start-up does, builds the consumption report and writes it as CSV. Every failure goes through
 * fail, which writes one error line to stderr and returns the report-failed exit code; success
 * returns 0.
 */
#include "app/ReportCommand.h"

#include "base/ExitCodes.h"
#include "base/JournalStream.h"
#include "base/SiteSettings.h"
#include "base/TextFile.h"
#include "views/Consumption.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {
int fail(const QString& why) {
    writeStderrLine(JournalPriority::Error, QStringLiteral("corvane: /Report: ") + why);
    return int(ExitCode::ReportFailed);
}

// Only the exact four-digit year, two-digit month and two-digit day form parses; a single-digit
// month or day gives an invalid QDate, which is caught below.
QDate dateArg(const QString& text) {
    return QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
}
} // namespace

int runReportCommand(const QStringList& params, const PlatformFolders& folders) {
    if (params.size() != 4)
        return fail(QStringLiteral("usage: corvane /Report FROM TO PERIOD FILE "
                                   "(dates as YYYY-MM-DD; hour, shift, day, week or month)"));
    const QDate from = dateArg(params[0]);
    const QDate to = dateArg(params[1]);
    if (!from.isValid()) return fail(QStringLiteral("not a date (YYYY-MM-DD): ") + params[0]);
    if (!to.isValid()) return fail(QStringLiteral("not a date (YYYY-MM-DD): ") + params[1]);
    // Equal first and last days pass, giving a one-day report.
    if (to < from) return fail(QStringLiteral("the last day comes before the first"));
    const std::optional<ReportPeriod> period = reportPeriodNamed(params[2]);
    if (!period)
        return fail(QStringLiteral("the period must be hour, shift, day, week or month, not ") +
                    params[2]);
    // The user directory as the program settles it, read only: nothing is created here.
    const QString progData =
        QDir(folders.allUsersProfile).filePath(QStringLiteral("Zelmark/Corvane"));
    QString userDirectory = QDir(folders.documents).filePath(QStringLiteral("Zelmark/Corvane"));
    const auto stored =
        TextFile::readLines(QDir(progData).filePath(QStringLiteral("CVDirectory.txt")));
    // The first line of the directory file replaces the Documents default; a missing or empty file
    // keeps that default.
    if (stored && !stored->isEmpty()) userDirectory = stored->first();
    if (!QDir(userDirectory).exists())
        return fail(QStringLiteral("no user directory ") + QDir::toNativeSeparators(userDirectory));
    const ConsumptionReport report =
        consumptionReport(userDirectory, LocaleFormat::fromSystem(), from, to, *period,
                          SiteSettings::load(progData).report);
    // A report error ends the command before anything is opened, so an existing output file is
    // left as it was.
    if (!report.error.isEmpty()) return fail(report.error);
    const QByteArray csv = consumptionCsv(report);
    const QString& path = params[3];
    const QString cannot =
        QDir::toNativeSeparators(path) + QStringLiteral(" could not be written: ");
    // A pipe or terminal (/dev/stdout) is written into; a file is replaced whole or not at all.
    const QFileInfo target(path);
    // Something that exists but is neither a file nor a directory, such as a pipe or terminal,
    // cannot take a temporary file renamed over it, so it is written directly; a short write
    // counts as failure.
    if (target.exists() && !target.isFile() && !target.isDir()) {
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(csv) != csv.size())
            return fail(cannot + out.errorString());
        return 0;
    }
    // QSaveFile writes to a temporary file and puts it in place only on commit, so a failed write
    // leaves any earlier file whole.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(csv) != csv.size() || !out.commit())
        return fail(cannot + out.errorString());
    return 0;
}
