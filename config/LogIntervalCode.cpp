/*
 * Converts between the one integer code of the log interval and its length, its display form, and
 * the number and unit a user enters.
 */
#include "config/LogIntervalCode.h"

#include <limits>

qint64 automaticLogInterval(qint64 meterCount) {
    return -500 * meterCount;
}

IntervalLength decodeLogInterval(qint64 code) {
    // Positive codes are minutes, so 5 gives 300000 ms. Negative codes are milliseconds, so -1500
    // gives 1500 ms.
    const std::chrono::milliseconds length(code > 0 ? code * 60000 : -code);
    // Only negative codes can be invalid: -3600000 (one hour) is rejected, while a positive code
    // of any size passes.
    return {length, code >= 0 || length < std::chrono::hours(1)};
}

LogIntervalShown showLogInterval(qint64 code) {
    if (code > 0) {
        if (code % 60 == 0) return {code / 60, QStringLiteral("hours")};
        return {code, QStringLiteral("minutes")};
    }
    const qint64 ms = -code;
    if (ms % 1000 != 0) return {ms, QStringLiteral("milliseconds")};
    // For example, -90000 shows as 90 seconds, while -120000 shows as 2 minutes.
    const qint64 s = ms / 1000;
    if (s % 60 != 0) return {s, QStringLiteral("seconds")};
    return {s / 60, QStringLiteral("minutes")};
}

std::optional<int> logIntervalCode(const QString& value, const QString& unit) {
    bool ok = false;
    const qint64 n = value.trimmed().toLongLong(&ok, 10);
    // The number is capped at int's maximum before any multiplying, so n * 1000 still fits in
    // qint64.
    if (!ok || n < 0 || n > std::numeric_limits<int>::max()) return std::nullopt;
    qint64 code = 0;
    if (unit == QLatin1String("minutes")) {
        code = n;
    } else if (unit == QLatin1String("hours")) {
        code = n * 60;
    } else if (unit == QLatin1String("seconds")) {
        code = -n * 1000;
    } else if (unit == QLatin1String("milliseconds")) {
        code = -n;
    } else {
        return std::nullopt;
    }
    if (code > std::numeric_limits<int>::max() || code < std::numeric_limits<int>::min())
        return std::nullopt;
    return static_cast<int>(code);
}
