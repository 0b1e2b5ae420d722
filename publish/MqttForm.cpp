/*
 * A window for editing the stored MQTT settings. buildControls makes the fields and wires the
 * buttons once. Every show reloads the fields through FormShow, so edits left by Cancel or Escape
 * are gone the next time the window opens. OKBtnClick reads the fields into a fresh MqttSettings
 * and checks port, topic and buffer days in turn, stopping at the first bad one. It then saves and
 * calls settingsSaved before closing.
 */
#include "publish/MqttForm.h"

#include "base/EscapeKey.h"
#include "publish/MqttSettings.h"

#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// With no parent and Qt::Window, the form is a top-level window of its own.
TMqttForm::TMqttForm(AppContext& ctx) : QWidget(nullptr, Qt::Window), ctx_(ctx) {
    setWindowTitle(QStringLiteral("MQTT Publishing"));
    buildControls();
}

void TMqttForm::buildControls() {
    // Each field is parented to the form, so Qt deletes it with the window; the hint becomes its
    // tooltip.
    auto edit = [this](const QString& hint) {
        auto* e = new QLineEdit(this);
        e->setToolTip(hint);
        return e;
    };
    Host = edit(QStringLiteral("The broker's name or address; empty: publishing is off"));
    Port = edit(QStringLiteral("1883, or 8883 for TLS as most brokers have it"));
    Topic = edit(QStringLiteral("Base topic: rounds go to <topic>/round, meters to "
                                "<topic>/meter/<label>, the status to <topic>/status"));
    UserName = edit(QStringLiteral("Empty when the broker takes anonymous clients"));
    Password = edit(QString());
    Password->setEchoMode(QLineEdit::Password);
    CaFile = edit(QStringLiteral("Certificate (PEM) of the authority that signed the broker's: "
                                 "when given, the connection uses TLS"));
    CaFileBtn = new QPushButton(QStringLiteral("..."), this);
    CaFileBtn->setToolTip(QStringLiteral("Choose the certificate file"));
    BufferDays = edit(QStringLiteral("Rounds are kept on disk this many days while the broker "
                                     "cannot be reached; the oldest go first"));
    Note = new QLabel(QStringLiteral("Changes take effect at once, also while logging."), this);
    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);

    auto* caRow = new QHBoxLayout;
    caRow->addWidget(CaFile, 1);
    caRow->addWidget(CaFileBtn);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Host"), Host);
    form->addRow(QStringLiteral("Port"), Port);
    form->addRow(QStringLiteral("Topic"), Topic);
    form->addRow(QStringLiteral("User name"), UserName);
    form->addRow(QStringLiteral("Password"), Password);
    form->addRow(QStringLiteral("CA file"), caRow);
    form->addRow(QStringLiteral("Buffer days"), BufferDays);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    auto* column = new QVBoxLayout(this);
    column->addLayout(form);
    column->addWidget(Note);
    column->addLayout(buttons);

    connect(OKBtn, &QPushButton::clicked, this, &TMqttForm::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QWidget::close);
    // Escape goes through the Cancel button, so both close the window the same way.
    onEscape(this, [this] { CancelBtn->click(); });
    connect(CaFileBtn, &QPushButton::clicked, this, &TMqttForm::CaFileBtnClick);
    // The width is fixed at 460 and the height is what the layout asks for.
    resize(460, sizeHint().height());
}

void TMqttForm::showEvent(QShowEvent* event) {
    // The fields are filled before the base class handles the show, and this happens on every show
    // rather than once.
    FormShow();
    QWidget::showEvent(event);
}

void TMqttForm::FormShow() {
    const MqttSettings s = MqttSettings::load(ctx_.m.ProgDataDir);
    Host->setText(s.host);
    Port->setText(QString::number(s.port));
    // The default is shown greyed, so it follows the computer's name until one is typed.
    Topic->setPlaceholderText(MqttSettings::defaultTopic());
    Topic->setText(s.topic == MqttSettings::defaultTopic() ? QString() : s.topic);
    UserName->setText(s.userName);
    Password->setText(s.password);
    CaFile->setText(s.caFile);
    BufferDays->setText(QString::number(s.bufferDays));
}

void TMqttForm::CaFileBtnClick() {
    const QString start =
        CaFile->text().isEmpty() ? ctx_.m.UsersDirectory : QFileInfo(CaFile->text()).absolutePath();
    const QString file = ctx_.prompts.chooseOpenFile(
        start, QStringLiteral("Certificates (*.crt *.pem);;All files (*)"));
    // A cancelled dialog returns an empty name and leaves the field as it was.
    if (!file.isEmpty()) CaFile->setText(file);
}

void TMqttForm::OKBtnClick() {
    MqttSettings s;
    bool ok = false;
    s.host = Host->text().trimmed();
    // toInt fails on empty or non-numeric text, so "18a3" sets ok false. Any failure, or a port
    // outside 1 to 65535, stops here with the focus on the port field.
    s.port = Port->text().trimmed().toInt(&ok);
    if (!ok || s.port < 1 || s.port > 65535) {
        ctx_.prompts.showMessage(
            Port->text() + QStringLiteral(": the port must be a whole number from 1 to 65535"));
        Port->setFocus();
        return;
    }
    s.topic = Topic->text().trimmed();
    // A slash is allowed, so the base topic may span several levels.
    if (s.topic.contains(QChar('+')) || s.topic.contains(QChar('#'))) {
        ctx_.prompts.showMessage(s.topic +
                                 QStringLiteral(": a topic to publish to cannot hold + or #"));
        Topic->setFocus();
        return;
    }
    s.userName = UserName->text().trimmed();
    // The password is not trimmed, so leading or trailing spaces stay part of it.
    s.password = Password->text();
    s.caFile = CaFile->text().trimmed();
    s.bufferDays = BufferDays->text().trimmed().toInt(&ok);
    if (!ok || s.bufferDays < 1 || s.bufferDays > MqttMaxBufferDays) {
        ctx_.prompts.showMessage(
            BufferDays->text() +
            QStringLiteral(": the buffer days must be a whole number from 1 to %1")
                .arg(MqttMaxBufferDays));
        BufferDays->setFocus();
        return;
    }
    // Nothing is written until every check passes. A failed write keeps the window open and leaves
    // settingsSaved uncalled, so the logging run keeps its old settings.
    if (!s.save(ctx_.m.ProgDataDir)) {
        ctx_.prompts.showMessage(QStringLiteral("Corvane.ini could not be written - the MQTT "
                                                "settings are not saved"));
        return;
    }
    // The callback may be empty when nothing has been attached to it.
    if (settingsSaved) settingsSaved();
    close();
}
