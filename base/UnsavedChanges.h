#pragma once
// Closing a window that holds changes the user has not saved.

#include "base/AppContext.h"

// Whether a window may close and drop what it holds unsaved: the user is asked `question`
// (OK drops the changes). While the program is being terminated nobody is asked, or an open
// question counts as not answered; the changes are dropped and the diagnostics log names
// the window whose changes were lost.
bool MayDropUnsavedChanges(AppContext& ctx, const QString& window, const QString& question);
