#pragma once
// What each meter's line has done since the counts began or were last reset: requests sent,
// how their replies were judged, how long the meter took. Fed by every exchange of every
// link; read a few times a second by the communications window.

#include "comms/ExchangeObserver.h"

#include <QDateTime>
#include <QStringList>
#include <QVariant>

#include <map>
#include <utility>
#include <vector>

// What a reply was judged: "OK", or what was wrong (an exception with its code).
QString judgement(const ModbusResult& result);

struct MeterCounters {
    QString adapter; // the adapter's address text ("COM2", "10.0.0.7")
    int meter = 0;
    int requests = 0; // sent on the line
    int good = 0;
    int timeouts = 0;
    int crcErrors = 0;
    int exceptions = 0;
    int lastException = 0;
    int wrongReplies = 0; // another meter's, function's, length's or transaction's; no echo
    int lineErrors = 0;   // not sent, or the line or connection failed
    int lastMs = -1;      // reply time of the last whole reply
    qint64 totalMs = 0;   // of all whole replies, for the mean
    int timedReplies = 0;
    int worstMs = -1;
    QString lastFailure;
    QDateTime lastFailureAt;

    double meanMs() const { return timedReplies ? double(totalMs) / timedReplies : -1; }
    // One value per column, numbers as numbers (so a table sorts them as such); empty where
    // nothing is known yet.
    QVariantList values() const;
};

class LineCounters {
public:
    // The column captions, shared by the window and the CSV file.
    static QStringList columns();

    void count(const QString& adapter, const ExchangeReport& report, const QDateTime& at);
    void reset() { meters_.clear(); }
    // Every meter heard of, by adapter and meter number.
    std::vector<MeterCounters> meters() const;
    // A header line and one line per meter.
    QString csv() const;

private:
    std::map<std::pair<QString, int>, MeterCounters> meters_;
};
