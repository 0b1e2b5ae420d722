#pragma once
// Escape in a window that is no dialog: what its Cancel or Exit does, once no control in it
// took the key for itself (an open list, a cell being edited).

#include <functional>

class QWidget;

void onEscape(QWidget* window, std::function<void()> cancel);
