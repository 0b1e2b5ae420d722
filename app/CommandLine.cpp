#include "app/CommandLine.h"

#include "app/CommandLineArgs.h"
#include "app/ZLMLoggerUIF.h"
#include "base/ErrorAccounting.h"
#include "base/JournalStream.h"

#include <algorithm>

using namespace std::chrono_literals;

namespace {
// Tries at reading a configuration that cannot be read before an unattended start gives
// up: one saved as the start began reads at the next try, a damaged one never mends itself.
constexpr int ConfigReadTries = 5;
} // namespace

void TCommandLine::FormCreate(const QStringList& params) {
    ctx_.m.eTroveFiles = false;
    const CommandLineAction action = parseCommandLine(params);
    ctx_.m.eTroveFiles = action.eTroveFiles;
    if (!action.fatalMessage.isEmpty()) {
        ctx_.prompts.showMessage(action.fatalMessage);
        if (action.stopLogFirst) main_.StopLogClick();
        ctx_.events.requestQuit();
        return;
    }
    // A program already told to end (a start-up failure) does not go online.
    if (!action.startLog || ctx_.events.quitRequested()) return;
    startUnattended();
}

void TCommandLine::startUnattended() {
    Model& m = ctx_.m;
    // Nobody is there to answer a message box: from the first file read on, messages must
    // not hold up the start or its retries.
    m.UnattendedStart = true;
    QString reported;
    bool selected = false;
    int unreadable = 0; // tries in a row that could not read the configuration
    for (;;) {
        // A damaged parameter selection is kept for the user to mend, not replaced by the
        // defaults unseen: it is read again at each try.
        if (!selected) selected = main_.FormShow();
        if (ctx_.events.quitRequested()) {
            m.UnattendedStart = false;
            return;
        }
        if (selected && main_.menuOnLineClick()) break;
        const QString why =
            selected ? m.OnlineFailure : QStringLiteral("CVMLConfig.txt could not be read");
        // A machine that starts before its network, with a full disk or a damaged file logs
        // once it can; each new reason is noted once, not at every try.
        if (why != reported) {
            reported = why;
            WriteErrors(
                ctx_,
                QStringLiteral(
                    "Unattended start could not go online - trying again every log interval: "),
                reported, ErrorLevel::Logged);
        }
        // Going online reads AdConfig.txt first: unread, it could not be.
        unreadable = !selected || !m.ConfigBeenRead ? unreadable + 1 : 0;
        if (unreadable == ConfigReadTries) {
            endUnreadable(why);
            return;
        }
        if (!pause(std::max(m.Interval.round().value_or(0ms), 1000ms))) {
            m.UnattendedStart = false;
            return;
        }
    }
    const bool go = pause(500ms);
    m.UnattendedStart = false;
    if (go) main_.StartLogClick();
}

void TCommandLine::endUnreadable(const QString& why) {
    Model& m = ctx_.m;
    const QString text = QStringLiteral("Unattended start ended - ") + why +
                         QStringLiteral(" after ") + QString::number(ConfigReadTries) +
                         QStringLiteral(" tries");
    ctx_.appendDiagnostics({ctx_.timestamp() + QChar('\t') + text});
    // Nobody may be there: whoever started the program (a service manager) hears why.
    writeStderrLine(JournalPriority::Error, QStringLiteral("corvane: ") + text);
    m.Exit = ExitCode::ConfigUnreadable;
    m.UnattendedStart = false;
    ctx_.events.requestQuit();
}

bool TCommandLine::pause(std::chrono::milliseconds length) {
    for (qint64 waited = 0; waited < length.count(); waited += 10) {
        ctx_.clock.sleepMs(10);
        ctx_.events.processEvents();
        if (ctx_.events.quitRequested() || !ctx_.m.UnattendedStart) return false;
    }
    return true;
}
