// [Mqtt] in Corvane.ini: off unless a host is given, defaults for what is missing, unusable
// values named, and a save that changes that section alone.
#include "publish/MqttSettings.h"

#include "support/TempDir.h"

#include <QFile>

#include <gtest/gtest.h>

TEST(MqttSettings, ReadWithDefaultsAndUnusableValuesNamed) {
    TempDir dir;
    struct Row {
        QStringList lines;
        bool enabled;
        int port;
        QString topic; // empty: the default
        int bufferDays;
        QString problem;
    };
    const Row rows[] = {
        {{}, false, 1883, "", 7, ""},
        {{"[Mqtt]", "Host="}, false, 1883, "", 7, ""},
        {{"[Mqtt]", "Host=broker.plant", "Topic=plant/house2/"}, true, 1883, "plant/house2", 7, ""},
        {{"[mqtt]", "host=10.0.0.5", "port=8883", "BufferDays=30"}, true, 8883, "", 30, ""},
        {{"[Mqtt]", "Host=h", "Port=0"},
         true,
         1883,
         "",
         7,
         "[Mqtt] Port=0 is not a usable value - 1883 used"},
        {{"[Mqtt]", "Host=h", "BufferDays=week"},
         true,
         1883,
         "",
         7,
         "[Mqtt] BufferDays=week is not a usable value - 7 used"},
        {{"[Mqtt]", "Host=h", "Topic=plant/+/x"},
         true,
         1883,
         "",
         7,
         "[Mqtt] Topic=plant/+/x is not a usable value - " + MqttSettings::defaultTopic() +
             " used"},
    };
    for (const Row& r : rows) {
        dir.write("Corvane.ini", r.lines);
        QStringList problems;
        const MqttSettings s = MqttSettings::load(dir.path(), &problems);
        const std::string at = r.lines.join(' ').toStdString();
        EXPECT_EQ(s.enabled(), r.enabled) << at;
        EXPECT_EQ(s.port, r.port) << at;
        EXPECT_EQ(s.topic, r.topic.isEmpty() ? MqttSettings::defaultTopic() : r.topic) << at;
        EXPECT_EQ(s.bufferDays, r.bufferDays) << at;
        EXPECT_EQ(problems, r.problem.isEmpty() ? QStringList() : QStringList{r.problem}) << at;
    }
    EXPECT_TRUE(MqttSettings::defaultTopic().startsWith("corvane/"));
    EXPECT_GT(MqttSettings::defaultTopic().size(), QString("corvane/").size());
}

TEST(MqttSettings, ASaveRewritesItsOwnSectionOnly) {
    TempDir dir;
    dir.write("Corvane.ini", {"; site settings", "[SerialPorts]", "COM1=/dev/ttyUSB0", "", "[Mqtt]",
                              "; the plant's broker", "Host=old", "Password=old", "",
                              "[SmsGateway]", "UserName=acc"});
    QFile::setPermissions(dir.file("Corvane.ini"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    MqttSettings s;
    s.host = "broker.plant";
    s.port = 8883;
    s.topic = "plant/house2";
    s.userName = "corvane";
    s.password = "p;w=1";
    s.caFile = "/etc/ssl/plant-ca.crt";
    s.bufferDays = 14;
    ASSERT_TRUE(s.save(dir.path()));
    EXPECT_EQ(
        dir.lines("Corvane.ini"),
        QStringList({"; site settings", "[SerialPorts]", "COM1=/dev/ttyUSB0", "", "[Mqtt]",
                     "Host=broker.plant", "Port=8883", "Topic=plant/house2", "UserName=corvane",
                     "Password=p;w=1", "CaFile=/etc/ssl/plant-ca.crt", "BufferDays=14",
                     "; the plant's broker", "", "[SmsGateway]", "UserName=acc"}));
    EXPECT_EQ(MqttSettings::load(dir.path()), s);
    const QFile::Permissions who = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                   QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                   QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    EXPECT_EQ(QFile::permissions(dir.file("Corvane.ini")) & who,
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup)
        << "the site's permissions stay";

    TempDir fresh;
    s.topic = MqttSettings::defaultTopic();
    ASSERT_TRUE(s.save(fresh.file("all")));
    EXPECT_TRUE(fresh.lines("all/Corvane.ini").contains("Topic="))
        << "the default follows the name";
    EXPECT_EQ(QFile::permissions(fresh.file("all/Corvane.ini")) &
                  (QFile::ReadGroup | QFile::ReadOther),
              QFile::Permissions())
        << "a new file with a password is its owner's alone";
}
