#pragma once
// Window positions in ZLM.ini in the user directory.

#include "base/Platform.h"

#include <QString>

class QWidget;

class TWinPos {
public:
    explicit TWinPos(Prompts& prompts) : prompts_(prompts) {}

    // RW "R" restores MyForm from section MyFormID (and sets RW to "none" when nothing was
    // ever saved, centring the window instead); "W" saves it, a maximised window at its
    // normal size.
    // A restored or centred window is kept on the screen it lands on (KeepOnScreen).
    void DoForm(QString& RW, QWidget* MyForm, const QString& UserDir, const QString& MyFormID);

private:
    Prompts& prompts_;
};

// Moves a window, shrinking it first where it is larger, so that all of it (its frame once it
// has one) lies on the free part of the screen its middle is on, or else the nearest one.
void FitOnScreen(QWidget* window);
// Fits the window now and again each time it is shown.
void KeepOnScreen(QWidget* window);
