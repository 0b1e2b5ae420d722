#include "app/QtPlatform.h"
#include "app/ReportCommand.h"
#include "app/Startup.h"
#include "app/WindowSet.h"
#include "app/ZLMLoggerUIF.h"
#include "base/AppContext.h"
#include "base/ServiceNotifier.h"
#include "warnings/SMSFrm.h"

#include <QApplication>

namespace {
constexpr int LastWarningsMs = 5000;
}

int main(int argc, char** argv) {
    // A report runs beside a logging program: no window, no display, no directory lock.
    if (argc > 1 && QString::fromLocal8Bit(argv[1]) == ReportSwitch) {
        QCoreApplication core(argc, argv);
        return runReportCommand(QCoreApplication::arguments().mid(2),
                                platformFolders(QCoreApplication::applicationDirPath()));
    }
    QApplication app(argc, argv);
    Model model;
    QtPrompts prompts;
    SystemClock clock;
    QtEventLoop events;
    PlainTextArea memo;
    AppContext ctx(model, prompts, clock, events, memo);
    ServiceNotifier service;
    ctx.onRoundLogged = [&service, &model](const RoundRecord& round) {
        service.roundLogged(round, model);
    };
    ctx.onLoggingEnded = [&service] { service.stopping(); };

    // Before any window exists: an unattended run starts while the windows are created,
    // and the first dialogs open there too. A shutdown closes the dialogs, then stops
    // logging or closes the main window as its user would.
    installTerminationHandler([&prompts, &events, &service] {
        service.stopping();
        endOnSignal(prompts, events);
    });

    WindowSet windows(ctx, memo, platformFolders(QCoreApplication::applicationDirPath()),
                      QCoreApplication::arguments().mid(1));
    prompts.setParent(windows.ZLMLoggerUIF.get());
    // An unattended run may have ended already, while the windows were being made.
    int code = 0;
    if (!events.quitRequested()) {
        windows.ZLMLoggerUIF->show();
        code = app.exec();
    }
    // A warning still on its way (the "logging stopped" of an unattended stop) gets a few
    // seconds to reach the gateway; a silent gateway does not keep the program alive.
    windows.SMSFrm->finishSending(LastWarningsMs);
    return code != 0 ? code : int(model.Exit);
}
