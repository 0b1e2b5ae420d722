/*
 * Shows the found serial lines in a read-only three-column table, one row each, and lets the user
 * pick one and give it a COM number. showPorts fills both the table and ports_, whose entries
 * chosenDevice reads by table row, so the two must keep the same order. Choosing a row sets the
 * spin box to that line's number; Assign hands the number and device to onAssign, which the owner
 * sets, and this form does no assigning itself.
 */
#include "config/ComPortsForm.h"

#include "base/EscapeKey.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

TComPortsForm::TComPortsForm(QWidget* owner) : QWidget(owner, Qt::Dialog) {
    setWindowTitle(QStringLiteral("Detect COM Ports"));
    Summary = new QLabel(this);
    Summary->setWordWrap(true);
    PortsGrid = new QTableWidget(0, 3, this);
    PortsGrid->setHorizontalHeaderLabels(
        {QStringLiteral("Device"), QStringLiteral("Serial line"), QStringLiteral("COM")});
    PortsGrid->verticalHeader()->hide();
    PortsGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    PortsGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    PortsGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    PortsGrid->horizontalHeader()->setStretchLastSection(true);
    PortsGrid->setToolTip(QStringLiteral(
        "A USB adapter's /dev/serial/by-id/... name stays the same in any USB socket"));
    ComNumber = new QSpinBox(this);
    // 0 shows as "COM?" and means no number; Assign stays disabled there.
    ComNumber->setRange(0, 256);
    ComNumber->setPrefix(QStringLiteral("COM"));
    ComNumber->setSpecialValueText(QStringLiteral("COM?"));
    AssignBtn = new QPushButton(QStringLiteral("&Assign"), this);
    AssignBtn->setToolTip(QStringLiteral("Use the chosen device for this COM number"));
    AssignBtn->setEnabled(false);
    CloseBtn = new QPushButton(QStringLiteral("Close"), this);

    auto* assign = new QHBoxLayout;
    assign->addWidget(new QLabel(QStringLiteral("Chosen device as:"), this));
    assign->addWidget(ComNumber);
    assign->addWidget(AssignBtn);
    assign->addStretch();
    assign->addWidget(CloseBtn);
    auto* column = new QVBoxLayout(this);
    column->addWidget(Summary);
    column->addWidget(PortsGrid, 1);
    column->addLayout(assign);

    connect(PortsGrid, &QTableWidget::itemSelectionChanged, this, &TComPortsForm::rowChosen);
    // Each change of number rechecks whether Assign may be used.
    connect(ComNumber, &QSpinBox::valueChanged, this, &TComPortsForm::enableAssign);
    connect(AssignBtn, &QPushButton::clicked, this, [this] {
        // Nothing happens when the owner has set no callback.
        if (onAssign && !chosenDevice().isEmpty()) onAssign(ComNumber->value(), chosenDevice());
    });
    connect(CloseBtn, &QPushButton::clicked, this, &QWidget::close);
    // Escape goes through the Close button, so both close the same way.
    onEscape(this, [this] { CloseBtn->click(); });
    resize(640, 300);
}

void TComPortsForm::showPorts(const std::vector<FoundPort>& ports) {
    ports_ = ports;
    // "\n\r" pairs in the message become single newlines for the label.
    Summary->setText(comPortsMessage(ports).replace(QStringLiteral("\n\r"), QStringLiteral("\n")));
    PortsGrid->setRowCount(int(ports.size()));
    for (int r = 0; r < int(ports.size()); ++r) {
        const FoundPort& p = ports[size_t(r)];
        const QStringList cells{p.device, p.line,
                                p.comNumber > 0 ? QStringLiteral("COM%1").arg(p.comNumber)
                                                : QString()};
        for (int c = 0; c < 3; ++c)
            PortsGrid->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
    PortsGrid->resizeColumnsToContents();
    // With no row selected, rowChosen resets the number to 0 and disables Assign.
    PortsGrid->clearSelection();
    rowChosen();
}

QString TComPortsForm::chosenDevice() const {
    const int row = PortsGrid->currentRow();
    // The current row can stay set while nothing is selected, so both are checked.
    if (row < 0 || row >= int(ports_.size()) || PortsGrid->selectedItems().isEmpty()) return {};
    return ports_[size_t(row)].device;
}

void TComPortsForm::rowChosen() {
    // The line's own COM number, or none: which COM port a line becomes is the user's call.
    ComNumber->setValue(
        chosenDevice().isEmpty() ? 0 : ports_[size_t(PortsGrid->currentRow())].comNumber);
    enableAssign();
}

void TComPortsForm::enableAssign() {
    AssignBtn->setEnabled(!chosenDevice().isEmpty() && ComNumber->value() > 0);
}
