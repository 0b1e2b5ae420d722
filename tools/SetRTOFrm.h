#pragma once
// "Measure Meter Response Times and Set Wait For Device Reply": how long the meters of one
// adapter take to answer, the reply time-outs the user sets from that, and the recommended
// minimum log interval they give the configuration window.

#include "base/AppContext.h"
#include "tools/ResponseTimes.h"

#include <QWidget>

#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class TZLMLoggerCoreForm;

// What the window uses of the configuration window.
struct ResponseTimeHooks {
    // The configuration window's adapters as its selector lists them, deleted ones left out.
    std::function<std::vector<Ad>()> adapters;
    std::function<bool()> configChanged;
    // The recommended interval for the configuration window; changed: it differs from the
    // one shown before, so the configuration must be saved.
    std::function<void(qint64 ms, bool changed)> recommend;
};

class TSetRTOFrm : public QWidget {
    Q_OBJECT
public:
    TSetRTOFrm(AppContext& ctx, TZLMLoggerCoreForm& comms);

    ResponseTimeHooks Hooks;

    void Initialise();
    void UpdateDropDowns();
    void UpdateLogInts();
    void GetResponseTimeClick() { measureClick(true); } // "Measure" for a serial adapter
    void GetRTOClick() { measureClick(false); }         // "Measure" for a network adapter

    QSpinBox* MeterCountedt;
    QComboBox* COMSelect;
    QPushButton* GetResponseTime;
    QLabel *ResponseTime, *RecWaitCOM, *ConfigWaitCOM, *COMMeterlabel;
    QSpinBox* UserWaitCOM;
    QComboBox* IPSelect;
    QPushButton* GetRTO;
    QLabel *ResponseTimeTCP, *RecWaitTCP, *ConfigWaitTCP, *TCPMeterlabel;
    QSpinBox* UserWaitTCP;
    QLabel *SaveCOMLbl, *SaveTCPLbl, *OTHMeterLabel, *MinLogInt;
    QCheckBox* LogUsage;
    QPlainTextEdit* MemoMain;

    MeterCounts Counts;
    qint64 MinLogIntValue = 0;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    // Ten readings of each of the first meters of the adapter; the largest answer, or -1.
    int measure(const QString& address, bool serial, QLabel* progress);
    void measured(bool serial, int largest);
    void measureClick(bool serial);

    AppContext& ctx_;
    Model& m_;
    TZLMLoggerCoreForm& comms_;
    QString Old;             // the recommended interval as last shown
    ModbusRequest previous_; // the last request sent
};
