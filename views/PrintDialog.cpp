#include "views/PrintDialog.h"

#include <QPrintDialog>
#include <QPrinter>

void openPrintDialog(QWidget& parent, std::function<void(QPrinter&)> print) {
    auto* printer = new QPrinter;
    printer->setPageOrientation(QPageLayout::Landscape);
    auto* dialog = new QPrintDialog(printer, &parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &QDialog::accepted, &parent,
                     [printer, print = std::move(print)] { print(*printer); });
    // The printer goes with the dialog, after the dialog's own parts are gone.
    QObject::connect(dialog, &QObject::destroyed, [printer] { delete printer; });
    dialog->open();
}
