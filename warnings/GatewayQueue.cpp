#include "warnings/GatewayQueue.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

GatewayQueue::GatewayQueue() {
    cap_.setSingleShot(true);
    connect(&cap_, &QTimer::timeout, this, [this] {
        if (current_) current_->abort();
    });
}

void GatewayQueue::post(const QString& url, const QByteArray& body, int timeoutMs, Done done) {
    waiting_.push_back({url, body, timeoutMs, std::move(done)});
    if (!current_) startNext();
}

void GatewayQueue::startNext() {
    if (waiting_.empty()) return;
    Request r = std::move(waiting_.front());
    waiting_.pop_front();
    QNetworkRequest request{QUrl(r.url)};
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QStringLiteral("application/x-www-form-urlencoded"));
    request.setTransferTimeout(r.timeoutMs);
    currentDone_ = std::move(r.done);
    current_ = manager_.post(request, r.body);
    connect(current_, &QNetworkReply::finished, this, &GatewayQueue::ended);
    // The transfer time-out restarts with every byte; the cap ends a trickle too.
    cap_.start(r.timeoutMs + 1000);
}

void GatewayQueue::ended() {
    cap_.stop();
    QNetworkReply* reply = current_;
    current_ = nullptr;
    reply->deleteLater();
    std::optional<QByteArray> body;
    QString error;
    if (reply->error() == QNetworkReply::NoError)
        body = reply->readAll();
    else
        error = reply->errorString();
    const Done done = std::move(currentDone_);
    currentDone_ = nullptr;
    // The next request goes out before this answer is dealt with, so whatever the answer's
    // handler does (a message, a new warning) finds the queue in order.
    startNext();
    if (done) done(body, error);
}

void GatewayQueue::drop() {
    std::deque<Request> dropped;
    dropped.swap(waiting_);
    if (current_) current_->abort(); // tells its own caller through ended()
    for (Request& r : dropped)
        if (r.done) r.done(std::nullopt, QStringLiteral("not sent: the program was ending"));
}
