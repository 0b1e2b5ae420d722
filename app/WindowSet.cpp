#include "app/WindowSet.h"

#include "app/CommandLine.h"
#include "app/ConfigReader.h"
#include "app/MeterScan.h"
#include "app/ZLMLoggerUIF.h"
#include "comms/ComPorts.h"
#include "comms/ZLMLoggerCoreForm.h"
#include "config/PLAdConfigForm.h"
#include "views/AllMeters.h"
#include "views/ChartForm.h"
#include "views/LoggingWindows.h"
#include "views/MeterStatusForm.h"

WindowSet::WindowSet(AppContext& ctx, PlainTextArea& memo, const PlatformFolders& folders,
                     const QStringList& params)
    : ctx(ctx), WinPos(ctx.prompts) {
    ZLMLoggerUIF = std::make_unique<TZLMLoggerUIF>(ctx, memo, WinPos);
    ZLMLoggerUIF->FormCreate(folders);
    PLAdConfigForm = std::make_unique<TPLAdConfigForm>(ctx, WinPos);
    ZLMLoggerUIF->attachConfigWindow(*PLAdConfigForm);
    PLAdConfigForm->Tools.DetectComPorts = [&ctx] {
        ctx.prompts.showMessage(comPortsMessage(detectComPorts(ctx.site)));
    };
    PLAdConfigForm->toolsChanged();
    ZLMLoggerCoreForm = std::make_unique<TZLMLoggerCoreForm>(ctx);
    ZLMLoggerUIF->attachComms(*ZLMLoggerCoreForm);
    PLAdConfigForm->Tools.ScanAdapter = [this](const QString& address,
                                               const std::vector<int>& numbers,
                                               const std::function<bool(int)>& next,
                                               std::vector<std::pair<int, QString>>& found) {
        std::vector<ScanFind> finds;
        const bool ok = scanAdapter(this->ctx, *ZLMLoggerCoreForm, address, numbers, next, finds);
        found.clear();
        for (const ScanFind& f : finds)
            found.emplace_back(f.number, f.MPID);
        return ok;
    };
    PLAdConfigForm->toolsChanged();
    MeterStatusForm = std::make_unique<TMeterStatusForm>(ctx, WinPos);
    ChartForm = std::make_unique<TChartForm>(ctx, WinPos);
    ChartForm->readConfigFile = [&ctx](const QString& name) { return ReadConfigFile(ctx, name); };
    MeterStatusForm->ChartForm = ChartForm.get();
    AllMeters = std::make_unique<TAllMeters>(ctx, WinPos);
    Views = std::make_unique<LoggingWindows>(ctx, *MeterStatusForm, *ChartForm, *AllMeters);
    ctx.setViews(Views.get());
    CommandLine = std::make_unique<TCommandLine>(ctx, *ZLMLoggerUIF);
    CommandLine->FormCreate(params);
}

WindowSet::~WindowSet() {
    ctx.setViews(nullptr);
}
