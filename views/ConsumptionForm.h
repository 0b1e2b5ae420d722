#pragma once
// "Consumption Report" (Options menu, beside Graph Old Logs): the air the flow meters'
// totalisers counted per hour, shift, day, week or month, the base load of non-production
// time and what both cost, from the usage logs of a range of days. The logs are read on a
// thread of their own, so a long range never holds up the window or a logging round. The
// settings the report is made with are kept in Corvane.ini's [Report].

#include "base/AppContext.h"
#include "views/Consumption.h"

#include <QWidget>

#include <array>
#include <memory>

class QCheckBox;
class QComboBox;
class QCustomPlot;
class QDateEdit;
class QDoubleSpinBox;
class QLabel;
class QPrinter;
class QPushButton;
class QTableWidget;
class QThread;
class QTimeEdit;

class TConsumptionForm : public QWidget {
    Q_OBJECT
public:
    explicit TConsumptionForm(AppContext& ctx);
    // Stops a report still being made and waits for its thread.
    ~TConsumptionForm() override;

    static constexpr int MaxShifts = 4;

    // The settings as the window shows them, and shown anew from settings.
    ReportSettings settings() const;
    void showSettings(const ReportSettings& settings);

    // Keeps the settings and reads the logs; the report is shown when they are read.
    void MakeBtnClick();
    void SaveCsvBtnClick();
    void PrintBtnClick();
    void PdfBtnClick();
    // The report as printed: a header of site, range and settings, the chart and the tables.
    bool printTo(QPrinter& printer);

    bool busy() const { return thread_ != nullptr; }
    // The report shown; no periods before one was made.
    const ConsumptionReport& report() const { return shown_.report; }

    QDateEdit *FromDate, *ToDate;
    QComboBox* PeriodBox;
    QPushButton* MakeBtn;
    std::array<QCheckBox*, MaxShifts> ShiftOn;
    std::array<QTimeEdit*, MaxShifts> ShiftStart;
    QTimeEdit *IdleFrom, *IdleTo;
    QCheckBox* WeekendIdle;
    QDoubleSpinBox *PriceBox, *EnergyPriceBox, *SpecificPowerBox;
    QLabel* StatusLbl;
    QCustomPlot* Chart;
    QTableWidget* Periods;
    QTableWidget* BaseLoadTable;
    QPushButton *SaveCsvBtn, *PrintBtn, *PdfBtn;

signals:
    // A report was made (or failed: report().error says why).
    void reportMade();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // What a report was made of, kept with it for the files it is saved to.
    struct Made {
        ConsumptionReport report;
        QDate from, to;
        ReportPeriod period = ReportPeriod::Day;
        ReportSettings settings;
    };
    struct Job;

    QWidget* buildSettings();
    void buildOutput();
    void reportDone(Made made);
    void showTable();
    void showBaseLoad();
    void showChart();
    QString periodLabel(const QDateTime& start) const;    // under a bar
    QString periodText(const ConsumptionPeriod& p) const; // in the table
    QString volume(std::optional<double> value) const;    // empty when none
    QString money(double value) const;
    QStringList headerLines() const;
    // "Consumption <from> <to> <period>.<extension>" in the user directory.
    QString fileOffered(const QString& extension) const;
    QString printedHtml() const;

    AppContext& ctx_;
    Made shown_;
    QString summary_;  // what the report comes to, in a line
    int decimals_ = 1; // of the volumes shown
    bool settingsShown_ = false;
    std::shared_ptr<Job> job_;
    QThread* thread_ = nullptr; // while a report is being made
};
