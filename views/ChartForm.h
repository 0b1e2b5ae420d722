#pragma once
// The graph window: up to eight meters against time, each with its colour, its side (left
// or right value axis), an optional moving average and its limit lines. It rebuilds itself
// from the combined log each time it is shown; while logging, readings arrive one by one
// and the time axis follows the newest one while it is in view.

#include "base/AppContext.h"
#include "views/LogReader.h"
#include "views/PlotSeries.h"
#include "views/ViewHistory.h"

#include <QColor>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class QComboBox;
class QCPAxis;
class QCPGraph;
class QCPItemText;
class QCustomPlot;
class LogLoader;
class QLabel;
class QLineEdit;
class QMouseEvent;
class QPlainTextEdit;
class QPrinter;
class QProgressDialog;
class QPushButton;
class QRadioButton;
class QRubberBand;
class QTimer;
class QToolButton;
class TWinPos;

class TChartForm : public QWidget {
    Q_OBJECT
public:
    // placeName: the window's section in ZLM.ini, where its place is kept; empty: not kept.
    TChartForm(AppContext& ctx, TWinPos& winPos,
               const QString& placeName = QStringLiteral("CVGraph"));

    // The columns of a log; the meter-adding list then holds every column not plotted.
    bool ReadLogFileHeaders(const QString& LogFileName);
    void AddMetersToCombo();
    // Showing the window: everything is rebuilt from the log in CombLogFileName. An old log
    // is read on a thread while the window stays usable; it shows its progress, with
    // Cancel, once it takes longer than ProgressAfterMs.
    void FormShow();
    bool isReading() const { return loader_ != nullptr; }
    // Shows the old log fileName afresh, read as FormShow reads an old log.
    void showOldLog(const QString& fileName);
    int ProgressAfterMs = 500;
    // Plots the meter, or removes it when it is plotted already (once the log is read).
    void DrawGraph(const QString& MLabel);
    // A live reading of the configured meter at this index (-999999: the meter gave none).
    void AddAPoint(int meter, const QString& MLabel, double Xn, double Yn);
    // Graph limits of every plotted meter: equal limits drawn apart so each stays visible.
    bool SetULLimits();
    // Removes the meter named in DeleteMeter.
    void DeleteMeterChange();
    // The controls that re-read the log, usable only between logging rounds.
    void ChartFormCtrlsOnOff(bool OnOff);
    bool isPlotted(const QString& MLabel) const;

    // Views.
    void AutoScaleClick(bool fromButton = true);
    // Another log is about to be shown: no averaging, coordinates or told message carried
    // over from the last one, and it opens with its first meter drawn.
    void startClean();
    // Every axis to what the plotted meters hold (with margins), without replotting.
    void fitToData();
    void ScaleAxis(QCPAxis* Axis, double aMin, double aMax);
    void DoubleXClick();
    void DoubleYClick();
    void BackBtnClick();
    void FwdBtnClick();
    void ViewAdded();
    void SetArraytoAxes(int index);
    void SetAxestoArray(int index);
    void Chart1AfterDraw();
    // Mouse gestures, in chart pixels.
    void Chart1Zoom(const QRect& area);
    void Chart1UndoZoom();
    void Chart1Scroll(const QPoint& from, const QPoint& to);
    void Chart1MouseUp();
    void Chart1ClickAxis(QCPAxis* axis);
    void Chart1MouseDown(const QPoint& pos);
    // Printing: the chart on one page of a printer or a PDF file.
    void PrintChartClick();
    bool PrintChartTo(QPrinter& printer);
    // Display options.
    void rbDotsClick();
    void rbLinesClick();
    void rbBothClick();
    void UpDown1Click(bool up);
    void ChangeDotsLines();
    void AverageOverbtnClick();
    void Label3MouseEnter();
    void Label3MouseLeave();

