/*
 * Passes communication failures to WriteErrors through OutageMessages, which says whether a
 * message kind is the first in a source's outage. Repeats held back are summed up when the source
 * answers or when reportHeld ends a run. lostConnection also remembers which sources ever
 * answered, to choose its wording.
 */
#include "comms/CommsReports.h"

#include "base/ErrorAccounting.h"

void CommsReports::once(const QString& source, const QString& kind, const QString& MyValue,
                        const QString& Msg, ErrorLevel CountIt) {
    // Only the first of each kind per outage is written; the rest are counted.
    if (outages_.first(source, kind)) WriteErrors(ctx_, MyValue, Msg, CountIt);
}

void CommsReports::answered(const QString& source) {
    // Recorded before anything is written, so a later loss of this source reads "Connection lost"
    // rather than "Could not connect".
    answeredOnce_.insert(source);
    writeHeld(outages_.answered(source), QStringLiteral(" until it answered again"));
}

void CommsReports::reportHeld() {
    writeHeld(outages_.closeAll(), QStringLiteral(" so far; still failing"));
}

void CommsReports::writeHeld(const std::vector<OutageMessages::Held>& held, const QString& until) {
    for (const OutageMessages::Held& h : held) {
        // For example "repeated 5 more times until it answered again".
        WriteErrors(ctx_, h.source + QStringLiteral(": ") + h.kind.trimmed(),
                    QStringLiteral("repeated ") + QString::number(h.repeats) +
                        QStringLiteral(" more times") + until,
                    ErrorLevel::Logged);
    }
}

void CommsReports::lostConnection(const QString& address, const QString& tried) {
    Model& m = ctx_.m;
    const bool never = !answeredOnce_.contains(address);
    const QString lost =
        never ? QStringLiteral("Could not connect to ") : QStringLiteral("Connection lost to ");
    // The wording itself is the kind, so "could not connect" and "lost" are told separately for
    // one address.
    if (!outages_.first(address, lost)) return;
    const QString advice =
        never ? QStringLiteral("Check the address and port (set in Meter / Adapter Configuration)")
              : QStringLiteral("Restore connection if possible");
    const bool busy = m.Logging || m.ToolBusy;
    WriteErrors(ctx_, lost,
                tried + (busy ? QStringLiteral("  ") : QStringLiteral("  (not logging) ")) + advice,
                ErrorLevel::Shown);
    // Without logging or a busy tool only one message is written, and the loss is not kept.
    if (!busy) return;
    WriteErrors(
        ctx_, QStringLiteral("Corvane will now run very slowly - 20 secs to respond to anything!"),
        QString(), ErrorLevel::Shown);
    WriteErrors(ctx_, QStringLiteral("If you restore the connection all will return to normal"),
                QString(), ErrorLevel::Shown);
    if (onConnectionLostWhileLogging) onConnectionLostWhileLogging();
    // Set after the callback; takeConnectionLost reads and clears it.
    connectionLost_ = true;
}
