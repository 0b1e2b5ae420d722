#pragma once
// One POST of a form to the SMS gateway, waited for on the calling thread with a time-out,
// so that a dead gateway holds a logging round up for a bounded time only. https: addresses
// are checked against the system's certificates.

#include <QByteArray>
#include <QString>

#include <optional>

inline constexpr int GatewayTimeoutMs = 15000;

// The reply body, or nothing when the request failed (no connection, an HTTP error, the
// time-out); error then says why.
std::optional<QByteArray> postForm(const QString& url, const QByteArray& body, int timeoutMs,
                                   QString* error = nullptr);
