#pragma once
// "Meter Status Form": every meter as one cell coloured by its status after its last
// reading, the meter being polled and the time to the next round. A click on a cell plots
// the meter in the graph window, or removes it there.

#include "base/AppContext.h"

#include <QWidget>

#include <optional>

class QLabel;
class QTableWidget;
class TChartForm;
class TWinPos;

class TMeterStatusForm : public QWidget {
    Q_OBJECT
public:
    TMeterStatusForm(AppContext& ctx, TWinPos& winPos);

    // Lays the grid out for the current configuration and shows the window.
    void SetGrid();
    // Shows the graph window and plots (or removes) the meter there; clears the pending
    // request GraphNeedsDrawing.
    bool DrawGraph(const QString& MLabel);
    // A cell chosen by a click or by the keyboard.
    void MeterGridSelectCell(int row, int col);
    // Repaints the cells with the current status colours.
    void RefreshGrid();
    // A change of the counts that is not warned of yet; hidden when text is empty.
    void ShowPendingWarning(const QString& text);
    // The latest reading of meter i (its index in AdMeters; none when it gave none) at `when`
    // (a day serial): shown with its unit under the label, its time in the cell's hint.
    void SetReading(int meter, double when, std::optional<double> value);

    // The graph window, created after this one.
    TChartForm* ChartForm = nullptr;

    QLabel* Label1;
    QLabel* Label14;
    QLabel* Label11;
    QLabel* MeterNow;
    QLabel* Label17;
    QLabel* TTNPR;
    QLabel* PendingWarning;
    QTableWidget* MeterGrid;
    QString OldHint;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();

    AppContext& ctx_;
    Model& m_;
    TWinPos& winPos_;
};
