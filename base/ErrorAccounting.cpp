#include "base/ErrorAccounting.h"

#include "base/JournalStream.h"

namespace {
// How the journal files a line of each level, when run as a service.
JournalPriority journalPriority(ErrorLevel level) {
    switch (level) {
    case ErrorLevel::Counted:
        return JournalPriority::Error;
    case ErrorLevel::Shown:
        return JournalPriority::Warning;
    case ErrorLevel::Logged:
        break;
    }
    return JournalPriority::Info;
}
} // namespace

bool WriteErrors(AppContext& ctx, const QString& MyValue, const QString& Msg, ErrorLevel CountIt) {
    Model& m = ctx.m;
    const qint64 now = ctx.steadyMs();
    const QString stamp = ctx.timestamp();
    QStringList lines;
    // Each line for the diagnostics log, and as a service for the journal too.
    auto add = [&lines](const QString& line, JournalPriority priority) {
        lines << line;
        if (stderrIsJournal()) writeStderrLine(priority, line);
    };

    if (now - m.ErrorPeriodStart > qint64(ErrorPeriodHours) * 3600000) {
        const QString reset =
            stamp + QStringLiteral(" Error count reset - was ") + QString::number(m.ErrorCount);
        add(reset, JournalPriority::Info);
        ctx.display(m.CRLF + reset);
        m.ErrorPeriodStart = now;
        m.ErrorCount = 0;
        if (ctx.onErrorCountChanged) ctx.onErrorCountChanged();
    }

    if (CountIt == ErrorLevel::Counted) {
        m.ErrorCount += 1;
        if (ctx.onErrorCountChanged) ctx.onErrorCountChanged();
        if (m.ErrorCount >= ErrorLimit) {
            const QString reached = QStringLiteral("Error count reached ") +
                                    QString::number(ErrorLimit) + QStringLiteral(" in ") +
                                    QString::number(ErrorPeriodHours) +
                                    QStringLiteral(" hour(s): Application Terminating.");
            // Neither a run nor a tool holds the program now: the message below waits.
            m.Logging = m.ToolBusy = false;
            m.Exit = ExitCode::TooManyErrors;
            // Errors that keep arriving while the program winds down must not stack a
            // modal box each on an unattended machine: the first one says it all.
            const bool alreadyEnding = ctx.events.quitRequested();
            if (!alreadyEnding) lines << stamp + QChar(' ') + reached;
            if (!lines.isEmpty()) ctx.appendDiagnostics(lines);
            if (alreadyEnding) return false;
            // The disk may be what failed: whoever started the program hears why it ended.
            writeStderrLine(JournalPriority::Critical, QStringLiteral("corvane: ") + reached);
            ctx.prompts.showMessage(reached + QStringLiteral("  Contact Zelmark for assistance"));
            ctx.events.requestQuit();
            return false;
        }
    }

    QString detail = Msg;
    detail.replace(QChar('\n'), QChar(' '));
    detail.replace(QChar('\r'), QChar(' '));
    add(stamp + QChar('\t') + MyValue + QChar('\t') + detail, journalPriority(CountIt));
    ctx.appendDiagnostics(lines);

    if (CountIt != ErrorLevel::Logged)
        ctx.display(m.CRLF + stamp + QChar(' ') + MyValue + QChar(' ') + detail);
    return true;
}
