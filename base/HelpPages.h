#pragma once
// The help pages shipped in the data folder's help/ folder, one per window (F1 opens it, and
// some windows have a link to it too), and the contents page that leads to the rest.
// Widget-free, so the install checks can list them too.

#include <QString>
#include <QStringList>

namespace HelpPage {
inline const QString Contents = QStringLiteral("index.html");
inline const QString Main = QStringLiteral("main.html");
inline const QString Config = QStringLiteral("config.html");
inline const QString Selection = QStringLiteral("selection.html");
inline const QString Warnings = QStringLiteral("warnings.html");
inline const QString Mqtt = QStringLiteral("mqtt.html");
inline const QString Graph = QStringLiteral("graph.html");
inline const QString Status = QStringLiteral("status.html");
inline const QString ResponseTimes = QStringLiteral("response-times.html");
inline const QString Parity = QStringLiteral("parity.html");
inline const QString Renumbering = QStringLiteral("renumbering.html");
inline const QString BoardTest = QStringLiteral("board-test.html");
inline const QString Password = QStringLiteral("password.html");
inline const QString Communications = QStringLiteral("communications.html");
inline const QString Consumption = QStringLiteral("consumption.html");

// The folder below the data folder that holds them.
inline const QString Folder = QStringLiteral("help");

inline QStringList all() {
    return {Contents,  Main,     Config,        Selection,      Warnings,
            Mqtt,      Graph,    Status,        Parity,         Renumbering,
            BoardTest, Password, ResponseTimes, Communications, Consumption};
}
} // namespace HelpPage
