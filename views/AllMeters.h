#pragma once
// The bar graph "Value, Min, Max, & Limits": every meter side by side with its latest
// value, its highest and lowest since set-up, and its limits.

#include "base/AppContext.h"
#include "views/BarGraphData.h"

#include <QWidget>

#include <optional>

class QCPGraph;
class QCustomPlot;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class TWinPos;

class TAllMeters : public QWidget {
    Q_OBJECT
public:
    TAllMeters(AppContext& ctx, TWinPos& winPos);

    // Rebuilds the graph for the current configuration.
    void SetUpGraph();
    // A reading of the meter at position p, its index in AdMeters (none: the meter is shown
    // without data).
    void SetBar(int p, std::optional<double> flow);
    void ClearSeries();
    // "Set Y axis".
    void YMaxBtnClick();
    void YMaxInputChange();
    void MPPPBtnClick();
    void Chart1Resize();

    QFrame* Panel1;
    QLabel* Label1;
    QLineEdit* YMaxInput;
    QLabel* Label2;
    QLineEdit* YMinInput;
    QPushButton* YMaxBtn;
    QLabel* Label3;
    QLabel* Key;
    QCustomPlot* Chart1;
    QLineEdit* MPPPEdt;
    QPushButton* MPPPBtn;

    QCPGraph* DummySeries;
    QCPGraph* MySeries;
    QCPGraph* HiSeries;
    QCPGraph* LoSeries;
    QCPGraph* OOSSeries;
    QCPGraph* MaxSeries;
    QCPGraph* MinSeries;
    QCPGraph* NoDataSeries; // meters whose last reading failed, at their last value

    BarGraphData Data;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    QCPGraph* addSeries(int shape, const QColor& pen, const QColor& fill);
    void setPointValue(QCPGraph* g, int p, double value);
    // The value axis as the inputs ask: automatic, or fixed at the two numbers.
    void applyValueAxis();
    void showPositions();

    AppContext& ctx_;
    Model& m_;
    TWinPos& winPos_;
};
