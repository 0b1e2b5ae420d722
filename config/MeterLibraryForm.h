#pragma once
// The selection window, "Meter and Parameter Selection": up to ten parameters picked from
// the meter library, each with its graph axis, and the two logging options, saved to
// CVMLConfig.txt. Each pick narrows what the rows below it offer.

#include "base/AppContext.h"
#include "config/MeterLibrary.h"
#include "config/ParamSelection.h"

#include <QWidget>

#include <array>
#include <functional>

class QCheckBox;
class QComboBox;
class QPushButton;
class TWinPos;

class TMeterLibraryForm : public QWidget {
    Q_OBJECT
public:
    TMeterLibraryForm(AppContext& ctx, TWinPos& winPos);

    // After a saved change: the configuration window, where the meters refer to the picks.
    std::function<void()> OpenConfigWindow;

    // Each opening: both library files read again and the rows rebuilt.
    void FormShow();
    void RefreshScreen();
    // An item was picked in row k.
    void ComboBoxSelect(int k);
    void ComboChange(int k);
    bool Checks();
    int CheckConfigChanged() const;
    void SaveandExitbtnClick();
    void ExitNoSavebtnClick() { close(); }

    const MeterLibrary& library() const { return library_; }

    std::array<QComboBox*, ParamSelection::Rows> DSelect{};
    std::array<QComboBox*, ParamSelection::Rows> ASelect{};
    QCheckBox* LogUsage;
    QCheckBox* SpecialFlowLog;
    QPushButton* ExitNoSavebtn;
    QPushButton* SaveandExitbtn;
    QString FlowUnitsSelected;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();

    AppContext& ctx_;
    Model& m_;
    TWinPos& winPos_;
    MeterLibrary library_;
    ParamSelection::Snapshot opened_; // what the window showed when it was opened
};
