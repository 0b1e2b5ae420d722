/*
 * Informing messages wait for the user only when idle; otherwise they show as notices, and are
 * logged while WritingLogs is set.
 */
#include "base/LoggingPrompts.h"

#include "base/ErrorAccounting.h"

void LoggingPrompts::showMessage(const QString& text) {
    const Model& m = ctx_.m;
    if (!m.Logging && !m.InLoggingLoop && !m.ToolBusy && !m.UnattendedStart) {
        shown_.showMessage(text);
        return;
    }
    if (m.WritingLogs) WriteErrors(ctx_, text, QStringLiteral(" "), ErrorLevel::Logged);
    shown_.showNotice(text);
}
