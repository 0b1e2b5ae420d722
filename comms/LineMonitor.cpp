/*
 * Turns each exchange report into counter updates and one or two frames in the ring, with text for
 * the request and for a good reply's value.
 */
#include "comms/LineMonitor.h"

namespace {
QString requestText(const ModbusRequest& r) {
    const QString head = QStringLiteral("fn %1 reg %2 ").arg(r.function).arg(r.reg);
    // A write's count carries the value written, so it is labelled as a value.
    return head + (r.isWrite() ? QStringLiteral("value ") : QStringLiteral("count ")) +
           QString::number(r.count);
}

QString valueText(const ModbusResult& r) {
    if (!r.ok()) return {};
    return QString::number(r.reading, 'g', 10) + QStringLiteral("  (") +
           QString::number(r.responseMs) + QStringLiteral(" ms)");
}
} // namespace

void LineMonitor::exchanged(const QString& adapter, const ExchangeReport& r, const QDateTime& at) {
    // Refused before anything went out: nothing happened on the line.
    if (r.result.error == CommsError::ValueTooLarge) return;
    counters.count(adapter, r, at);
    const int meter = r.request.meter;
    // Back-dates the request to when it went out: ending at 10:00:00.500 after 120 ms waited gives
    // 10:00:00.380; -1 keeps the end time.
    const QDateTime sentAt = r.waitedMs >= 0 ? at.addMSecs(-r.waitedMs) : at;
    // Nothing went out, so there is no reply frame, and the request frame carries the judgement.
    if (!r.wrote) {
        frames.add({at, false, adapter, meter, QByteArray(r.sent.data(), r.sent.size()),
                    judgement(r.result), requestText(r.request)});
        return;
    }
    frames.add({sentAt, false, adapter, meter, QByteArray(r.sent.data(), r.sent.size()), QString(),
                requestText(r.request)});
    frames.add({at, true, adapter, meter, QByteArray(r.reply.data(), r.reply.size()),
                judgement(r.result), valueText(r.result)});
}
