#pragma once
// The help pages shipped in the data folder's help/ folder, one per window with a help link,
// and the contents page that leads to the rest. Widget-free, so the install checks can list
// them too.

#include <QString>
#include <QStringList>

namespace HelpPage {
inline const QString Contents = QStringLiteral("index.html");
inline const QString Main = QStringLiteral("main.html");
inline const QString Config = QStringLiteral("config.html");
inline const QString Selection = QStringLiteral("selection.html");
inline const QString Warnings = QStringLiteral("warnings.html");

// The folder below the data folder that holds them.
inline const QString Folder = QStringLiteral("help");

inline QStringList all() {
    return {Contents, Main, Config, Selection, Warnings};
}
} // namespace HelpPage
