/*
 * Builds every window of the program in one constructor. Each object is created before anything
 * that takes a reference to it: the main window first, then the communications form used by the
 * windows that reach the meters, then the configuration, tool and view windows, and the command
 * line last. Hooks between windows are set here or in the WindowLinks functions, and each window
 * is owned by a unique_ptr member. The destructor clears the context's views pointer before the
 * members are destroyed, so the context no longer points at the LoggingWindows object that member
 * destruction then frees.
 */
#include "app/WindowSet.h"

#include "access/PWForm.h"
#include "app/CommandLine.h"
#include "app/CommandLineArgs.h"
#include "app/WindowLinks.h"
#include "app/ZLMLoggerUIF.h"
#include "base/HelpForm.h"
#include "base/HelpPages.h"
#include "comms/ZLMLoggerCoreForm.h"
#include "config/ComPortsForm.h"
#include "config/MeterLibraryForm.h"
#include "config/PLAdConfigForm.h"
#include "logging/ConfigReader.h"
#include "publish/MqttForm.h"
#include "tools/CommsForm.h"
#include "tools/MeterConfigForm.h"
#include "tools/SCBoard.h"
#include "tools/SetParity.h"
#include "tools/SetRTOFrm.h"
#include "views/AllMeters.h"
#include "views/ChartForm.h"
#include "views/ConsumptionForm.h"
#include "views/LoggingWindows.h"
#include "views/MeterStatusForm.h"
#include "views/OldLogGraph.h"
#include "warnings/SMSFrm.h"

#include <QAction>

