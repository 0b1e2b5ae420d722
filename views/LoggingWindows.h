#pragma once
// The graph, bar graph and status windows as the logging side and the main window see
// them.

#include "base/AppContext.h"
#include "base/LoggingViews.h"

#include <functional>

class OldLogGraph;
class TAllMeters;
class TChartForm;
class TMeterStatusForm;

class LoggingWindows : public LoggingViews {
public:
    LoggingWindows(AppContext& ctx, TMeterStatusForm& status, TChartForm& chart, TAllMeters& bars)
        : ctx_(ctx), status_(status), chart_(chart), bars_(bars) {}

    void ReadLogFileHeaders(const QString& LogFileName) override;
    void roundTaken(const RoundRecord& round) override;
    bool isGraphShowing(const QString& MLabel) const override;
    void ChartFormCtrlsOnOff(bool OnOff) override;
    bool isGraphWindowVisible() const override;
    void DrawGraph(const QString& MLabel) override;
    void SetPollingMeter(const QString& text) override;
    void SetTimeToNextRound(const QString& text) override;
    void RefreshStatusGrid() override;
    void ShowPendingWarning(const QString& text) override;
    void ShowMeterStatus() override;
    void GraphOldLog(const QString& fileName) override;
    void HideGraphWindow() override;
    void CloseViewWindows() override;
    void LoggingStartStop(bool started) override;
    void SendAlarm(int MOOL, int MOOLOld, int MND, int MNDOld) override;
    int roundsBeforeWarning() const override;

    // The warnings window, which lives in another part of the program.
    std::function<void(bool started)> onLoggingStartStop;
    std::function<void(int MOOL, int MOOLOld, int MND, int MNDOld)> onAlarm;
    std::function<int()> warningRounds;
    // Where an old log opens while online; without it, in the graph window as offline.
    OldLogGraph* oldLogs = nullptr;

private:
    AppContext& ctx_;
    TMeterStatusForm& status_;
    TChartForm& chart_;
    TAllMeters& bars_;
};
