#pragma once
// Settling the directories at start-up, and the diagnostics log's start and end lines.

#include "base/AppContext.h"

// Where this machine keeps things, before the program settles its own folders.
struct PlatformFolders {
    QString allUsersProfile; // machine-wide data: ALLUSERSPROFILE, else the generic data folder
    QString documents;       // the user's Documents folder
    QString mainDirectory;   // the shipped data files
};
// mainDirectory: the data folder beside the executable, or <prefix>/share/corvane.
PlatformFolders platformFolders(const QString& executableDir);

// Makes sure MyPath/Zelmark/Corvane exists and returns it with a trailing separator;
// empty when the folders cannot be created. The current directory is left alone.
QString AddZLMCV(const QString& MyPath);

// Sets MainDirectory, ProgDataDir, UserDocsDir and UsersDirectory (the one stored in
// CVDirectory.txt when there is one) and makes the user directory current. False, with
// "Failed in Setup" in the message area, when a folder cannot be settled.
bool NewlyInstalled(AppContext& ctx, const PlatformFolders& folders);

// Reads CVDirectory.txt (creating it on first start), checks that the stored user
// directory exists, takes its lock, makes it current and reads the parity file. False when
// the program must end; the user has been told why (another program holding the directory:
// the exit code says so too, and the directory is left to it).
bool ReadDirectoryFile(AppContext& ctx);

// The directory as the main window shows it: over 65 characters, the first 3, " ... "
// and the last 60.
QString directoryLabelText(const QString& path);

// The three start lines of the diagnostics log; false when it cannot be written.
bool WriteStartLines(AppContext& ctx);
void WriteTerminatedLine(AppContext& ctx);

// The message-area text shown on first use: nine blank lines and the welcome box.
QStringList welcomeBoxLines();
