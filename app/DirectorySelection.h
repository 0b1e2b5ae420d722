#pragma once
// Moving the user directory: the menu command, and start-up when the stored one is gone.

#include "base/AppContext.h"

// Asks for a directory; with a previous one (UsersDirectory not empty) copies the user's
// files there (the logs only when the user says Yes) and writes the stop script. Records
// the choice in CVDirectory.txt and both diagnostics logs, makes it the user directory and
// ends the program so that the next start works there. A cancelled or unchanged choice, or
// a folder that cannot be written, changes nothing.
void DirectorySelectionClick(AppContext& ctx);

// Copies every file (not folder) of `Source` whose name matches `FileExtn` ("*.txt") to
// `Target` under the same name, overwriting. Each failure is shown and the rest go on.
void CopyFiles(AppContext& ctx, const QString& Source, const QString& Target,
               const QString& FileExtn);

// Notes a change of user directory in the diagnostics logs of the old (when there was
// one) and the new directory, and leaves the new one current. Always false.
bool LocalWritePLD(AppContext& ctx, const QString& OldDirectory, const QString& NewDirectory,
                   const QString& Copied);
