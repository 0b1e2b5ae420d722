#include "app/WindowSet.h"

#include "app/CommandLine.h"
#include "app/ZLMLoggerUIF.h"
#include "comms/ZLMLoggerCoreForm.h"

WindowSet::WindowSet(AppContext& ctx, PlainTextArea& memo, const PlatformFolders& folders,
                     const QStringList& params)
    : WinPos(ctx.prompts) {
    ZLMLoggerUIF = std::make_unique<TZLMLoggerUIF>(ctx, memo, WinPos);
    ZLMLoggerUIF->FormCreate(folders);
    ZLMLoggerCoreForm = std::make_unique<TZLMLoggerCoreForm>(ctx);
    ZLMLoggerUIF->attachComms(*ZLMLoggerCoreForm);
    CommandLine = std::make_unique<TCommandLine>(ctx, *ZLMLoggerUIF);
    CommandLine->FormCreate(params);
}

WindowSet::~WindowSet() = default;
