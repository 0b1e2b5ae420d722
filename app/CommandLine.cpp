#include "app/CommandLine.h"

#include "app/CommandLineArgs.h"
#include "app/ZLMLoggerUIF.h"

void TCommandLine::FormCreate(const QStringList& params) {
    ctx_.m.eTroveFiles = false;
    const CommandLineAction action = parseCommandLine(params);
    ctx_.m.eTroveFiles = action.eTroveFiles;
    if (!action.fatalMessage.isEmpty()) {
        ctx_.prompts.showMessage(action.fatalMessage);
        ctx_.events.requestQuit();
        return;
    }
    // A program already told to end (a start-up failure) does not go online.
    if (!action.startLog || ctx_.events.quitRequested()) return;
    main_.FormShow();
}
