#pragma once
// One run of the program for window tests, from its windows' creation to their end, around
// the test seams (prompts that record, a clock that only moves when told).

#include "app/QtPlatform.h"
#include "app/WindowSet.h"
#include "app/ZLMLoggerUIF.h"
#include "support/TestPlatform.h"

#include <memory>

struct ProgramRun {
    explicit ProgramRun(const PlatformFolders& folders, const QStringList& params = {}) {
        windows = std::make_unique<WindowSet>(ctx, memo, folders, params);
    }
    TZLMLoggerUIF& main() { return *windows->ZLMLoggerUIF; }
    Model m;
    TestPrompts prompts;
    FakeClock clock;
    TestEventLoop events;
    PlainTextArea memo;
    AppContext ctx{m, prompts, clock, events, memo};
    std::unique_ptr<WindowSet> windows;
};
