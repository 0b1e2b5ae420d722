/*
 * Decides once whether stderr is the systemd journal, by comparing JOURNAL_STREAM's device and
 * inode with stderr's own, and prefixes lines with "<n>" only then.
 */
#include "base/JournalStream.h"

#include <QStringList>

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

bool stderrIsJournal() {
    // A static set by a lambda: the check runs at the first call, and later changes to the
    // variable are not seen.
    static const bool journal = [] {
        const QStringList ids = qEnvironmentVariable("JOURNAL_STREAM").split(QChar(':'));
        struct stat st {};
        if (ids.size() != 2 || ::fstat(STDERR_FILENO, &st) != 0) return false;
        return ids[0] == QString::number(qulonglong(st.st_dev)) &&
               ids[1] == QString::number(qulonglong(st.st_ino));
    }();
    return journal;
}

void writeStderrLine(JournalPriority priority, const QString& line) {
    // One line each: the journal would take the part after a line break at its default.
    QString text = line;
    text.replace(QChar('\n'), QChar(' '));
    if (stderrIsJournal())
        std::fprintf(stderr, "<%d>%s\n", int(priority), qPrintable(text));
    else
        std::fprintf(stderr, "%s\n", qPrintable(text));
}
