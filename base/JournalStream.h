#pragma once
// Standard error as the systemd journal takes it. A service's stderr is the journal when
// JOURNAL_STREAM names the very stream stderr is (its device and inode); a line written there
// may begin with "<n>", the priority the journal files it under.

#include <QString>

enum class JournalPriority {
    Critical = 2,
    Error = 3,
    Warning = 4,
    Info = 6,
};

// Whether stderr goes to the journal; decided at the first call.
bool stderrIsJournal();
// Writes one line to stderr, with its priority prefix when stderr is the journal.
void writeStderrLine(JournalPriority priority, const QString& line);
