/*
 * Sends one form POST and blocks the calling thread in a local event loop until the reply ends.
 * Returns the body on success, or fills error otherwise.
 */
#include "warnings/GatewayPost.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

std::optional<QByteArray> postForm(const QString& url, const QByteArray& body, int timeoutMs,
                                   QString* error) {
    QNetworkAccessManager manager;
    QNetworkRequest request{QUrl(url)};
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QStringLiteral("application/x-www-form-urlencoded"));
    request.setTransferTimeout(timeoutMs);
    QNetworkReply* reply = manager.post(request, body);
    // Only this reply's end (or the cap) ends the wait; the request times out by itself.
    QEventLoop wait;
    QObject::connect(reply, &QNetworkReply::finished, &wait, &QEventLoop::quit);
    QTimer cap;
    cap.setSingleShot(true);
    QObject::connect(&cap, &QTimer::timeout, reply, &QNetworkReply::abort);
    // The transfer time-out restarts with every byte that arrives, so this cap, one second longer,
    // aborts a reply that keeps trickling in; the abort ends the reply, which ends the wait.
    cap.start(timeoutMs + 1000);
    // A reply that has already finished would never signal again, so the wait is skipped.
    if (!reply->isFinished()) wait.exec(QEventLoop::ExcludeUserInputEvents);
    std::optional<QByteArray> result;
    if (reply->error() == QNetworkReply::NoError)
        result = reply->readAll();
    else if (error)
        *error = reply->errorString();
    return result;
}
