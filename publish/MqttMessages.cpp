/*
 * Builds MQTT topics and JSON payloads as text, by hand. jsonString escapes text into a JSON
 * string and jsonNumber writes a value or null. roundPayload and meterPayload join these into
 * objects with a fixed key order, and isoTime supplies their time field.
 */
#include "publish/MqttMessages.h"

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

// A value as logged (with its rounding) as a JSON number, or null.
QByteArray jsonNumber(std::optional<double> value) {
    if (!value) return "null";
    // This gives the shortest text that reads back as the same double, always with a dot as the
    // decimal separator, so 12.5 gives "12.5".
    return QByteArray::number(*value, 'g', QLocale::FloatingPointShortest);
}
} // namespace

QString isoTime(const QDateTime& local) {
    const int offset = local.offsetFromUtc();
    // offsetFromUtc is in seconds, so an offset of -5400 gives 90 minutes and the suffix "-01:30".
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

QByteArray roundPayload(const QString& time, const QString& stamp, const QStringList& labels,
                        const RoundRecord& round) {
    QByteArray out =
        "{\"time\":" + jsonString(time) + ",\"stamp\":" + jsonString(stamp) + ",\"values\":{";
    for (qsizetype i = 0; i < labels.size(); ++i) {
        if (i > 0) out += ',';
        const size_t meter = size_t(i);
        // A label beyond the round's meters gets null instead of reading past the vector.
        out += jsonString(labels[i]) + ':' +
               jsonNumber(meter < round.meters.size() ? round.meters[meter].value : std::nullopt);
    }
    return out + "}}";
}

QString meterState(const MeterReading& reading) {
    if (!reading.value || reading.state == LimitState::NoData) return QStringLiteral("nodata");
    // WasOut and NoLimits, like Ok, are published as "ok".
    if (reading.state == LimitState::High) return QStringLiteral("high");
    if (reading.state == LimitState::Low) return QStringLiteral("low");
    return QStringLiteral("ok");
}

QByteArray meterPayload(const QString& time, std::optional<double> value, const QString& unit,
                        const QString& state) {
    return "{\"time\":" + jsonString(time) + ",\"value\":" + jsonNumber(value) +
           ",\"unit\":" + jsonString(unit) + ",\"state\":" + jsonString(state) + '}';
}

} // namespace MqttMessages
