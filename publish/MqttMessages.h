#pragma once
// What the publisher sends, as pure functions: the topics and the JSON payloads of a
// logged round and of one meter's state, built from the round's record.

#include "base/RoundRecord.h"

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

// {"time": …, "stamp": …, "values": {label: number or null, …}} with the labels in column
// order and each meter's value as logged (its shortest exact text), null without one; stamp
// is the line's date-time field as written.
QByteArray roundPayload(const QString& time, const QString& stamp, const QStringList& labels,
                        const RoundRecord& round);

// "ok", "high", "low" or "nodata" for a meter's reading; no value is "nodata" whatever its
// state.
QString meterState(const MeterReading& reading);
// {"time": …, "value": number or null, "unit": …, "state": …}
QByteArray meterPayload(const QString& time, std::optional<double> value, const QString& unit,
                        const QString& state);

} // namespace MqttMessages
