#pragma once
// "Detect COM Ports": the serial lines found on this computer, each with its stable name
// where it has one and the COM number that reaches it, and a COM number to give the one
// chosen. Opened from the configuration window, which owns it and does the assigning.

#include "comms/ComPorts.h"

#include <QWidget>

#include <functional>
#include <vector>

class QLabel;
class QPushButton;
class QSpinBox;
class QTableWidget;

class TComPortsForm : public QWidget {
    Q_OBJECT
public:
    explicit TComPortsForm(QWidget* owner);

    // Shows what was found. A line without a COM number is given none until the user
    // sets one.
    void showPorts(const std::vector<FoundPort>& ports);
    // The device of the chosen row, empty when none is chosen.
    QString chosenDevice() const;

    // "Assign": put this device behind COMn.
    std::function<void(int comNumber, const QString& device)> onAssign;

    QLabel* Summary;
    QTableWidget* PortsGrid; // Device, Serial line, COM
    QSpinBox* ComNumber;     // 0, shown as "COM?": none set
    QPushButton* AssignBtn;
    QPushButton* CloseBtn;

private:
    void rowChosen();
    void enableAssign();

    std::vector<FoundPort> ports_;
};
