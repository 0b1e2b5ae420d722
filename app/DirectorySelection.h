#pragma once
// Choosing the user directory when the stored one no longer exists.

#include "base/AppContext.h"

// With UsersDirectory empty (start-up found the stored directory missing): asks for a
// directory, records it in CVDirectory.txt and the diagnostics log, and ends the program
// so that the next start works there. A cancelled choice changes nothing.
void DirectorySelectionClick(AppContext& ctx);

// Notes a change of user directory in the diagnostics logs of the old (when there was
// one) and the new directory, and leaves the new one current. Always false.
bool LocalWritePLD(AppContext& ctx, const QString& OldDirectory, const QString& NewDirectory,
                   const QString& Copied);
