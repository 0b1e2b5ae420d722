#include "base/WinPos.h"

#include "base/IniFile.h"

#include <QDir>
#include <QScreen>
#include <QWidget>

namespace {
const QString kPreferences = QStringLiteral("Preferences");
const QString kSaveSettings = QStringLiteral("SaveSettings");

// Where a window sits, taking a maximised one at its normal size. The client area is kept
// (not the frame), so restoring before the window manager has framed it reproduces it
// exactly and a window does not creep by its frame width at every start.
QRect normalRect(const QWidget* w) {
    const bool notNormal = w->isMaximized() || w->isFullScreen() || w->isMinimized();
    return notNormal ? w->normalGeometry() : w->geometry();
}

void centre(QWidget* w) {
    const QScreen* screen = w->screen();
    if (!screen) return;
    QRect r = w->frameGeometry();
    r.moveCenter(screen->availableGeometry().center());
    w->move(r.topLeft());
}
} // namespace

void TWinPos::DoForm(QString& RW, QWidget* MyForm, const QString& UserDir,
                     const QString& MyFormID) {
    const QString iniPath = QDir(UserDir).filePath(QStringLiteral("ZLM.ini"));
    if (RW == QStringLiteral("W")) {
        const QRect r = normalRect(MyForm);
        if (MyForm->isMaximized()) MyForm->showNormal();
        IniFile ini = IniFile::load(iniPath);
        ini.setValue(kPreferences, kSaveSettings, QStringLiteral("1"));
        ini.setValue(MyFormID, QStringLiteral("Top"), QString::number(r.top()));
        ini.setValue(MyFormID, QStringLiteral("Left"), QString::number(r.left()));
        ini.setValue(MyFormID, QStringLiteral("Height"), QString::number(r.height()));
        ini.setValue(MyFormID, QStringLiteral("Width"), QString::number(r.width()));
        ini.save(iniPath);
    } else if (RW == QStringLiteral("R")) {
        const IniFile ini = IniFile::load(iniPath);
        if (ini.intValue(kPreferences, kSaveSettings, -1) != 1) {
            RW = QStringLiteral("none");
            centre(MyForm);
            return;
        }
        const int top = ini.intValue(MyFormID, QStringLiteral("Top"), -1);
        const int left = ini.intValue(MyFormID, QStringLiteral("Left"), -1);
        const int height = ini.intValue(MyFormID, QStringLiteral("Height"), -1);
        const int width = ini.intValue(MyFormID, QStringLiteral("Width"), -1);
        if (height == -1) {
            centre(MyForm);
            return;
        }
        MyForm->setGeometry(left, top, width, height);
    } else {
        prompts_.showMessage(QStringLiteral("Invalid RW value in DoForm:") + RW +
                             QStringLiteral(" Contact Zelmark."));
    }
}
