#pragma once
// "Communications" (Line menu): what each meter's line is doing, live. A table of the counts
// per meter, grouped by adapter, and the latest frames on every line below it. It reads the
// monitor a few times a second while shown and never on an exchange, so a round never waits
// for it.

#include "base/AppContext.h"
#include "comms/LineMonitor.h"

#include <QWidget>

class QComboBox;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QTimer;

class TCommsForm : public QWidget {
    Q_OBJECT
public:
    TCommsForm(AppContext& ctx, LineMonitor& monitor);

    static constexpr int RefreshMs = 250;
    // Frames the list shows at most; "Save as text" writes all the monitor keeps.
    static constexpr int ShownFrames = 1000;

    // Reads the monitor: the counts into the table, new frames into the list unless paused.
    void refresh();
    void ResetBtnClick();
    void SaveCsvBtnClick();
    void ClearBtnClick();
    void SaveTextBtnClick();

    QTableWidget* Counters;
    QPushButton *ResetBtn, *SaveCsvBtn;
    QPlainTextEdit* Frames;
    QPushButton *PauseBtn, *ClearBtn, *SaveTextBtn;
    QComboBox* AdapterFilter;
    QSpinBox* MeterFilter;
    QTimer* RefreshTimer;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void buildControls();
    void showCounters();
    FrameFilter filter() const;
    // The list shown anew from the monitor's frames (a new filter, the end of a pause).
    void showFrames();
    void saveAs(const QString& name, const QString& filter, std::function<QString()> text);

    AppContext& ctx_;
    LineMonitor& monitor_;
    quint64 framesSeen_ = 0;
};
