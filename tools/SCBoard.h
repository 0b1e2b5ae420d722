#pragma once
// "Serial Communications Board or AdapterTest": the bench test of a meter's serial board (its
// number, its flow against the flow it generates, its usage growing with it) and of an
// adapter (the last good meter read through it). Settings and the reference live in
// SCBoard.cfg.

#include "base/AppContext.h"
#include "tools/BoardTest.h"

#include <QWidget>

#include <functional>
#include <optional>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TZLMLoggerCoreForm;

// What the window uses of the configuration window's tools.
struct BoardHooks {
    // Sets a NET485 adapter up for this parity: true when it was, false when it could not
    // be, nothing when the user chose to leave it as it is.
    std::function<std::optional<bool>(const QString& address, const QString& parity)> setUpAdapter;
    // This computer's address, or "No TCP/IP Connection".
    std::function<QString()> pcAddress;
};

class TSCBoard : public QWidget {
    Q_OBJECT
public:
    TSCBoard(AppContext& ctx, TZLMLoggerCoreForm& comms);

    BoardHooks Hooks;

    bool AddressEntered();
    void AdapterTypeClick(int id);
    bool MeterEntered();
    void GoBtnClick();
    void SetMeterBtnClick();
    void ContinueBtnClick();
    void OKBtnClick();

    QLineEdit* AdapterAddEdt;
    QRadioButton *Net485Rb, *X2Rb, *UsOptl4Rb;
    QCheckBox* ConfigADCB;
    QLineEdit* MeterEdt;
    QLineEdit* TargetFlowEdt;
    QCheckBox* CheckUsageCB;
    QLabel* TestingLbl;
    QPushButton* GoBtn;
    QLabel* AdConnectedLbl;
    QPushButton* SetMeterBtn;
    QPushButton* ContinueBtn;
    QGroupBox* ResultsPnl;
    QCheckBox *MeterCB, *FlowCB, *UsageCB;
    QLabel *MeterErrLbl, *FlowErrLbl, *UsageErrLbl;
    QLabel* Label15;
    QLabel* OverallLbl;
    QPushButton* OKBtn;

    QString AdAddress;
    bool Serial = true;
    QString AdapterType = QStringLiteral("USOPTL4");
    int MeterNo = 1;
    bool TestingSC = true;
    double TargetFlow = 500;
    int LastMeterNo = -1;
    int LastFlow = 0;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void GoPart2();
    void resetResults();
    void result(QCheckBox* box, QLabel* label, bool ok, const QString& text);
    void overall(const QString& text);
    void log(const QString& text);
    void readSettings();
    QString configFile() const;

    AppContext& ctx_;
    Model& m_;
    TZLMLoggerCoreForm& comms_;
    QButtonGroup* types_;
};
