#include "publish/MqttSettings.h"

#include "base/IniFile.h"
#include "base/TextFile.h"

#include <QDir>
#include <QFileInfo>
#include <QSysInfo>

namespace {
const QString kSection = QStringLiteral("Mqtt");
const QString kIniName = QStringLiteral("Corvane.ini");

QString iniPath(const QString& progDataDir) {
    return QDir(progDataDir).filePath(kIniName);
}

// A base topic without the slashes a user may type at its end: the program adds its own.
QString baseTopic(QString topic) {
    while (topic.endsWith(QChar('/')))
        topic.chop(1);
    return topic;
}

bool isSectionLine(const QString& line) {
    const QString t = line.trimmed();
    return t.startsWith(QChar('[')) && t.endsWith(QChar(']'));
}
} // namespace

QString MqttSettings::defaultTopic() {
    return QStringLiteral("corvane/") + QSysInfo::machineHostName();
}

MqttSettings MqttSettings::load(const QString& progDataDir, QStringList* problems) {
    MqttSettings s;
    const IniFile ini = IniFile::load(iniPath(progDataDir));
    QStringList found;
    s.host = ini.value(kSection, QStringLiteral("Host")).trimmed();
    s.port = ini.number(
        kSection, QStringLiteral("Port"), s.port, [](qlonglong v) { return v >= 1 && v <= 65535; },
        found);
    s.topic = baseTopic(ini.value(kSection, QStringLiteral("Topic")).trimmed());
    if (s.topic.contains(QChar('+')) || s.topic.contains(QChar('#'))) {
        // Wildcards are for subscribers: a broker refuses a message sent to one.
        found << IniFile::unusable(kSection, QStringLiteral("Topic"), s.topic, defaultTopic());
        s.topic.clear();
    }
    if (s.topic.isEmpty()) s.topic = defaultTopic();
    s.userName = ini.value(kSection, QStringLiteral("UserName"));
    s.password = ini.value(kSection, QStringLiteral("Password"));
    s.caFile = ini.value(kSection, QStringLiteral("CaFile")).trimmed();
    s.bufferDays = ini.number(
        kSection, QStringLiteral("BufferDays"), s.bufferDays,
        [](qlonglong v) { return v >= 1 && v <= MqttMaxBufferDays; }, found);
    if (problems) *problems << found;
    return s;
}

bool MqttSettings::save(const QString& progDataDir) const {
    const QString path = iniPath(progDataDir);
    const bool existed = QFileInfo::exists(path);
    QStringList lines = TextFile::readLines(path).value_or(QStringList());
    const QString writtenTopic = topic == defaultTopic() ? QString() : topic;
    const QList<std::pair<QString, QString>> entries{
        {QStringLiteral("Host"), host},
        {QStringLiteral("Port"), QString::number(port)},
        {QStringLiteral("Topic"), writtenTopic},
        {QStringLiteral("UserName"), userName},
        {QStringLiteral("Password"), password},
        {QStringLiteral("CaFile"), caFile},
        {QStringLiteral("BufferDays"), QString::number(bufferDays)},
    };
    // The section's own lines are replaced; comments and other sections stay where they are.
    qsizetype at = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString t = lines[i].trimmed();
        if (isSectionLine(t) &&
            t.mid(1, t.size() - 2).trimmed().compare(kSection, Qt::CaseInsensitive) == 0) {
            at = i;
            break;
        }
    }
    QStringList section;
    for (const auto& [key, value] : entries)
        section << key + QChar('=') + value;
    if (at < 0) {
        if (!lines.isEmpty() && !lines.last().trimmed().isEmpty()) lines << QString();
        lines << QChar('[') + kSection + QChar(']') << section;
    } else {
        qsizetype end = at + 1;
        QStringList kept; // lines of the section that are no known key: comments, blank lines
        for (; end < lines.size() && !isSectionLine(lines[end]); ++end) {
            const QString key = lines[end].section(QChar('='), 0, 0).trimmed();
            bool known = false;
            for (const auto& e : entries)
                known = known || (lines[end].contains(QChar('=')) &&
                                  key.compare(e.first, Qt::CaseInsensitive) == 0);
            if (!known) kept << lines[end];
        }
        lines.remove(at + 1, end - at - 1);
        QStringList body = section;
        body << kept;
        for (qsizetype i = 0; i < body.size(); ++i)
            lines.insert(at + 1 + i, body[i]);
    }
    QDir().mkpath(progDataDir);
    // The file holds passwords: one this creates is readable by its owner alone; an existing
    // one keeps the permissions the site gave it.
    return TextFile::writeLines(path, lines, !existed);
}
