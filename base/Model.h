#pragma once
// The runtime model every window shares: the adapters and meters being logged, the
// parameter tables of the selected meter library rows, timing values and activity flags.
// One instance lives as long as the program; everything touches it on the GUI thread.

#include "base/ExitCodes.h"
#include "base/IntervalLength.h"
#include "base/LocaleFormat.h"
#include "base/NoValue.h"
#include "base/Platform.h"

#include <QString>
#include <QStringList>

#include <array>
#include <vector>

// A lower limit of -10000 with an upper limit of 10000 means "no limits set".
inline constexpr double NoLowerLimit = -10000.0;
inline constexpr double NoUpperLimit = 10000.0;

// Meter status colours as RGB.
enum StatusColour : unsigned {
    StatusWhite = 0xFFFFFF,   // OK
    StatusRed = 0xFF0000,     // out of limits high
    StatusBlue = 0x0000FF,    // out of limits low
    StatusYellow = 0xFFFF00,  // was out of limits, now OK
    StatusCyan = 0x00FFFF,    // meter data error (no value)
    StatusMagenta = 0xFF00FF, // no limits set
};

// What an adapter is, by the type the configuration gives it.
enum class AdapterKind {
    Serial,      // "COM": a COM port
    Tcp,         // "TCP": a network adapter, Modbus/TCP
    RtuTcp,      // "RTU": a network adapter that passes RTU frames through unchanged
    OtherMeters, // "OTH": values another program writes into OtherMeters.txt
    Unknown,     // any other type: no adapter the program can open
};
// The configuration file's word for a kind of adapter, and back.
QString adapterType(AdapterKind kind);
AdapterKind adapterKind(const QString& AdType);
// Reached over a TCP connection: with the network time-outs, reports and Modbus/TCP port.
inline bool isNetwork(AdapterKind kind) {
    return kind == AdapterKind::Tcp || kind == AdapterKind::RtuTcp;
}

// One adapter and its meters, in configuration file order.
struct Ad {
    QString AdType;       // "COM", "TCP", "RTU" or "OTH"
    QString AddressEntry; // " B : COM4": two-character prefix, " : ", the address
    QString LocalPublic;  // "Local", "Public" or empty
    bool AdConfigured = false;
    int AdPosition = 0;
    int MeterCount = 0;
    QStringList MPType;
    QStringList MeterStatus;
    std::vector<int> Number;
    std::vector<double> LLim;
    std::vector<double> ULim;
    QStringList MLabel;

    // The address: the entry after its first five characters (" B : COM4" → "COM4").
    QString address() const { return addressOf(AddressEntry); }
    static QString addressOf(const QString& entry) { return entry.mid(5); }
    bool isDeleted() const { return AddressEntry.endsWith(QStringLiteral("DELETED")); }
    AdapterKind kind() const;
    // Sizes the five meter lists to MeterCount.
    void sizeMeters();
};

// One meter in log-column order: its label and (adapter index, meter index).
struct AdMeter {
    QString MLabel;
    std::array<int, 2> IJ{0, 0};
};

// One communications outage, or (record 0) the logging run itself.
struct DeviceStatus {
    bool DeviceRecordInUse = false;
    QString DeviceLabel;
    double DeviceStart = 0;   // wall-clock day serial, as the file shows it
    qint64 DeviceStartMs = 0; // steady ms, which the outage's length is taken from
    Moment start() const { return {DeviceStart, DeviceStartMs}; }
};

inline constexpr int ParamSlots = 10;
template <typename T> using Slots = std::array<T, ParamSlots>;

// The ten parameter slots, slot i describing the i-th selected meter library row.
struct ParamTables {
    Slots<QString> ParamMPTypes, ParamMPDesc, ParamMPParam, ParamMPUnits, ParamNames;
    Slots<int> ParamFnCodes{}, Param1stRegs{}, ParamRegCounts{};
    Slots<QString> ParamNumFormats;
    Slots<float> ParamFactors{};
    Slots<QString> ParamUnitsLoggeds;
    Slots<int> ParamIDFnCodes{}, ParamID1stRegs{}, ParamIDRegCounts{};
    Slots<QString> ParamIDFormats;
    Slots<int> ParamIDCodes{};
    Slots<QString> ParamCNames;
    Slots<int> ParamCFnCodes{}, ParamC1stRegs{}, ParamCRegCounts{};
    Slots<QString> ParamCNumFormats, ParamCUnitsLoggeds;
    Slots<float> ParamCFactors{};
    Slots<bool> ParamInUse{}, ParamCInUse{};
    // Graph axis per selection position; "L", "R", "L", … at start.
    Slots<QString> ParamAxes{"L", "R", "L", "R", "L", "R", "L", "R", "L", "R"};

