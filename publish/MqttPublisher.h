#pragma once
// The MQTT client: a thread of its own that keeps the connection to the broker, writes every
// round handed to it into the on-disk queue and sends the queue in order with QoS 1, taking
// an entry off only when the broker has acknowledged it. The logging run hands messages
// over under a mutex that the network never holds, so a broker that is down, slow or
// refuses the login costs a round nothing. Built on libmosquitto.

#include "base/ErrorAccounting.h"
#include "base/LocaleFormat.h"
#include "publish/MqttSettings.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>

#include <memory>
#include <thread>
#include <utility>
#include <vector>

class MqttPublisher : public QObject {
    Q_OBJECT
public:
    // queueDir: the folder of the on-disk queue; fs formats times in diagnostics lines.
    MqttPublisher(const MqttSettings& settings, const QString& queueDir, const LocaleFormat& fs);
    // Puts what is still in hand into the queue on disk and ends the connection. Rounds already
    // sent get a short grace (ExitGraceMs) to be acknowledged; nothing waits for a broker
    // that is away, and a thread held up in a name lookup is not waited for past 2 s.
    ~MqttPublisher() override;

    const MqttSettings& settings() const { return settings_; }
    // Other settings (host, port, topic, login, TLS, buffer) while running, without a wait:
    // the thread closes the connection and connects with them; the rounds still queued and
    // the status go to the new broker.
    void changeSettings(const MqttSettings& settings);

    // The retained status: "online" or "offline" (also the broker's will for this client).
    void setOnline(bool online);
    // One logged round, taken at takenMs (ms since the epoch): queued on disk, delivered in
    // order, once the broker acknowledges it taken off the queue.
    void publishRound(qint64 takenMs, const QByteArray& payload);
    // The meters' retained states (label, payload), one round's in one hand-over: only the
    // latest per meter is kept for an absent broker.
    void publishMeters(const std::vector<std::pair<QString, QByteArray>>& states);

    static constexpr int ExitGraceMs = 500;

signals:
    // An event for the diagnostics log, delivered on the thread that made the publisher:
    // text and detail as WriteErrors takes them, level 0 (log only) or 1 (also shown).
    void told(const QString& text, const QString& detail, ErrorLevel level);

private:
    class Worker;
    struct Relay;
    MqttSettings settings_;
    QHash<QString, QString> meterTopics_; // by label, worked out once
    std::shared_ptr<Relay> relay_;
    std::shared_ptr<Worker> worker_; // shared with its thread
    std::thread thread_;
};
