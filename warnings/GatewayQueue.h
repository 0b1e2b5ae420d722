#pragma once
// The SMS gateway's requests, sent one after another in the order they were made, without
// holding the caller up: each POST runs on the event loop and its answer comes back later.
// A logging round hands a warning over and goes on; a dead or silent gateway costs it
// nothing. https: addresses are checked against the system's certificates.

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <deque>
#include <functional>
#include <optional>

inline constexpr int GatewayTimeoutMs = 15000;

class GatewayQueue : public QObject {
public:
    // The reply body, or nothing when the request failed (no connection, an HTTP error, the
    // time-out, dropped at the program's end); error then says why.
    using Done = std::function<void(const std::optional<QByteArray>& reply, const QString& error)>;

    GatewayQueue();

    // Queues one POST of a form body; timeoutMs counts from when it is sent.
    void post(const QString& url, const QByteArray& body, int timeoutMs, Done done);
    // Nothing waiting and nothing under way.
    bool idle() const { return !current_ && waiting_.empty(); }
    // At the program's end: what is waiting or under way is given up, each one told as failed.
    void drop();

private:
    struct Request {
        QString url;
        QByteArray body;
        int timeoutMs;
        Done done;
    };
    void startNext();
    void ended();

    QNetworkAccessManager manager_;
    std::deque<Request> waiting_;
    QPointer<QNetworkReply> current_;
    Done currentDone_;
    QTimer cap_; // a transfer that never ends by itself
};
