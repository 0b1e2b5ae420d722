#include "app/WindowSet.h"

#include "access/PWForm.h"
#include "app/CommandLine.h"
#include "app/ConfigReader.h"
#include "app/ConfigTools.h"
#include "app/MaintenanceTools.h"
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
    PLAdConfigForm = std::make_unique<TPLAdConfigForm>(ctx, WinPos);
    ZLMLoggerUIF->attachConfigWindow(*PLAdConfigForm);
    MeterConfigForm = std::make_unique<TMeterConfigForm>(ctx);
    ZLMLoggerUIF->attachRenumberWindow(*MeterConfigForm);
    ZLMLoggerCoreForm = std::make_unique<TZLMLoggerCoreForm>(ctx);
    ZLMLoggerUIF->attachComms(*ZLMLoggerCoreForm);
    SetRTOFrm = std::make_unique<TSetRTOFrm>(ctx);
    provideConfigTools(*PLAdConfigForm, ctx, *ZLMLoggerCoreForm, *SetRTOFrm);
    MeterStatusForm = std::make_unique<TMeterStatusForm>(ctx, WinPos);
    PWForm = std::make_unique<TPWForm>(ctx);
    ZLMLoggerUIF->attachPasswordWindow(*PWForm);
    ChartForm = std::make_unique<TChartForm>(ctx, WinPos);
    ChartForm->readConfigFile = [&ctx](const QString& name) { return ReadConfigFile(ctx, name); };
    MeterStatusForm->ChartForm = ChartForm.get();
    AllMeters = std::make_unique<TAllMeters>(ctx, WinPos);
    provideRenumberTools(*MeterConfigForm, ctx, *ZLMLoggerCoreForm, *MeterStatusForm, *AllMeters);
    MeterLibraryForm = std::make_unique<TMeterLibraryForm>(ctx, WinPos);
    SetParity = std::make_unique<TSetParity>(ctx);
    provideParityTools(*SetParity, ctx, *ZLMLoggerCoreForm, *PLAdConfigForm,
                       *ZLMLoggerUIF->ParityLbl);
    PLAdConfigForm->Tools.NonStandardParities = [this] { SetParity->show(); };
    PLAdConfigForm->toolsChanged();
    SCBoard = std::make_unique<TSCBoard>(ctx);
    provideBoardTools(*SCBoard, ctx, *ZLMLoggerCoreForm, *PLAdConfigForm);
    ZLMLoggerUIF->attachBoardTestWindow(*SCBoard);
    ZLMLoggerUIF->attachSelectionWindow(*MeterLibraryForm);
    SMSFrm = std::make_unique<TSMSFrm>(ctx);
    ZLMLoggerUIF->attachWarningsWindow(*SMSFrm);
    MqttForm = std::make_unique<TMqttForm>(ctx);
    QObject::connect(ZLMLoggerUIF->MqttPublishing, &QAction::triggered, MqttForm.get(),
                     &QWidget::show);
    Views = std::make_unique<LoggingWindows>(ctx, *MeterStatusForm, *ChartForm, *AllMeters);
    Views->onLoggingStartStop = [this](bool started) { SMSFrm->LoggingStartStop(started); };
    Views->onAlarm = [this](int ool, int oolOld, int nd, int ndOld) {
        SMSFrm->SendAlarm(ool, oolOld, nd, ndOld);
    };
    ctx.setViews(Views.get());
    CommandLine = std::make_unique<TCommandLine>(ctx, *ZLMLoggerUIF);
    CommandLine->FormCreate(params);
}

WindowSet::~WindowSet() {
    ctx.setViews(nullptr);
}
