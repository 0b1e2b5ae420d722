#pragma once
// "Set System Parity and Stop Bits": moves the whole system off the default (no parity, two
// stop bits): the parity into every meter (register 124), every NET485 adapter set up again
// over Telnet, and the program's own serial setting saved in ParityFile.txt.

#include "base/AppContext.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;
class TZLMLoggerCoreForm;

struct ParityHooks {
    // The configuration window's adapters (deleted ones included: they keep their column).
    std::function<std::vector<Ad>()> adapters;
    // Sets a NET485 adapter up for this parity ("None" or "Even").
    std::function<bool(const QString& address, const QString& parity)> setUpAdapter;
    // The parity labels of the main and configuration windows.
    std::function<void(const QString& text)> showParity;
};

class TSetParity : public QWidget {
    Q_OBJECT
public:
    TSetParity(AppContext& ctx, TZLMLoggerCoreForm& comms);

    ParityHooks Hooks;

    void SetParityRGClick();
    void Edit1Change();
    void MeterParityBtnClick();
    void CVParitybtnClick();

    QRadioButton *NoneRb, *OddRb, *EvenRb;
    QLineEdit* Edit1;
    QPlainTextEdit* Instructions;
    QPushButton* MeterParityBtn;
    QTableWidget* ProgressGrid;
    QPushButton* CVParitybtn;
    QLabel* ConfigAdLbl;
    QPushButton* CloseBtn;

    bool HasChanged = false;
    bool MeterParityRun = false;
    bool CVParityRun = false;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void rebuildGrid();
    void markAll(const QColor& colour);
    int choice() const; // 0 None, 2 Even
    QString choiceName() const;

    AppContext& ctx_;
    Model& m_;
    TZLMLoggerCoreForm& comms_;
    QButtonGroup* parities_;
};
