#pragma once
// Every window of the program, created once at start-up in a fixed order and kept until
// the program ends.

#include "app/QtPlatform.h"
#include "app/Startup.h"
#include "base/AppContext.h"
#include "base/WinPos.h"

#include <QStringList>

#include <memory>

class TZLMLoggerUIF;
class TPLAdConfigForm;
class TMeterLibraryForm;
class TSMSFrm;
class TMqttForm;
class TSetRTOFrm;
class TMeterConfigForm;
class TSetParity;
class TSCBoard;
class TPWForm;
class TZLMLoggerCoreForm;
class TMeterStatusForm;
class TChartForm;
class TAllMeters;
class LoggingWindows;
class OldLogGraph;
class TCommandLine;
class TCommsForm;
class TConsumptionForm;

class WindowSet {
public:
    // Creates the windows in order, runs each creation handler, and last reads the command
    // line (params: the arguments after the program name).
    WindowSet(AppContext& ctx, PlainTextArea& memo, const PlatformFolders& folders,
              const QStringList& params);
    ~WindowSet();

    AppContext& ctx;
    std::unique_ptr<TZLMLoggerUIF> ZLMLoggerUIF;
    std::unique_ptr<TPLAdConfigForm> PLAdConfigForm;
    std::unique_ptr<TMeterConfigForm> MeterConfigForm;
    std::unique_ptr<TZLMLoggerCoreForm> ZLMLoggerCoreForm;
    std::unique_ptr<TSetRTOFrm> SetRTOFrm;
    std::unique_ptr<TSetParity> SetParity;
    std::unique_ptr<TSCBoard> SCBoard;
    std::unique_ptr<TPWForm> PWForm;
    std::unique_ptr<TMeterStatusForm> MeterStatusForm;
    std::unique_ptr<TChartForm> ChartForm;
    std::unique_ptr<OldLogGraph> OldLogs; // an old log's graph while online
    std::unique_ptr<TAllMeters> AllMeters;
    std::unique_ptr<TMeterLibraryForm> MeterLibraryForm;
    std::unique_ptr<TSMSFrm> SMSFrm;
    std::unique_ptr<TMqttForm> MqttForm;
    std::unique_ptr<TCommsForm> CommsForm;
    std::unique_ptr<TConsumptionForm> ConsumptionForm;
    std::unique_ptr<LoggingWindows> Views; // what the logging side calls on the three
    TWinPos WinPos;
    std::unique_ptr<TCommandLine> CommandLine;
};
