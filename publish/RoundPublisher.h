#pragma once
// Where the logging run meets the MQTT publisher: at the start and the stop of a run, after
// every round's readings, and for every line written to the combined log. Reads [Mqtt]
// from Corvane.ini at each start and whenever the settings are saved; with publishing off
// every call returns at once.

#include "base/AppContext.h"
#include "base/RoundRecord.h"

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
    // A round's readings are in (whether its line is written or held back): every meter's
    // retained state is published.
    void roundTaken(const RoundRecord& round);
    // The round's line, whose date-time field is `stamp`, goes to the combined log:
    // published as that round's message.
    void lineLogged(const RoundRecord& round, const QString& stamp);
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
};
