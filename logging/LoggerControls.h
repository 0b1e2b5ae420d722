#pragma once
// The main window's controls as the logging run, going online and the spot checks change
// them while they work. The main window implements it; headless runs use the no-op base.

class LoggerControls {
public:
    virtual ~LoggerControls() = default;
    // "Display Log On Screen" is checked.
    virtual bool logToScreen() const { return false; }
    // The red "Logger is running" label.
    virtual void setLoggerGoing(bool) {}
    // Start Log, Stop Log and the spot checks.
    virtual void ButtonsOnOff(bool) {}
    // The two spot-check buttons and "Display Log On Screen".
    virtual void SpotChecksOnOff(bool) {}
    // A logging round is about to ask the meters: whatever else asks them gives way, until
    // the round has asked them all.
    virtual void roundStarting() {}
    virtual void roundFinished() {}
    virtual void setStartLogEnabled(bool) {}
    // "Add to current log files" / "Start new log files every:".
    virtual void setLogOptionsEnabled(bool) {}
    // "Meter Renumbering" (its window is hidden when it is disabled) and "Options".
    virtual void setRenumberingEnabled(bool) {}
    virtual void setOptionsEnabled(bool) {}
    // The "Meter Status" command: status and bar graph windows prepared and shown.
    virtual void prepareStatusWindows() {}
    // The flow units the meters report, shown on the main window.
    virtual void showFlowUnits() {}
};
