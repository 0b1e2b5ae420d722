/*
 * Runs the modal password check and the change, removal and reset of the stored password.
 * askPassword calls prepare, which reads the stored value into PWNow; NoPasswordConstant there
 * answers the caller at once with true and shows nothing. Otherwise PWBoxExit sets PWCorrect when
 * the typed text equals PWNow, and the finished signal hands PWCorrect to the waiting callback.
 * The change path runs ChangePWClick, then OldPWEnter, then RepeatNewPWEnter, each revealing the
 * next fields, and every write goes through store, which moves PWNow only after the file is
 * written.
 */
#include "access/PWForm.h"

#include "access/PasswordFile.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
QLineEdit* masked(QWidget* parent) {
    auto* e = new QLineEdit(parent);
    e->setEchoMode(QLineEdit::Password);
    return e;
}
} // namespace

TPWForm::TPWForm(AppContext& ctx) : QDialog(nullptr), ctx_(ctx) {
    setWindowTitle(QStringLiteral("Password"));
    setModal(true);
    buildControls();
}

void TPWForm::buildControls() {
    Label1 = new QLabel(QStringLiteral("Password? (then press enter)"), this);
    PWBox = masked(this);
    PWOK = new QLabel(this);
    ForgotPWBtn = new QPushButton(QStringLiteral("Forgotten Password?"), this);
    ChangePW = new QPushButton(QStringLiteral("Change PassWord"), this);
    Label2 = new QLabel(QStringLiteral("Old password? (then press enter)"), this);
    OldPW = masked(this);
    OldPWOK = new QLabel(this);
    Label3 = new QLabel(QStringLiteral("New password? (then press enter)"), this);
    NewPW = masked(this);
    NewPW->setToolTip(QStringLiteral("New password must be letters only - no numbers!"));
    Label4 = new QLabel(QStringLiteral("Retype new password"), this);
    RepeatNewPW = masked(this);
    Warning = new QLabel(
        QStringLiteral("Password must be alpha only - no numbers.  It is case sensitive."), this);
    Warning->setStyleSheet(QStringLiteral("color: maroon;"));
    RemovePassword = new QCheckBox(QStringLiteral("Remove Password"), this);
    RemovePassword->setToolTip(
        QStringLiteral("Removes password protection from your configuration files"));
    ClosePWForm = new QPushButton(QStringLiteral("Close Password Form"), this);
    for (QPushButton* b : {ForgotPWBtn, ChangePW, ClosePWForm})
        b->setAutoDefault(false); // Enter belongs to the password fields

    auto* g = new QGridLayout;
    g->addWidget(Label1, 0, 0);
    g->addWidget(PWBox, 0, 1);
    g->addWidget(PWOK, 1, 0, 1, 2);
    g->addWidget(ForgotPWBtn, 2, 0);
    g->addWidget(ChangePW, 2, 1);
    g->addWidget(Label2, 3, 0);
    g->addWidget(OldPW, 3, 1);
    g->addWidget(OldPWOK, 4, 0, 1, 2);
    g->addWidget(Label3, 5, 0);
    g->addWidget(NewPW, 5, 1);
    g->addWidget(Label4, 6, 0);
    g->addWidget(RepeatNewPW, 6, 1);
    g->addWidget(Warning, 7, 0, 1, 2);
    g->addWidget(RemovePassword, 8, 0, 1, 2);
    auto* column = new QVBoxLayout(this);
    column->addLayout(g);
    column->addWidget(ClosePWForm, 0, Qt::AlignRight);

    // editingFinished fires on Enter and can also fire when the field loses focus, so an attempt
    // is checked even without Enter.
    connect(PWBox, &QLineEdit::editingFinished, this, &TPWForm::PWBoxExit);
    connect(ChangePW, &QPushButton::clicked, this, &TPWForm::ChangePWClick);
    connect(OldPW, &QLineEdit::returnPressed, this, &TPWForm::OldPWEnter);
    // Enter in the new-password field only moves on to the repeat; the comparison and the write
    // wait for RepeatNewPWEnter.
    connect(NewPW, &QLineEdit::returnPressed, RepeatNewPW, [this] { RepeatNewPW->setFocus(); });
    connect(RepeatNewPW, &QLineEdit::returnPressed, this, &TPWForm::RepeatNewPWEnter);
    // Connected to clicked, not toggled, so the setChecked(false) calls in this class do not run
    // RemovePasswordClick again.
    connect(RemovePassword, &QCheckBox::clicked, this, &TPWForm::RemovePasswordClick);
    connect(ForgotPWBtn, &QPushButton::clicked, this, &TPWForm::ForgotPWBtnClick);
    connect(ClosePWForm, &QPushButton::clicked, this, &QDialog::accept);
    // finished follows the Close button's accept and any other way of closing. std::exchange
    // empties answered_ before the call, so each waiting command is answered once, and a callback
    // that asks again through askPassword keeps the callback it stores.
    connect(this, &QDialog::finished, this, [this] {
        if (auto answered = std::exchange(answered_, nullptr)) answered(PWCorrect);
    });
}

