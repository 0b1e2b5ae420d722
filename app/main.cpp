#include "app/QtPlatform.h"
#include "app/Startup.h"
#include "app/WindowSet.h"
#include "app/ZLMLoggerUIF.h"
#include "base/AppContext.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    Model model;
    QtPrompts prompts;
    SystemClock clock;
    QtEventLoop events;
    PlainTextArea memo;
    AppContext ctx(model, prompts, clock, events, memo);

    // Before any window exists: an unattended run starts while the windows are created,
    // and the first dialogs open there too. A shutdown closes the dialogs, then stops
    // logging or closes the main window as its user would.
    installTerminationHandler([&prompts, &events] { endOnSignal(prompts, events); });

    WindowSet windows(ctx, memo, platformFolders(QCoreApplication::applicationDirPath()),
                      QCoreApplication::arguments().mid(1));
    prompts.setParent(windows.ZLMLoggerUIF.get());
    if (events.quitRequested()) return 0;
    windows.ZLMLoggerUIF->show();
    return app.exec();
}
