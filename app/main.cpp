#include "app/AppContext.h"
#include "app/QtPlatform.h"
#include "app/Startup.h"
#include "app/WindowSet.h"
#include "app/ZLMLoggerUIF.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    Model model;
    QtPrompts prompts;
    SystemClock clock;
    QtEventLoop events;
    PlainTextArea memo;
    AppContext ctx(model, prompts, clock, events, memo);

    WindowSet windows(ctx, memo, platformFolders(QCoreApplication::applicationDirPath()),
                      QCoreApplication::arguments().mid(1));
    prompts.setParent(windows.ZLMLoggerUIF.get());
    if (events.quitRequested()) return 0;
    installTerminationHandler([&windows] { windows.ZLMLoggerUIF->terminationRequested(); });
    windows.ZLMLoggerUIF->show();
    return app.exec();
}
