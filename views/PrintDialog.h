#pragma once
// The print dialog of a window, opened without an event loop of its own so that logging
// rounds go on while the user chooses; print runs with the printer once the user accepts.
// Pages start in landscape, which the user may turn.

#include <functional>

class QPrinter;
class QWidget;

void openPrintDialog(QWidget& parent, std::function<void(QPrinter&)> print);
