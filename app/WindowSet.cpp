#include "app/WindowSet.h"

#include "access/PWForm.h"
#include "app/CommandLine.h"
#include "app/ConfigReader.h"
#include "app/WindowLinks.h"
#include "app/ZLMLoggerUIF.h"
#include "comms/ZLMLoggerCoreForm.h"
#include "config/MeterLibraryForm.h"
#include "config/PLAdConfigForm.h"
#include "publish/MqttForm.h"
#include "tools/MeterConfigForm.h"
#include "tools/SCBoard.h"
#include "tools/SetParity.h"
#include "tools/SetRTOFrm.h"
#include "views/AllMeters.h"
#include "views/ChartForm.h"
#include "views/LoggingWindows.h"
#include "views/MeterStatusForm.h"
#include "warnings/SMSFrm.h"

#include <QAction>

WindowSet::WindowSet(AppContext& ctx, PlainTextArea& memo, const PlatformFolders& folders,
                     const QStringList& params)
    : ctx(ctx), WinPos(ctx.prompts) {
    ZLMLoggerUIF = std::make_unique<TZLMLoggerUIF>(ctx, memo, WinPos);
    ZLMLoggerUIF->FormCreate(folders);
    // Before the windows that reach the meters through it.
    ZLMLoggerCoreForm = std::make_unique<TZLMLoggerCoreForm>(ctx);
    ZLMLoggerUIF->attachComms(*ZLMLoggerCoreForm);
    TZLMLoggerCoreForm& comms = *ZLMLoggerCoreForm;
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
    ChartForm->readConfigFile = [&ctx](const QString& name) { return ReadConfigFile(ctx, name); };
    MeterStatusForm->ChartForm = ChartForm.get();
    AllMeters = std::make_unique<TAllMeters>(ctx, WinPos);
    linkRenumberWindow(*MeterConfigForm, *MeterStatusForm, *AllMeters);
    MeterLibraryForm = std::make_unique<TMeterLibraryForm>(ctx, WinPos);
    SetParity = std::make_unique<TSetParity>(ctx, comms);
    linkParityWindow(*SetParity, ctx, *PLAdConfigForm, *ZLMLoggerUIF->ParityLbl);
    SCBoard = std::make_unique<TSCBoard>(ctx, comms);
    linkBoardTestWindow(*SCBoard, ctx, *PLAdConfigForm);
    ZLMLoggerUIF->attachBoardTestWindow(*SCBoard);
    ZLMLoggerUIF->attachSelectionWindow(*MeterLibraryForm);
    for (QWidget* w : std::initializer_list<QWidget*>{MeterLibraryForm.get(), SetParity.get(),
                                                      SetRTOFrm.get(), SCBoard.get()})
        ZLMLoggerUIF->lockWhileOnline(*w);
    SMSFrm = std::make_unique<TSMSFrm>(ctx);
    ZLMLoggerUIF->attachWarningsWindow(*SMSFrm);
    MqttForm = std::make_unique<TMqttForm>(ctx);
    ZLMLoggerUIF->attachMqttWindow(*MqttForm);
    QObject::connect(ZLMLoggerUIF->MqttPublishing, &QAction::triggered, MqttForm.get(),
                     &QWidget::show);
    Views = std::make_unique<LoggingWindows>(ctx, *MeterStatusForm, *ChartForm, *AllMeters);
    Views->onLoggingStartStop = [this](bool started) { SMSFrm->LoggingStartStop(started); };
    Views->onAlarm = [this](int ool, int oolOld, int nd, int ndOld) {
        SMSFrm->SendAlarm(ool, oolOld, nd, ndOld);
    };
    Views->warningRounds = [this] { return SMSFrm->settings().holdOffRounds(); };
    ctx.setViews(Views.get());
    CommandLine = std::make_unique<TCommandLine>(ctx, *ZLMLoggerUIF);
    CommandLine->FormCreate(params);
}

WindowSet::~WindowSet() {
    ctx.setViews(nullptr);
}
