#include "views/LoggingWindows.h"

#include "base/LogFormat.h"
#include "views/AllMeters.h"
#include "views/ChartForm.h"
#include "views/MeterStatusForm.h"
#include "views/OldLogGraph.h"

#include <QApplication>
#include <QLabel>

#include <functional>

namespace {
// A window that was minimized stays minimized.
void showKeepingState(QWidget& w) {
    if (w.isMinimized())
        w.showMinimized();
    else
        w.show();
}

// Going online shows these windows; the keyboard stays with the main window, where the user
// was typing.
void showWithoutFocus(QWidget& w, const std::function<void()>& show) {
    QWidget* had = QApplication::activeWindow();
    w.setAttribute(Qt::WA_ShowWithoutActivating);
    show();
    w.setAttribute(Qt::WA_ShowWithoutActivating, false);
    // Where a window is activated all the same (some platforms ignore the request), the
    // one that had the keyboard takes it back.
    if (had && had != &w) had->activateWindow();
}
} // namespace

void LoggingWindows::ReadLogFileHeaders(const QString& LogFileName) {
    chart_.ReadLogFileHeaders(LogFileName);
}

void LoggingWindows::roundTaken(const RoundRecord& round) {
    const Model& m = ctx_.m;
    for (size_t i = 0; i < round.meters.size() && i < m.AdMeters.size(); ++i) {
        const MeterReading& r = round.meters[i];
        if (!r.state) continue; // not read: its type is not selected
        const int meter = int(i);
        chart_.AddAPoint(meter, m.AdMeters[i].MLabel, round.at.serial, r.value.value_or(NoValue));
        status_.SetReading(meter, round.at.serial, r.value);
        bars_.SetBar(meter, r.value);
    }
}

bool LoggingWindows::isGraphShowing(const QString& MLabel) const {
    return chart_.isPlotted(MLabel);
}

void LoggingWindows::ChartFormCtrlsOnOff(bool OnOff) {
    chart_.ChartFormCtrlsOnOff(OnOff);
}

bool LoggingWindows::isGraphWindowVisible() const {
    return chart_.isVisible();
}

void LoggingWindows::DrawGraph(const QString& MLabel) {
    status_.DrawGraph(MLabel);
}

void LoggingWindows::SetPollingMeter(const QString& text) {
    status_.MeterNow->setText(text);
}

void LoggingWindows::SetTimeToNextRound(const QString& text) {
    status_.TTNPR->setText(text);
}

void LoggingWindows::RefreshStatusGrid() {
    status_.RefreshGrid();
}

void LoggingWindows::ShowMeterStatus() {
    Model& m = ctx_.m;
    if (m.StatusSet) {
        showKeepingState(bars_);
        showKeepingState(status_);
        return;
    }
    if (m.WritingLogs) return;
    m.CombLogFileName = CombinedLogName;
    // The live log from now on, whatever was graphed before going online.
    m.IsGraphingOldLogs = false;
    chart_.ReadLogFileHeaders(m.CombLogFileName);
    chart_.setWindowTitle(QStringLiteral("Corvane Graph"));
    showWithoutFocus(status_, [this] { status_.SetGrid(); });
    bars_.SetUpGraph();
    showWithoutFocus(bars_, [this] { showKeepingState(bars_); });
    m.StatusSet = true;
}

void LoggingWindows::GraphOldLog(const QString& fileName) {
    // Online the graph window is the live log's: the old one opens in a window of its own.
    if (ctx_.m.StatusSet && oldLogs)
        oldLogs->show(fileName, chart_);
    else
        chart_.showOldLog(fileName);
}

void LoggingWindows::HideGraphWindow() {
    chart_.hide();
}

void LoggingWindows::CloseViewWindows() {
    // Only a window on screen closes (and so records where it was).
    QList<QWidget*> windows{&status_, &bars_, &chart_};
    if (oldLogs) windows << &oldLogs->window();
    for (QWidget* w : windows) {
        if (w->isVisible()) w->close();
    }
}

void LoggingWindows::LoggingStartStop(bool started) {
    if (onLoggingStartStop) onLoggingStartStop(started);
}

void LoggingWindows::SendAlarm(int MOOL, int MOOLOld, int MND, int MNDOld) {
    if (onAlarm) onAlarm(MOOL, MOOLOld, MND, MNDOld);
}

int LoggingWindows::roundsBeforeWarning() const {
    return warningRounds ? warningRounds() : 1;
}

void LoggingWindows::ShowPendingWarning(const QString& text) {
    status_.ShowPendingWarning(text);
}
