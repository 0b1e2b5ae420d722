/*
 * Wraps a libmosquitto client whose own network thread runs the callbacks, which change messages_
 * and subscribed_ under mutex_ and wake changed_, while the test thread blocks in waitSubscribed
 * or waitFor until its predicate holds. The constructor sets login, optional TLS and every
 * callback before the asynchronous connect, so the first connection already subscribes. onConnect
 * subscribes again after each reconnect, and onDisconnect clears subscribed_ so that a later
 * waitSubscribed waits for the new subscription.
 */
#include "publish/support/MqttSubscriber.h"

#include <QFile>

#include <mosquitto.h>

#include <chrono>

MqttSubscriber::MqttSubscriber(const QString& address, quint16 port, const QString& user,
                               const QString& password, const QString& filter,
                               const QString& clientId, const QString& caFile)
    : filter_(filter.toUtf8()) {
    mosquitto_lib_init();
    // Clean session is off, so the broker keeps this client id's QoS 1 messages while it is away;
    // `this` becomes the self handed to each callback.
    mosq_ = mosquitto_new(clientId.toUtf8().constData(), false, this);
    mosquitto_username_pw_set(mosq_, user.toUtf8().constData(), password.toUtf8().constData());
    if (!caFile.isEmpty())
        mosquitto_tls_set(mosq_, QFile::encodeName(caFile).constData(), nullptr, nullptr, nullptr,
                          nullptr);
    // Retries every second, with no backoff, so a restarted broker is found again quickly.
    mosquitto_reconnect_delay_set(mosq_, 1, 1, false);
    mosquitto_connect_callback_set(mosq_, onConnect);
    mosquitto_subscribe_callback_set(mosq_, onSubscribe);
    mosquitto_disconnect_callback_set(mosq_, onDisconnect);
    mosquitto_message_callback_set(mosq_, [](mosquitto*, void* self, const mosquitto_message* m) {
        auto* s = static_cast<MqttSubscriber*>(self);
        std::lock_guard lock(s->mutex_);
        s->messages_.push_back({QString::fromUtf8(m->topic),
                                QByteArray(static_cast<const char*>(m->payload), m->payloadlen),
                                m->retain});
        s->changed_.notify_all();
    });
    // Keepalive of 5 s; the connect is only started here and is carried on by the thread that
    // loop_start begins.
    mosquitto_connect_async(mosq_, address.toUtf8().constData(), port, 5);
    mosquitto_loop_start(mosq_);
}

MqttSubscriber::~MqttSubscriber() {
    mosquitto_disconnect(mosq_);
    mosquitto_loop_stop(mosq_, false);
    mosquitto_destroy(mosq_);
}

void MqttSubscriber::onConnect(mosquitto* mosq, void* self, int rc) {
    // Subscribes only on a successful connect (rc 0); the broker's acknowledgement then reaches
    // onSubscribe.
    if (rc == 0)
        mosquitto_subscribe(mosq, nullptr, static_cast<MqttSubscriber*>(self)->filter_.constData(),
                            1);
}

void MqttSubscriber::onSubscribe(mosquitto*, void* self, int, int, const int*) {
    auto* s = static_cast<MqttSubscriber*>(self);
    std::lock_guard lock(s->mutex_);
    s->subscribed_ = true;
    s->changed_.notify_all();
}

void MqttSubscriber::onDisconnect(mosquitto*, void* self, int) {
    auto* s = static_cast<MqttSubscriber*>(self);
    std::lock_guard lock(s->mutex_);
    // No notify is needed, since every waiter waits for true.
    s->subscribed_ = false;
}

bool MqttSubscriber::waitSubscribed(int ms) {
    std::unique_lock lock(mutex_);
    // The predicate is checked first, so this returns at once if already subscribed; false after
    // ms without it.
    return changed_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return subscribed_; });
}

bool MqttSubscriber::waitFor(const std::function<bool(const std::vector<Message>&)>& done, int ms) {
    std::unique_lock lock(mutex_);
    // done runs with mutex_ held, so it must not call messages() or payloads(), which would lock
    // the same non-recursive mutex again.
    return changed_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return done(messages_); });
}

std::vector<MqttSubscriber::Message> MqttSubscriber::messages() const {
    std::lock_guard lock(mutex_);
    return messages_;
}

std::vector<QByteArray> MqttSubscriber::payloads(const QString& topic) const {
    std::vector<QByteArray> out;
    // Filters a copy from messages(), so the lock is not held while comparing topics.
    for (const Message& m : messages())
        if (m.topic == topic) out.push_back(m.payload);
    return out;
}
