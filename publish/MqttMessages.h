#pragma once
// What the publisher sends, as pure functions: the topics and the JSON payloads of a
// logged round and of one meter's state, built from the log line exactly as written.

#include "base/LocaleFormat.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace MqttMessages {

// "2022-06-01T08:30:15.250+02:00": ISO 8601 local time with milliseconds and the offset
// from UTC that applied at that moment (+00:00 rather than Z, so every stamp reads alike).
QString isoTime(const QDateTime& local);

// A meter label as one topic level: "/" would open a level of its own, "+" and "#" are the
// subscribers' wildcards; each becomes "_".
QString topicLevel(const QString& label);
QString roundTopic(const QString& base);
QString meterTopic(const QString& base, const QString& label);
QString statusTopic(const QString& base);

// The fields of a log line after its date-time field (the line's trailing TAB ends the last
// field, it does not open another).
QStringList valueFields(const QString& line);
// The date-time field of a log line, as written.
QString stampField(const QString& line);

// {"time": …, "stamp": …, "values": {label: number or null, …}} with the labels in column
// order; fields are read with the locale's decimal separator, an empty one is null.
QByteArray roundPayload(const QString& time, const QString& stamp, const QStringList& labels,
                        const QStringList& fields, const LocaleFormat& fs);

// "ok", "high", "low" or "nodata" for a meter's status colour; no value is "nodata" whatever
// the colour says.
QString meterState(unsigned statusColour, bool hasValue);
// {"time": …, "value": number or null, "unit": …, "state": …}
QByteArray meterPayload(const QString& time, const QString& field, const QString& unit,
                        const QString& state, const LocaleFormat& fs);

} // namespace MqttMessages
