#pragma once
// A subscriber on a real broker, as a dashboard would be: a persistent session (clean session
// off, QoS 1) that reconnects by itself, collecting every message it is given. Built on
// libmosquitto's own network thread.

#include <QByteArray>
#include <QString>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

struct mosquitto;

class MqttSubscriber {
public:
    struct Message {
        QString topic;
        QByteArray payload;
        bool retained = false;
    };
    // filter: the topic filter subscribed at every connection.
    MqttSubscriber(const QString& address, quint16 port, const QString& user,
                   const QString& password, const QString& filter,
                   const QString& clientId = QStringLiteral("corvane-test-subscriber"),
                   const QString& caFile = {});
    ~MqttSubscriber();

    // Waits until subscribed on a live connection.
    bool waitSubscribed(int ms = 15000);
    // Waits until done(messages so far) holds.
    bool waitFor(const std::function<bool(const std::vector<Message>&)>& done, int ms = 20000);
    std::vector<Message> messages() const;
    // The messages on one topic, in arrival order.
    std::vector<QByteArray> payloads(const QString& topic) const;

private:
    static void onConnect(mosquitto*, void* self, int rc);
    static void onSubscribe(mosquitto*, void* self, int mid, int count, const int* granted);
    static void onDisconnect(mosquitto*, void* self, int rc);

    mosquitto* mosq_ = nullptr;
    QByteArray filter_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Message> messages_;
    bool subscribed_ = false;
};
