#pragma once
// "Corvane Meter Renumbering": gives one of the maker's flow meters a new meter number,
// written to address 247 while the button inside the meter is held, and judged by the
// number read back. Step-wise (ping, lights, a free new number) or fast (nothing checked).

#include "base/AppContext.h"

#include <QWidget>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class TZLMLoggerCoreForm;

// What the window uses of the other windows.
struct RenumberHooks {
    // The meter status and bar-graph windows, hidden while this one is shown.
    std::function<void(bool shown)> showStatusWindows;
};

class TMeterConfigForm : public QWidget {
    Q_OBJECT
public:
    TMeterConfigForm(AppContext& ctx, TZLMLoggerCoreForm& comms);

    RenumberHooks Hooks;

    void SelectAdSelect(int index);
    void MeterToChangeSelect();
    void PingMeterClick();
    void SendRecClick();
    void CheckNewMeterNumberClick();
    void SetMeterNumberClick();
    void StepWiseClick();

    QRadioButton* StepWise;
    QRadioButton* FastChange;
    QPlainTextEdit* Instructions;
    QComboBox* SelectAd;
    QComboBox* MeterToChange;
    QPushButton* PingMeter;
    QCheckBox* PingOK;
    QLabel* DidLightsLight;
    QCheckBox* SendRec;
    QLabel* NewMeterLabel;
    QComboBox* NewMeterNumber;
    QPushButton* CheckNewMeterNumber;
    QCheckBox* NewNoOK;
    QPushButton* SetMeterNumber;
    QLabel* ChangeResult;

    bool Stepping = true;
    QString AdAddress;
    int AdNumber = -1;
    int AdNumberChanged = -1; // the pinged meter's entry in Ads[AdNumber]; -1: none
    QString Company;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void buildControls();
    void resetLaterSteps();
    void PopulateNewMeterDropDown();
    void fillMetersToChange();
    void layOut(bool stepwise);

    AppContext& ctx_;
    Model& m_;
    TZLMLoggerCoreForm& comms_;
};