bool TPWForm::prepare() {
    PWNow = ReadPWFile(ctx_);
    if (PWNow == NoPasswordConstant) {
        PWCorrect = true;
        return false;
    }
    // Each showing starts unauthenticated, with Change disabled until PWBoxExit accepts the
    // password and the change fields hidden.
    PWCorrect = false;
    ChangePW->show();
    ChangePW->setEnabled(false);
    hideChange();
    PWBox->clear();
    PWOK->clear();
    ForgotPWBtn->hide();
    PWBox->setFocus();
    return true;
}

void TPWForm::askPassword(std::function<void(bool)> answered) {
    if (!prepare()) {
        answered(PWCorrect);
        return;
    }
    // A command given again while the window is open waits in place of the first one.
    answered_ = std::move(answered);
    show();
    raise();
}

// Clears the change fields and status as well as hiding them, so a later showing holds none of the
// earlier typing.
void TPWForm::hideChange() {
    for (QWidget* w : std::initializer_list<QWidget*>{Label2, OldPW, OldPWOK, Label3, NewPW, Label4,
                                                      RepeatNewPW, RemovePassword, Warning})
        w->hide();
    for (QLineEdit* e : {OldPW, NewPW, RepeatNewPW})
        e->clear();
    OldPWOK->clear();
    RemovePassword->setChecked(false);
}

void TPWForm::PWBoxExit() {
    if (PWBox->text() != PWNow) {
        const QString wrong = QStringLiteral("Wrong Password!");
        // Alternates so a repeated miss is visible: first miss "Wrong Password!", second "Still
        // Wrong Password!", third "Wrong Password!" again.
        PWOK->setText(PWOK->text() == wrong ? QStringLiteral("Still Wrong Password!") : wrong);
        ChangePW->setEnabled(false);
        ForgotPWBtn->show();
        return;
    }
    PWOK->setText(QStringLiteral("Password accepted - close this form to continue"));
    ChangePW->setEnabled(true);
    PWCorrect = true;
    ClosePWForm->setFocus();
}

void TPWForm::ChangePWClick() {
    Label2->show();
    OldPW->show();
    OldPW->setFocus();
}

void TPWForm::OldPWEnter() {
    OldPWOK->show();
    if (OldPW->text() != PWNow) {
        OldPWOK->setText(QStringLiteral("Wrong Password!"));
        return;
    }
    OldPWOK->setText(QStringLiteral("Old Password OK"));
    for (QWidget* w : std::initializer_list<QWidget*>{Label3, NewPW, Label4, RepeatNewPW, Warning,
                                                      RemovePassword})
        w->show();
    RemovePassword->setChecked(false);
    NewPW->setFocus();
}

bool TPWForm::store(const QString& password, const QString& notDone) {
    if (WritePWFile(ctx_, password)) {
        // PWNow changes only after the write succeeds, so later checks in this window use the
        // password the file now holds.
        PWNow = password;
        return true;
    }
    ctx_.prompts.showMessage(QStringLiteral("Could not write PLPW.txt - ") + notDone);
    return false;
}

void TPWForm::RepeatNewPWEnter() {
    // Both fields are cleared on a mismatch and focus returns to the first, so the pair is typed
    // again.
    if (NewPW->text() != RepeatNewPW->text()) {
        ctx_.prompts.showMessage(QStringLiteral("New Password and repeat don't match!  Re-enter"));
        NewPW->clear();
        RepeatNewPW->clear();
        NewPW->setFocus();
        return;
    }
    if (!store(NewPW->text(), QStringLiteral("the password is not changed"))) {
        // store has already told the user; the section closes and PWNow keeps the old password.
        hideChange();
        return;
    }
    ctx_.prompts.showMessage(QStringLiteral("Password Changed.  Close password form to continue."));
    hideChange();
    // With Change disabled and PWBox cleared, a further change needs the new password entered in
    // PWBox first.
    ChangePW->setEnabled(false);
    PWBox->clear();
    PWOK->clear();
}

void TPWForm::RemovePasswordClick() {
    if (!RemovePassword->isChecked()) return;
    if (!ctx_.prompts.confirmOkCancel(
            QStringLiteral("Are you sure you want to remove Password protection?  "))) {
        RemovePassword->setChecked(false);
        return;
    }
    // The next prepare reads this constant as no protection and asks nothing.
    if (!store(NoPasswordConstant, QStringLiteral("the password is not removed"))) {
        RemovePassword->setChecked(false);
        return;
    }
    // finished then passes PWCorrect, which is true here: the removal box is shown only after
    // Change, enabled only once the password was accepted.
    accept();
}

void TPWForm::ForgotPWBtnClick() {
    // On success PWNow becomes the site default, so typing the default in PWBox then passes; focus
    // returns to PWBox either way.
    if (store(ctx_.site.defaultPassword, QStringLiteral("the password is not reset")))
        ctx_.prompts.showMessage(QStringLiteral("Password reset to default value"));
    PWBox->setFocus();
}