WindowSet::WindowSet(AppContext& ctx, PlainTextArea& memo, const PlatformFolders& folders,
                     const QStringList& params)
    : ctx(ctx), WinPos(ctx.prompts) {
    // Known before the user directory is settled: a refusal there must not wait for a user.
    ctx.m.Unattended = parseCommandLine(params).startLog;
    // FormCreate settles the user directory and reads the settings before any other window exists.
    // It may already have asked the event loop to quit.
    ZLMLoggerUIF = std::make_unique<TZLMLoggerUIF>(ctx, memo, WinPos);
    ZLMLoggerUIF->FormCreate(folders);
    // Before the windows that reach the meters through it.
    ZLMLoggerCoreForm = std::make_unique<TZLMLoggerCoreForm>(ctx);
    // attachComms creates the data logger and the spot checks inside the main window. Its logging
    // and spot-check commands do nothing until this call.
    ZLMLoggerUIF->attachComms(*ZLMLoggerCoreForm);
    TZLMLoggerCoreForm& comms = *ZLMLoggerCoreForm;
    // A register write the link refused is told to the user who asked for it.
    comms.reports().onRefused = [&ctx](const QString& text) { ctx.prompts.showMessage(text); };
    PLAdConfigForm = std::make_unique<TPLAdConfigForm>(ctx, WinPos, comms);
    ZLMLoggerUIF->attachConfigWindow(*PLAdConfigForm);
    MeterConfigForm = std::make_unique<TMeterConfigForm>(ctx, comms);
    ZLMLoggerUIF->attachRenumberWindow(*MeterConfigForm);
    SetRTOFrm = std::make_unique<TSetRTOFrm>(ctx, comms);
    linkResponseTimeWindow(*SetRTOFrm, *PLAdConfigForm);
    MeterStatusForm = std::make_unique<TMeterStatusForm>(ctx, WinPos);
    PWForm = std::make_unique<TPWForm>(ctx);
    ZLMLoggerUIF->attachPasswordWindow(*PWForm);
    ChartForm = std::make_unique<TChartForm>(ctx, WinPos);
    // The chart window reads configuration files through the main context. The old-log graph below
    // reads them through its own context, taken by reference from OldLogs->context().
    ChartForm->readConfigFile = [&ctx](const QString& name) { return ReadConfigFile(ctx, name); };
    MeterStatusForm->ChartForm = ChartForm.get();
    OldLogs = std::make_unique<OldLogGraph>(ctx, WinPos);
    OldLogs->window().readConfigFile = [&old = OldLogs->context()](const QString& name) {
        return ReadConfigFile(old, name);
    };
    AllMeters = std::make_unique<TAllMeters>(ctx, WinPos);
    // Both status windows must exist before this call, because the renumbering hook captures
    // references to them.
    linkRenumberWindow(*MeterConfigForm, *MeterStatusForm, *AllMeters);
    MeterLibraryForm = std::make_unique<TMeterLibraryForm>(ctx, WinPos);
    SetParity = std::make_unique<TSetParity>(ctx, comms);
    linkParityWindow(*SetParity, ctx, *PLAdConfigForm, *ZLMLoggerUIF->ParityLbl);
    SCBoard = std::make_unique<TSCBoard>(ctx, comms);
    linkBoardTestWindow(*SCBoard, ctx, *PLAdConfigForm);
    ZLMLoggerUIF->attachBoardTestWindow(*SCBoard);
    ZLMLoggerUIF->attachSelectionWindow(*MeterLibraryForm);
    // These four windows are passed to lockWhileOnline, so that going online can grey them out
    // together with the main window's own configuration commands.
    for (QWidget* w : std::initializer_list<QWidget*>{MeterLibraryForm.get(), SetParity.get(),
                                                      SetRTOFrm.get(), SCBoard.get()})
        ZLMLoggerUIF->lockWhileOnline(*w);
    SMSFrm = std::make_unique<TSMSFrm>(ctx);
    ZLMLoggerUIF->attachWarningsWindow(*SMSFrm);
    MqttForm = std::make_unique<TMqttForm>(ctx);
    ZLMLoggerUIF->attachMqttWindow(*MqttForm);
    QObject::connect(ZLMLoggerUIF->MqttPublishing, &QAction::triggered, MqttForm.get(),
                     &QWidget::show);
    CommsForm = std::make_unique<TCommsForm>(ctx, comms.monitor());
    ConsumptionForm = std::make_unique<TConsumptionForm>(ctx);
    // Both commands open their window the same way: show, raise and activate. A window that is
    // already open behind others therefore comes to the front and takes the keyboard.
    for (const auto& [command, window] :
         {std::pair<QAction*, QWidget*>{ZLMLoggerUIF->Communications, CommsForm.get()},
          {ZLMLoggerUIF->ConsumptionReport, ConsumptionForm.get()}})
        QObject::connect(command, &QAction::triggered, window, [window] {
            window->show();
            window->raise();
            window->activateWindow();
        });
    // F1 in each window opens its page (the main window's is its Help menu's first item), and
    // each opens wholly on the screen.
    const std::pair<QWidget*, QString> pages[]{
        {PLAdConfigForm.get(), HelpPage::Config},
        {PLAdConfigForm->ComPortsForm, HelpPage::Config + QStringLiteral("#detect-com-ports")},
        {MeterLibraryForm.get(), HelpPage::Selection},
        {MeterStatusForm.get(), HelpPage::Status},
        {ChartForm.get(), HelpPage::Graph},
        {AllMeters.get(), HelpPage::Graph + QStringLiteral("#bar-graph")},
        {SMSFrm.get(), HelpPage::Warnings},
        {MqttForm.get(), HelpPage::Mqtt},
        {CommsForm.get(), HelpPage::Communications},
        {ConsumptionForm.get(), HelpPage::Consumption},
        {SetRTOFrm.get(), HelpPage::ResponseTimes},
        {SetParity.get(), HelpPage::Parity},
        {MeterConfigForm.get(), HelpPage::Renumbering},
        {SCBoard.get(), HelpPage::BoardTest},
        {PWForm.get(), HelpPage::Password},
    };
    // Each pair registers the F1 help page of its window and keeps the window on the screen. The
    // COM-port window is reached through the configuration form, and its page entry points to an
    // anchor inside the configuration page.
    for (const auto& [window, page] : pages) {
        THelpForm::AddHelpKey(window, ctx.m, page);
        KeepOnScreen(window);
    }
    // The views object needs the status, chart and bar windows. Its callbacks reach the warnings
    // window through this, so SMSFrm must already exist here.
    Views = std::make_unique<LoggingWindows>(ctx, *MeterStatusForm, *ChartForm, *AllMeters);
    Views->onLoggingStartStop = [this](bool started) { SMSFrm->LoggingStartStop(started); };
    Views->onAlarm = [this](int ool, int oolOld, int nd, int ndOld) {
        SMSFrm->SendAlarm(ool, oolOld, nd, ndOld);
    };
    Views->warningRounds = [this] { return SMSFrm->settings().holdOffRounds(); };
    Views->oldLogs = OldLogs.get();
    // Registered only after every view hook is set. The destructor clears it again.
    ctx.setViews(Views.get());
    // Created last, so that what the command line starts finds every window and the views already
    // in place.
    CommandLine = std::make_unique<TCommandLine>(ctx, *ZLMLoggerUIF);
    CommandLine->FormCreate(params);
}

WindowSet::~WindowSet() {
    ctx.setViews(nullptr);
}
