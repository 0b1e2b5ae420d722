#pragma once
// The main window: message area, logging controls, the directory and the main menu.

#include "app/Startup.h"
#include "base/AppContext.h"
#include "config/MeterLibrary.h"
#include "logging/LoggerControls.h"

#include <QMainWindow>

#include <memory>
#include <vector>

class QAction;
class QCheckBox;
class QFileDialog;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class TWinPos;
class PlainTextArea;
class TZLMLoggerCoreForm;
class TPLAdConfigForm;
class TMeterLibraryForm;
class TSMSFrm;
class TMqttForm;
class TMeterConfigForm;
class TSCBoard;
class TPWForm;
class DataLogger;
class SpotChecks;

class QtPrompts;

// What SIGTERM and SIGINT do: every dialog closes as if cancelled and no prompt is shown
// any more, then the main window ends the program (before it exists, the program is asked
// to end).
void endOnSignal(QtPrompts& prompts, EventLoop& events);

class TZLMLoggerUIF : public QMainWindow, public LoggerControls {
    Q_OBJECT
public:
    TZLMLoggerUIF(AppContext& ctx, PlainTextArea& memoArea, TWinPos& winPos);
    ~TZLMLoggerUIF() override;

    // The communications object is created after this window; logging needs it.
    void attachComms(TZLMLoggerCoreForm& comms);
    // The configuration window, created right after this one.
    void attachConfigWindow(TPLAdConfigForm& config);
    // The selection window; after a saved change it sends the user on to the configuration.
    void attachSelectionWindow(TMeterLibraryForm& selection);
    // The warnings window: its settings are read at the first display and its state is
    // shown in the SMS label.
    void attachWarningsWindow(TSMSFrm& warnings);
    // The MQTT window: its saved settings reach the logging run at once.
    void attachMqttWindow(TMqttForm& mqtt);
    // The renumbering window: "Meter Renumbering" shows it, and logging hides it.
    void attachRenumberWindow(TMeterConfigForm& renumber) { renumber_ = &renumber; }
    // The board and adapter test, "SC Board / Adapter Check".
    void attachBoardTestWindow(TSCBoard& board) { board_ = &board; }
    // The password window, asked before the commands that change the configuration.
    void attachPasswordWindow(TPWForm& password) { password_ = &password; }
    // A window that changes the configuration or talks to the meters: disabled while online,
    // as the configuration window is, so that none of its questions or tools can hold up or
    // cut into a logging run when it was left open.
    void lockWhileOnline(QWidget& window) { lockedOnline_.push_back(&window); }

    // Start-up: settles the directories, writes the start lines, sets the controls.
    void FormCreate(const PlatformFolders& folders);
    // First display (also run by the command line before the window is shown). False when
    // the parameter selection could not be read.
    bool FormShow();
    // Every activation: the new-log-file setting and the first-use welcome text.
    void FormActivate();

    void menuExitClick();
    // True when the program is online afterwards.
    bool menuOnLineClick();
    void menuOfflineClick();
    void LineClick();
    void OptionsClick();
    void InvokePasswordClick();
    void StartLogClick();
    void StopLogClick();
    void SpotCheck0Click();
    void SpotCheckUsageClick();
    void LogToScreenClick();
    void ExistingLogClick();
    void NewLogClick();
    void SNLFEveryExit();
    void MeterStatusClick();
    void PLConfigMIClick();
    void DeviceSelectionClick();
    void showConfigWindow();
    // The password window when a password is set: `go` runs once the user gave it (at once
    // when none is set) if the command can still be given then, otherwise the refusal is
    // shown.
    void withPassword(QAction* command, const QString& refusal, std::function<void()> go);
    void GraphOldLogsClick();
    // A shutdown signal: the other windows close without asking (what they held unsaved is
    // dropped and named in the diagnostics log) and a running tool stops; then logging stops
    // the way the external stop file stops it, otherwise this window closes.
    void terminationRequested();

    // LoggerControls
    bool logToScreen() const override;
    void setLoggerGoing(bool on) override;
    void ButtonsOnOff(bool OnOff) override;
    void SpotChecksOnOff(bool OnOff) override;
    void roundStarting() override;
    void roundFinished() override;
    void setStartLogEnabled(bool on) override;
    void setLogOptionsEnabled(bool on) override;
    void setRenumberingEnabled(bool on) override;
    void setOptionsEnabled(bool on) override;
    void prepareStatusWindows() override;
    void showFlowUnits() override;

    // Controls, with the names the program has always used.
    QPlainTextEdit* MemoMain;
    QPushButton* StartLog;
    QPushButton* StopLog;
    QPushButton* SpotCheck0;
    QPushButton* SpotCheckUsage;
    QLabel* Label5;
    QCheckBox* LogToScreen;
    QRadioButton* ExistingLog;
    QRadioButton* NewLog;
    QLineEdit* SNLFEvery;
    QLabel* Label2;
    QLabel* LogIntervalLabel;
    QLabel* LogInterval;
    QLabel* Label1;
    QLabel* LogEconDisplay;
    QLabel* Label3;
    QLabel* ZLMFlowUnits;
    QLabel* ZLMUsageUnits;
    QLabel* LoggerGoing;
    QLabel* Label7;
    QLabel* Directorylbl;
    QLabel* SMSOnOff;
    QLabel* ParityLbl;
    QLabel* CurrentErrors;
    QLabel* MaxErrors;
    QLabel* lblErrorPeriod;
    QLabel* Version;
    QLabel* Weblinkslbl;
    QLabel* CVimg;
    QLabel* zlmimg;
    QFileDialog* OpenDialog1;

    QMenu* Line;
    QAction* menuOnLine;
    QAction* menuOffline;
    QAction* menuExit;
    QAction* Communications; // Line menu: the communications window
    QMenu* Options;
    QAction* DirectorySelection;
    QAction* DeviceSelection;
    QAction* PLConfigMI;
    QAction* MeterStatus;
    QAction* GraphOldLogs;
    QAction* ConsumptionReport; // the consumption report window
    QAction* MeterConfig;
    QAction* InvokePassword;
    QAction* SCBoardAdapterCheck1;
    QAction* SMSMessaging1;
    QAction* MqttPublishing;
    QMenu* HelpMenu;
    QAction* HelpMainMI;     // this window's page, also on F1
    QAction* HelpContentsMI; // the contents, which lead to every page

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void buildMenu();
    void showDirectory();
    void showErrorCounts();
    void showConfiguration();
    void setOnlineState(bool online);
    // Exactly one of "OnLine" and "OffLine" ticked: the one that matches the state.
    void tickLineMenu();

    AppContext& ctx_;
    Model& m_;
    TWinPos& winPos_;
    MeterLibrary library_;
    TZLMLoggerCoreForm* comms_ = nullptr;
    TPLAdConfigForm* config_ = nullptr;
    TMeterLibraryForm* selection_ = nullptr;
    TSMSFrm* warnings_ = nullptr;
    TMeterConfigForm* renumber_ = nullptr;
    TSCBoard* board_ = nullptr;
    TPWForm* password_ = nullptr;
    std::vector<QWidget*> lockedOnline_;
    bool welcomeShown_ = false; // the message area holds the first-use welcome box
    std::unique_ptr<DataLogger> logger_;
    std::unique_ptr<SpotChecks> spotChecks_;
    bool online_ = false;
    bool shownOnce_ = false;
    bool checkingInterval_ = false;
};
