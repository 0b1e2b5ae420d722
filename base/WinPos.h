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
    void DoForm(QString& RW, QWidget* MyForm, const QString& UserDir, const QString& MyFormID);

private:
    Prompts& prompts_;
};
