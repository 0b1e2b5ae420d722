#pragma once
// "MQTT Publishing" (Options menu): the [Mqtt] settings of Corvane.ini, where every logged
// round is published. Saved, they take effect at once, also while logging.

#include "base/AppContext.h"

#include <QWidget>

#include <functional>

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

    // After OK has written the settings: the logging run applies them.
    std::function<void()> settingsSaved;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildControls();
    AppContext& ctx_;
};
