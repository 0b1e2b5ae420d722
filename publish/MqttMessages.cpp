#include "publish/MqttMessages.h"

#include "base/Model.h"

#include <QLocale>

#include <cstdlib>

namespace MqttMessages {
namespace {
QByteArray jsonString(const QString& text) {
    QByteArray out = "\"";
    for (const char c : text.toUtf8()) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            out += "\\u00";
            out += QByteArray::number(u, 16).rightJustified(2, '0');
        } else {
            out += c;
        }
    }
    return out + '"';
}

// A log field as a JSON number: the value as logged (with its rounding), or null.
QByteArray jsonNumber(const QString& field, const LocaleFormat& fs) {
    double v = 0;
    if (!fs.parseDouble(field, v)) return "null";
    return QByteArray::number(v, 'g', QLocale::FloatingPointShortest);
}
} // namespace

QString isoTime(const QDateTime& local) {
    const int offset = local.offsetFromUtc();
    const int minutes = std::abs(offset) / 60;
    return local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) +
           (offset < 0 ? QChar('-') : QChar('+')) +
           QStringLiteral("%1:%2")
               .arg(minutes / 60, 2, 10, QChar('0'))
               .arg(minutes % 60, 2, 10, QChar('0'));
}

QString topicLevel(const QString& label) {
    QString level = label;
    for (const QChar c : {QChar('/'), QChar('+'), QChar('#')})
        level.replace(c, QChar('_'));
    return level;
}

QString roundTopic(const QString& base) {
    return base + QStringLiteral("/round");
}
QString meterTopic(const QString& base, const QString& label) {
    return base + QStringLiteral("/meter/") + topicLevel(label);
}
QString statusTopic(const QString& base) {
    return base + QStringLiteral("/status");
}

QStringList valueFields(const QString& line) {
    QStringList fields = line.split(QChar('\t'));
    fields.removeFirst();
    if (!fields.isEmpty() && line.endsWith(QChar('\t'))) fields.removeLast();
    return fields;
}

QString stampField(const QString& line) {
    return line.section(QChar('\t'), 0, 0);
}

QByteArray roundPayload(const QString& time, const QString& stamp, const QStringList& labels,
                        const QStringList& fields, const LocaleFormat& fs) {
    QByteArray out =
        "{\"time\":" + jsonString(time) + ",\"stamp\":" + jsonString(stamp) + ",\"values\":{";
    for (qsizetype i = 0; i < labels.size(); ++i) {
        if (i > 0) out += ',';
        out += jsonString(labels[i]) + ':' + jsonNumber(fields.value(i), fs);
    }
    return out + "}}";
}

QString meterState(unsigned statusColour, bool hasValue) {
    if (!hasValue || statusColour == StatusCyan) return QStringLiteral("nodata");
    if (statusColour == StatusRed) return QStringLiteral("high");
    if (statusColour == StatusBlue) return QStringLiteral("low");
    return QStringLiteral("ok");
}

QByteArray meterPayload(const QString& time, const QString& field, const QString& unit,
                        const QString& state, const LocaleFormat& fs) {
    return "{\"time\":" + jsonString(time) + ",\"value\":" + jsonNumber(field, fs) +
           ",\"unit\":" + jsonString(unit) + ",\"state\":" + jsonString(state) + '}';
}

} // namespace MqttMessages