    // Controls, with the names the program has always used.
    QCustomPlot* Chart1;
    QComboBox* AddMeter;
    QComboBox* DeleteMeter;
    QLabel* Label1;
    QLabel* Label2;
    QPushButton* AutoScale;
    QPushButton* DoubleY;
    QPushButton* DoubleX;
    QPushButton* BackBtn;
    QPushButton* FwdBtn;
    QPushButton* PrintChart;
    QRadioButton* rbDots;
    QRadioButton* rbLines;
    QRadioButton* rbBoth;
    QWidget* UpDown1;
    QToolButton* UpDown1Left;
    QToolButton* UpDown1Right;
    QLabel* DotLineSizelbl;
    QLabel* Label5;
    QLineEdit* AverageOveredt;
    QPushButton* AverageOverbtn;
    QLabel* AveragedOverTolbl;
    QLabel* Coords;
    QPlainTextEdit* CoordsMemo;
    QLabel* Label3;
    QLabel* Label4;
    QPlainTextEdit* HintsMemo;

    // How an adapter configuration file is read into the runtime model (the one an old
    // log was written under); the application, which owns that reader, supplies it.
    std::function<bool(const QString& AdConfigFileName)> readConfigFile;

    LogReader Reader;
    PlotSeries Plot;
    // The meters drawn before the window was last rebuilt, so they can be drawn again.
    QStringList OldMetersInPlot;
    ViewHistory History;

    static const std::array<QColor, PlotSeries::MaxSeries> MyColours;
    bool LastPointInView = false;
    // Until the user changes the view, the live graph shows the whole run so far.
    bool ShowWholeRun = true;
    double LastPointXVal = 0;
    int DotLineSize = 3;
    bool LogFileHasData = false;
    bool DoneFirst = false;
    bool Scrolling = false;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The log column of a configured meter: looked up by its label once, then kept by index
    // for as long as the column still carries that label (a log read anew may reorder them).
    int liveColumn(int meter, const QString& MLabel);
    std::vector<int> liveColumns_;
    struct Side {
        int slot = -1; // parameter slot of the meter's type
        QString axis;  // "L", "R" or anything else (drawn on the right)
        QString name;  // the parameter's name
        bool left() const { return axis == QStringLiteral("L"); }
    };
    void buildControls();
    void startReading();
    // Forgets the log being read (its thread ends on its own) and what waited for it.
    void cancelReading();
    void logRead();
    void drawFirstMeter();
    // What the log read: the lines it could not use told, the time axis set.
    void logTaken();
    // Runs `then` now, or once the log being read is there.
    void whenRead(std::function<void()> then);
    void showProgress();
    void setUpChart();
    bool sideOf(const QString& ParamType, Side& side) const;
    QCPGraph* graphOf(int series, PlotSeries::Graph g) const;
    // A series' graph of values (named for legend and clicks), and a limit line (unnamed).
    QCPGraph* addValues(QCPAxis* valueAxis, const PlotSeries::Series& s);
    QCPGraph* addLimitLine(QCPAxis* valueAxis, const QColor& colour, int width);
    void plotPoints(QCPGraph* low, QCPGraph* high, const TYRec& rec, int slot);
    AxisView currentView() const;
    void applyView(const AxisView& v);
    void updateHistoryButtons();
    void redrawMeters(const QStringList& labels);
    void removeFromList(QComboBox* list, const QString& label);
    void addToAddMeter(const QString& label);
    void setListIndex(QComboBox* list, int index);
    void showDrawError();
    void onMousePress(QMouseEvent* event);
    void onMouseMove(QMouseEvent* event);
    void onMouseRelease(QMouseEvent* event);

    AppContext& ctx_;
    Model& m_;
    TWinPos& winPos_;
    QString placeName_;
    bool updatingLists_ = false;
    // Mouse gesture in progress: left drag (zoom area) or right drag (pan).
    QRubberBand* band_ = nullptr;
    QPoint pressAt_;
    QPoint lastAt_;
    bool leftDrag_ = false;
    bool rightDrag_ = false;
    QString configToldMissing_; // the missing companion configuration already told
    // The times of the log read, in axis seconds, shared by the meters drawn unaveraged.
    std::shared_ptr<const LogValues> logTimes_;
    LogLoader* loader_ = nullptr; // the old log being read
    std::vector<std::function<void()>> afterRead_;
    bool drawFirstWhenRead_ = false;
    QTimer* progressTimer_ = nullptr;
    QProgressDialog* progress_ = nullptr;
    QCPItemText* invite_ = nullptr; // "pick a meter" while nothing is drawn
};
