#include "config/IpAddress.h"

#include <QNetworkInterface>

#include <algorithm>

void ParseIP(const QString& text, std::array<int, 4>& parts) {
    parts = {0, 0, 0, 0};
    const QStringList split = text.split(QChar('.'));
    if (split.size() < 4) return; // not a dotted address
    // The last part is everything after the third ".", so a fourth "." makes it malformed.
    const QStringList numbers{split[0], split[1], split[2], split.mid(3).join(QChar('.'))};
    for (int n = 0; n < 4; ++n) {
        const QString& part = numbers[n];
        const bool digits = !part.isEmpty() && part.size() <= 3 &&
                            std::all_of(part.begin(), part.end(),
                                        [](QChar c) { return c >= QChar('0') && c <= QChar('9'); });
        const int value = digits ? part.toInt() : -1;
        if (value < 0 || value > 255) {
            parts[0] = 999;
            return;
        }
        parts[size_t(n)] = value;
    }
}

bool isValidAdapterAddress(const QString& text) {
    std::array<int, 4> parts{};
    ParseIP(text, parts);
    return parts[0] != 0 && parts[0] != 999;
}

QString FindPCIP(const QList<QHostAddress>& addresses) {
    QString loopback;
    for (const QHostAddress& a : addresses) {
        if (a.protocol() != QAbstractSocket::IPv4Protocol) continue;
        if (!a.isLoopback()) return a.toString().toUpper();
        if (loopback.isEmpty()) loopback = a.toString();
    }
    // A PC with no network still reaches adapters on its own loopback (a simulator, a tunnel).
    return loopback.isEmpty() ? QStringLiteral("No TCP/IP Connection") : loopback;
}

QString FindPCIP() {
    return FindPCIP(QNetworkInterface::allAddresses());
}
