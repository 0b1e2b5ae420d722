#include "app/CommandLine.h"

#include "app/CommandLineArgs.h"
#include "app/ZLMLoggerUIF.h"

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
    main_.FormShow();
    if (ctx_.events.quitRequested()) return;
    main_.menuOnLineClick();
    for (int waited = 0; waited < 500; waited += 10) {
        ctx_.clock.sleepMs(10);
        ctx_.events.processEvents();
    }
    main_.StartLogClick();
}
