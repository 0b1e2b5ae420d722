#pragma once
// "MQTT Publishing" (Options menu): the [Mqtt] settings of Corvane.ini, where every logged
// round is published. They take effect at the next Start Log.

#include "base/AppContext.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

class TMqttForm : public QWidget {
    Q_OBJECT
public:
    explicit TMqttForm(AppContext& ctx);

    // Shows the settings as Corvane.ini holds them now.
    void FormShow();
    // Checks the fields, writes the section and closes; a field that cannot be used is named
    // and the window stays open with the edits.
    void OKBtnClick();
    void CaFileBtnClick();

    QLineEdit *Host, *Port, *Topic, *UserName, *Password, *CaFile, *BufferDays;
    QPushButton *CaFileBtn, *OKBtn, *CancelBtn;
    QLabel* Note;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildControls();
    AppContext& ctx_;
};
