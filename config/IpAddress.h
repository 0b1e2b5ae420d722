#pragma once
// Dotted IPv4 addresses: checking the one a user typed for a network adapter, and finding
// this computer's own.

#include <QHostAddress>
#include <QList>
#include <QString>

#include <array>

// The four numbers of a dotted address. Entry 0 is 0 when the text is not a dotted address
// (fewer than three "."), and 999 when a part is not a whole number from 0 to 255.
void ParseIP(const QString& text, std::array<int, 4>& parts);

// The connection test's rule: a dotted address whose first number is not 0.
bool isValidAdapterAddress(const QString& text);

// This computer's first IPv4 address on a network, the loopback one when there is no
// other, or "No TCP/IP Connection".
QString FindPCIP(const QList<QHostAddress>& addresses);
QString FindPCIP();
