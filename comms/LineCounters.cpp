/*
 * Tallies each exchange report into per-meter counters, kept in a map keyed by adapter text and
 * meter number, and turns them into table rows and CSV text. count is the only writer. values and
 * csv follow the column order of columns.
 */
#include "comms/LineCounters.h"

#include <algorithm>
#include <cmath>

namespace {
QString csvField(const QVariant& v) {
    // A null value, meaning nothing known yet, is an empty cell; a double keeps one decimal.
    if (v.isNull()) return {};
    if (v.typeId() == QMetaType::Double) return QString::number(v.toDouble(), 'f', 1);
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
    QString text = v.toString();
    // Text holding a comma or quote is quoted with inner quotes doubled: a"b becomes "a""b".
    if (text.contains(QChar(',')) || text.contains(QChar('"')))
        text = QChar('"') + text.replace(QChar('"'), QStringLiteral("\"\"")) + QChar('"');
    return text;
}
} // namespace

QString judgement(const ModbusResult& r) {
    if (r.ok()) return QStringLiteral("OK");
    // An exception names its code, so two different exception replies do not read the same.
    if (r.error == CommsError::Exception)
        return toString(r.error) + QStringLiteral(", code ") + QString::number(r.exceptionCode);
    return toString(r.error);
}

QVariantList MeterCounters::values() const {
    // -1 marks a time not known yet and becomes a null, which shows as an empty cell.
    auto known = [](auto n) { return n >= 0 ? QVariant(n) : QVariant(); };
    const double mean = meanMs();
    // The mean is rounded to one decimal: 12.345 ms gives 123.45, which rounds to 123 and shows as
    // 12.3. A last exception of 0 shows empty.
    return {adapter,
            meter,
            requests,
            good,
            timeouts,
            crcErrors,
            exceptions,
            lastException ? QVariant(lastException) : QVariant(),
            wrongReplies,
            lineErrors,
            known(lastMs),
            mean >= 0 ? QVariant(std::round(mean * 10) / 10) : QVariant(),
            known(worstMs),
            lastFailure.isEmpty() ? QVariant() : QVariant(lastFailure),
            lastFailureAt.isValid() ? QVariant(lastFailureAt) : QVariant()};
}

QStringList LineCounters::columns() {
    return {QStringLiteral("Adapter"),       QStringLiteral("Meter"),
            QStringLiteral("Requests"),      QStringLiteral("Good"),
            QStringLiteral("Time-outs"),     QStringLiteral("CRC errors"),
            QStringLiteral("Exceptions"),    QStringLiteral("Last exception"),
            QStringLiteral("Wrong replies"), QStringLiteral("Line errors"),
            QStringLiteral("Last ms"),       QStringLiteral("Mean ms"),
            QStringLiteral("Worst ms"),      QStringLiteral("Last failure"),
            QStringLiteral("Failed at")};
}

void LineCounters::count(const QString& adapter, const ExchangeReport& r, const QDateTime& at) {
    // operator[] makes a zeroed entry the first time a meter is reported; the next two lines label
    // it.
    MeterCounters& c = meters_[{adapter, r.request.meter}];
    c.adapter = adapter;
    c.meter = r.request.meter;
    if (r.wrote) ++c.requests;
    // Times come only from whole replies, so time-outs never enter the last, mean or worst times,
    // while a whole reply judged wrong still does.
    if (r.whole) {
        c.lastMs = r.result.responseMs;
        c.totalMs += r.result.responseMs;
        ++c.timedReplies;
        c.worstMs = std::max(c.worstMs, r.result.responseMs);
    }
    switch (r.result.error) {
    case CommsError::None:
        ++c.good;
        // A good reply returns early, leaving the last failure and its time as they were.
        return;
    case CommsError::Timeout:
        ++c.timeouts;
        break;
    case CommsError::BadCrc:
        ++c.crcErrors;
        break;
    case CommsError::Exception:
        ++c.exceptions;
        c.lastException = r.result.exceptionCode;
        break;
    case CommsError::WrongUnit:
    case CommsError::WrongFunction:
    case CommsError::WrongLength:
    case CommsError::StaleReply:
    case CommsError::BadEcho:
        ++c.wrongReplies;
        break;
    // Any error not listed above is a line error.
    default:
        ++c.lineErrors;
        break;
    }
    c.lastFailure = judgement(r.result);
    c.lastFailureAt = at;
}

std::vector<MeterCounters> LineCounters::meters() const {
    std::vector<MeterCounters> out;
    out.reserve(meters_.size());
    // In map order: by adapter text, then by meter number within it.
    for (const auto& entry : meters_)
        out.push_back(entry.second);
    return out;
}

QString LineCounters::csv() const {
    QString text = columns().join(QChar(',')) + QChar('\n');
    for (const auto& entry : meters_) {
        QStringList fields;
        for (const QVariant& v : entry.second.values())
            fields << csvField(v);
        text += fields.join(QChar(',')) + QChar('\n');
    }
    return text;
}
