#pragma once
// The main window: message area, logging controls, the directory and the main menu.

#include "app/AppContext.h"
#include "app/Startup.h"

#include <QMainWindow>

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

class TZLMLoggerUIF : public QMainWindow {
    Q_OBJECT
public:
    TZLMLoggerUIF(AppContext& ctx, PlainTextArea& memoArea, TWinPos& winPos);

    // Start-up: settles the directories, writes the start lines, sets the controls.
    void FormCreate(const PlatformFolders& folders);
    // First display (also run by the command line before the window is shown).
    void FormShow();
    // Every activation: the new-log-file setting and the first-use welcome text.
    void FormActivate();

    void menuExitClick();
    void OptionsClick();
    void InvokePasswordClick();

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
    QMenu* Options;
    QAction* DirectorySelection;
    QAction* DeviceSelection;
    QAction* PLConfigMI;
    QAction* MeterStatus;
    QAction* GraphOldLogs;
    QAction* MeterConfig;
    QAction* InvokePassword;
    QAction* SCBoardAdapterCheck1;
    QAction* SMSMessaging1;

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
    void ButtonsOnOff(bool OnOff);
    void SpotChecksOnOff(bool OnOff);

    AppContext& ctx_;
    Model& m_;
    TWinPos& winPos_;
    bool shownOnce_ = false;
};
