#pragma once
// Where the logging run meets the MQTT publisher: at the start and the stop of a run, after
// every round's readings, and for every line written to the combined log. Reads [Mqtt]
// from Corvane.ini at each start and whenever the settings are saved; with publishing off
// every call returns at once.

#include "base/AppContext.h"

#include <QString>
#include <QStringList>

#include <memory>

class MqttPublisher;

class RoundPublisher {
public:
    explicit RoundPublisher(AppContext& ctx);
    ~RoundPublisher();

    // A logging run starts: the settings are read (unusable values named once), the
    // publisher started or restarted with them, and the status set "online".
    void runStarted();
    // A round's readings are in (its combined line built, whether written or held back):
    // every meter's retained state is published.
    void roundTaken(const Moment& at, const QString& combinedLine);
    // A line was written to the combined log: published as that round's message.
    void lineLogged(const QString& line);
    // The run has ended: the status becomes "offline".
    void runStopped();
    // [Mqtt] was saved: read again and applied at once, also in the middle of a run (the
    // publisher connects to the new broker, or starts or ends); no round is lost or waits.
    void settingsChanged();

private:
    // Reads [Mqtt] (unusable values named once) and starts, switches or ends the publisher.
    void applySettings();

    AppContext& ctx_;
    std::unique_ptr<MqttPublisher> publisher_;
    bool running_ = false; // between runStarted and runStopped
    QStringList named_;    // unusable settings already named in the diagnostics log
    // The last two rounds' stamps and times: a line the log economy held back is written
    // a round later and keeps the time of its own round.
    struct Taken {
        QString stamp, time; // the log's date-time field; ISO 8601 with the UTC offset
        qint64 ms = 0;       // since the epoch
    };
    Taken last_, beforeLast_;
};
