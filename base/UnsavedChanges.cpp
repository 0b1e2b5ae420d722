#include "base/UnsavedChanges.h"

#include "base/ErrorAccounting.h"

bool MayDropUnsavedChanges(AppContext& ctx, const QString& window, const QString& question) {
    // Checked again after asking: a shutdown that comes while the question is open cancels it.
    if (!ctx.m.Terminating && ctx.prompts.confirmOkCancel(question)) return true;
    if (!ctx.m.Terminating) return false;
    WriteErrors(ctx, QStringLiteral("Terminated without saving the changes in"), window,
                ErrorLevel::Logged);
    return true;
}
