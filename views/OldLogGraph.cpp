#include "views/OldLogGraph.h"

#include "views/ChartForm.h"

#include <QPoint>
#include <QRect>

#include <utility>

namespace {
// Where the window first opens, from the live graph's top left corner.
const QPoint kBeside(40, 40);
} // namespace

OldLogGraph::OldLogGraph(AppContext& live, TWinPos& winPos)
    : live_(live), ctx_(model_, live.prompts, live.clock, live.events, live.memo),
      // Its place is not kept: it would be taken for the live graph's.
      chart_(std::make_unique<TChartForm>(ctx_, winPos, QString())) {}

OldLogGraph::~OldLogGraph() = default;

void OldLogGraph::show(const QString& fileName, const QWidget& liveGraph) {
    model_ = live_.m;
    // The run's activity stays with the live model: here prompts and errors go as offline,
    // and the live prompts they pass through still keep logging from waiting.
    model_.Logging = model_.ToolBusy = model_.InLoggingLoop = model_.WritingLogs =
        model_.UnattendedStart = false;
    ctx_.site = live_.site;
    if (!std::exchange(placed_, true))
        chart_->setGeometry(QRect(liveGraph.geometry().topLeft() + kBeside, liveGraph.size()));
    chart_->showOldLog(fileName);
}