    // A parameter name is logged once: later slots in use with the same name stand down.
    void keepOneSlotPerName();
};

// The user's pick of meter library rows (CVMLConfig.txt) as last read or written.
struct Selection {
    Slots<QString> CVMLConfig;
    int CVMLConfigCount = 0;
    Slots<QString> OldCVMLConfig;
    int OldCVMLConfigCount = 0;
    bool OldWriteUsage = false;
    bool OldWriteOracle = false;
    bool ConfigWritten = false;
};

struct Model {
    // Directories (all but UserDocsDir end with a separator).
    QString MainDirectory, ProgDataDir, UserDocsDir, UsersDirectory;
    // The line break inside messages: line feed then carriage return.
    QString CRLF = QStringLiteral("\n\r");
    LocaleFormat FS;

    // Adapters and meters.
    int AdCount = 0;
    std::vector<Ad> Ads;
    int MeterCount = 0;
    std::vector<AdMeter> AdMeters;
    int MaxLabelLength = 0;
    std::vector<double> MeterLLim, MeterULim;
    std::vector<unsigned> MeterStatusArray;

    // Activity flags.
    bool Logging = false;  // a logging run is under way and has not been told to stop
    bool ToolBusy = false; // a scan or a tool is talking to meters
    bool InLoggingLoop = false;
    bool WritingLogs = false;
    bool ConfigBeenRead = false;
    bool IsGraphingOldLogs = false;
    bool FirstUse = false;
    bool MemoMainReset = false;
    bool eTroveFiles = false;
    bool UnattendedStart = false; // a /StartLog start is still trying to go online
    bool Unattended = false;      // started with /StartLog: nobody may be there to answer
    QString LastFileInitError;    // why preparing the logs last failed; empty after success
    QString OnlineFailure;        // why going online last failed; empty after success
    // A shutdown signal came: tools stop, and windows close without asking, dropping (and
    // naming in the diagnostics log) what they held unsaved.
    bool Terminating = false;
    QString GraphNeedsDrawing;
    QString CombLogFileName;

    // New log files.
    int NewLogFileInterval = 87600; // hours; 87600 means never
    bool NewLogFileIntChanged = false;
    bool NewLogFileInProgress = false;
    bool NewLogChecked = false; // "Start new log files every:" is selected

    // Logging options and units.
    bool WriteUsage = false;
    bool WriteOracle = false;
    int UnitsSelection = 0;
    int UnitsTemperature = 20;
    std::array<QString, 3> CVUnitsLabels{"scfm", "NM3Min", "NM3Hr"};
    int CVUnits = -1;
    int FlowUnitsFromMeter = -1;
    QString FlowUnitsScheme, PressUnitsScheme;

    // The time-outs (ms).
    int COMRTO = 200;
    int TCPRTO = 200;
    int ConnectTO = 200;
    int RTOLI = 200;

    // Serial line settings.
    QString SysParity = QStringLiteral("None");
    QString OldSysParity = QStringLiteral("None");
    int Parity = 0;
    int StopBits = 2; // the stop bits the parity window last took
    int TempStopBits = 2;
    bool NonStandardParities = false;

    // Communications diagnostics: record 0 is the logging run, 1..DSCount outages.
    std::vector<DeviceStatus> DStatus;
    int DSCount = 0;

    // Main window state.
    int LogIntervalVal = 0;  // >0 minutes, <0 minus milliseconds, 0 only without meters
    IntervalLength Interval; // LogIntervalVal decoded, where the configuration is read
    QString LogEconDisplay;  // the log economy text as shown on the main window
    QString LogIntervalLabelText = QStringLiteral("Log Interval"); // LogIntervalLabel's caption
    QString LogIntervalText; // the interval's number in that unit, shown in LogInterval
    QString ZLMFlowUnits;    // flow units shown on the main window
    bool NoAdsConnected = true;
    bool StatusSet = false;
    int ErrorCount = 10;
    qint64 ErrorPeriodStart = 0;       // steady ms: when the error count was last reset
    ExitCode Exit = ExitCode::Stopped; // what the program's exit code says once it ends

    // Meter library selection and the parameter tables built from it.
    Selection Sel;
    ParamTables P;

    // A user file: the name inside the user directory.
    QString userFile(const QString& name) const;
    // The first selected parameter row (slot) for a meter type, or -1.
    int firstParamRow(const QString& MPType) const;
    // The meter's type has a cumulative (totaliser) parameter in its first row.
    bool hasCumulative(const QString& MPType) const;
};
