// "MQTT Publishing" offscreen, as a user fills it in: the settings shown as Corvane.ini holds
// them, a port or buffer that cannot be used named with the window kept open, and OK writing
// the section and then telling the logging run, which applies it at once.
#include "publish/MqttForm.h"

#include "publish/MqttSettings.h"
#include "support/TempDir.h"
#include "support/TestPlatform.h"

#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {
class MqttFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        app.m.ProgDataDir = dir.file("all") + '/';
        // The logging run reads the section when told: it must be written by then.
        form.settingsSaved = [this] { saved << MqttSettings::load(app.m.ProgDataDir).broker(); };
    }
    QStringList saved; // the broker Corvane.ini named each time the run was told
    TempDir dir;
    TestApp app{dir.file("user")};
    TMqttForm form{app.ctx};
};
} // namespace

TEST_F(MqttFormTest, ShowsTheSettingsAndWritesThemOnOK) {
    dir.write("all/Corvane.ini", {"[ModbusTcp]", "Port=1502", "[Mqtt]", "Host=broker.plant",
                                  "Password=hidden", "BufferDays=3"});
    form.show();
    EXPECT_EQ(form.Host->text(), "broker.plant");
    EXPECT_EQ(form.Port->text(), "1883");
    EXPECT_EQ(form.Topic->text(), "") << "the default stays a hint";
    EXPECT_EQ(form.Topic->placeholderText(), MqttSettings::defaultTopic());
    EXPECT_EQ(form.Password->echoMode(), QLineEdit::Password);
    EXPECT_EQ(form.BufferDays->text(), "3");

    form.Port->setText("8883");
    form.Topic->setText("plant/house2");
    form.UserName->setText("corvane");
    form.Password->setText("n3w");
    app.prompts.fileAnswer = dir.file("ca.crt");
    form.CaFileBtn->click();
    EXPECT_EQ(form.CaFile->text(), dir.file("ca.crt"));
    form.OKBtn->click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(app.prompts.messages.isEmpty()) << app.prompts.messages.join('|').toStdString();

    const MqttSettings s = MqttSettings::load(app.m.ProgDataDir);
    EXPECT_EQ(s.host, "broker.plant");
    EXPECT_EQ(s.port, 8883);
    EXPECT_EQ(s.topic, "plant/house2");
    EXPECT_EQ(s.userName, "corvane");
    EXPECT_EQ(s.password, "n3w");
    EXPECT_EQ(s.caFile, dir.file("ca.crt"));
    EXPECT_EQ(s.bufferDays, 3);
    EXPECT_TRUE(dir.lines("all/Corvane.ini").contains("Port=1502")) << "other sections stay";
    EXPECT_EQ(saved, QStringList{"broker.plant:8883"});
}

TEST_F(MqttFormTest, AValueThatCannotBeUsedIsNamedAndNothingIsWritten) {
    form.show();
    form.Host->setText("broker.plant");
    const struct {
        QLineEdit* field;
        QString text;
        QString message;
    } rows[] = {
        {form.Port, "0", "0: the port must be a whole number from 1 to 65535"},
        {form.Port, "http", "http: the port must be a whole number from 1 to 65535"},
        {form.BufferDays, "0", "0: the buffer days must be a whole number from 1 to 3650"},
        {form.Topic, "plant/#", "plant/#: a topic to publish to cannot hold + or #"},
    };
    for (const auto& r : rows) {
        form.FormShow();
        form.Host->setText("broker.plant");
        r.field->setText(r.text);
        app.prompts.messages.clear();
        form.OKBtn->click();
        EXPECT_EQ(app.prompts.messages, QStringList{r.message});
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(r.field->text(), r.text) << "the edit stays";
        EXPECT_FALSE(dir.exists("all/Corvane.ini"));
    }
    form.CancelBtn->click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_FALSE(dir.exists("all/Corvane.ini"));
    EXPECT_TRUE(saved.isEmpty()) << "nothing saved, nothing to apply";
}
