#pragma once
// What the logging side asks of the graph, bar graph, status and warnings windows. The
// windows implement it; until a window exists its calls do nothing.

#include "base/RoundRecord.h"

#include <QString>

class LoggingViews {
public:
    virtual ~LoggingViews() = default;
    // Graph window: the columns of the current combined log.
    virtual void ReadLogFileHeaders(const QString&) {}
    // A logging round's readings and states: a live point on the graph, the bar graph's
    // values and the status window's readings.
    virtual void roundTaken(const RoundRecord&) {}
    // Graph window: whether this meter's graph is on screen (it is then "looked at").
    virtual bool isGraphShowing(const QString& /*MLabel*/) const { return false; }
    // Graph window: the controls that redraw the graph.
    virtual void ChartFormCtrlsOnOff(bool) {}
    virtual bool isGraphWindowVisible() const { return false; }
    // Status window.
    virtual void DrawGraph(const QString& /*MLabel*/) {}
    virtual void SetPollingMeter(const QString& /*text*/) {}
    virtual void SetTimeToNextRound(const QString& /*text*/) {}
    virtual void RefreshStatusGrid() {}
    // A change of the counts not warned of yet, as the user is told of it; empty: none.
    virtual void ShowPendingWarning(const QString& /*text*/) {}
    // "Meter Status": shows the status and bar graph windows, preparing them (and reading
    // the current log's header) the first time after going online.
    virtual void ShowMeterStatus() {}
    // "Graph Old Logs" with the chosen file: offline the graph window shows that log, online
    // (the live graph's) a graph window of its own.
    virtual void GraphOldLog(const QString& /*fileName*/) {}
    // Going online hides the graph window; going offline closes the view windows.
    virtual void HideGraphWindow() {}
    virtual void CloseViewWindows() {}
    // Warnings window.
    virtual void LoggingStartStop(bool) {}
    virtual void SendAlarm(int /*MOOL*/, int /*MOOLOld*/, int /*MND*/, int /*MNDOld*/) {}
    // How many rounds in a row a changed count must last before it is warned of.
    virtual int roundsBeforeWarning() const { return 1; }
};
