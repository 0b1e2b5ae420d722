#pragma once
// "Password": asked before the commands that change the configuration once the user has
// invoked password protection; also where the password is changed, removed or reset.

#include "base/AppContext.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TPWForm : public QDialog {
    Q_OBJECT
public:
    explicit TPWForm(AppContext& ctx);

    // The guarded commands ask here: `answered` gets true at once when no password is set,
    // else when the user closes the (modal) window, true after the right password. The
    // window runs no event loop of its own, so nothing waiting meanwhile waits for the user.
    void askPassword(std::function<void(bool)> answered);

    // Prepares the window for a showing: false when no password is set (nothing to ask).
    bool prepare();
    void PWBoxExit();
    void ChangePWClick();
    void OldPWEnter();
    void RepeatNewPWEnter();
    void RemovePasswordClick();
    void ForgotPWBtnClick();

    QLabel* Label1;
    QLineEdit* PWBox;
    QLabel* PWOK;
    QPushButton* ForgotPWBtn;
    QPushButton* ChangePW;
    QLabel *Label2, *OldPWOK, *Label3, *Label4, *Warning;
    QLineEdit *OldPW, *NewPW, *RepeatNewPW;
    QCheckBox* RemovePassword;
    QPushButton* ClosePWForm;

    bool PWCorrect = false;
    QString PWNow;

private:
    void buildControls();
    void hideChange();
    // Writes the file at once, so the user is never told of a change the file does not
    // hold; when it cannot be written, says so with notDone and keeps the password it has.
    bool store(const QString& password, const QString& notDone);

    AppContext& ctx_;
    std::function<void(bool)> answered_; // the command waiting for this showing
};
