#pragma once
// Choosing the user directory when the stored one no longer exists.

#include "app/AppContext.h"

// With UsersDirectory empty (start-up found the stored directory missing): asks for a
// directory, records it in CVDirectory.txt and the diagnostics log, and ends the program
// so that the next start works there. A cancelled choice changes nothing.
void DirectorySelectionClick(AppContext& ctx);
