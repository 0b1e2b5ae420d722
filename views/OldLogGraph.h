#pragma once
// The graph window an old log opens in while the program is online, beside the live graph:
// a second graph window with a model of its own, copied from the live one as each log is
// opened, so that the old log's configuration, read into it, never reaches the meters being
// logged. The logging side does not know of it and sends it no point.

#include "base/AppContext.h"

#include <memory>

class QWidget;
class TChartForm;
class TWinPos;

class OldLogGraph {
public:
    OldLogGraph(AppContext& live, TWinPos& winPos);
    ~OldLogGraph();

    // Shows the log, read on the window's loader thread as offline. The first time the
    // window opens a little below and right of liveGraph, so that neither hides the other.
    void show(const QString& fileName, const QWidget& liveGraph);

    // The window's own context: its configuration reader fills this one.
    AppContext& context() { return ctx_; }
    TChartForm& window() { return *chart_; }

private:
    AppContext& live_;
    Model model_;
    AppContext ctx_;
    std::unique_ptr<TChartForm> chart_;
    bool placed_ = false;
};
