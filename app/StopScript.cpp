#include "app/StopScript.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace {
#ifdef Q_OS_WIN
constexpr bool kWindows = true;
#else
constexpr bool kWindows = false;
#endif

// One single-quoted word for sh: inside single quotes nothing is special except the quote
// itself, which is closed, escaped and reopened.
QString shellQuoted(const QString& text) {
    QString quoted = text;
    quoted.replace(QChar('\''), QStringLiteral("'\\''"));
    return QChar('\'') + quoted + QChar('\'');
}

// cmd.exe expands %…% even inside double quotes; a doubled % is a literal one. Windows
// folder names cannot hold a double quote.
QString batchQuoted(const QString& text) {
    QString quoted = text;
    quoted.replace(QChar('%'), QStringLiteral("%%"));
    return QChar('"') + quoted + QChar('"');
}
} // namespace

QString stopScriptName() {
    return kWindows ? QStringLiteral("Stoplog.bat") : QStringLiteral("Stoplog.sh");
}

QStringList stopScriptLines(const QString& dir, bool windows) {
    if (windows) {
        // /d also changes the drive, without which the delete would run in the old folder.
        QString path = dir;
        path.replace(QChar('/'), QChar('\\'));
        if (!path.endsWith(QChar('\\'))) path += QChar('\\');
        return {QStringLiteral("cd /d ") + batchQuoted(path),
                QStringLiteral("del LoggerIsRunning.txt"), QStringLiteral("exit")};
    }
    QString path = dir;
    if (!path.endsWith(QChar('/'))) path += QChar('/');
    // Without the "|| exit 1" a failed cd would delete the flag file of whatever folder the
    // script was started from.
    return {QStringLiteral("#!/bin/sh"),
            QStringLiteral("cd -- ") + shellQuoted(path) + QStringLiteral(" || exit 1"),
            QStringLiteral("rm -f -- LoggerIsRunning.txt"), QStringLiteral("exit 0")};
}

bool writeStopScript(const QString& dir) {
    const QString lineEnd = kWindows ? QStringLiteral("\r\n") : QStringLiteral("\n");
    QSaveFile file(QDir(dir).filePath(stopScriptName()));
    if (!file.open(QIODevice::WriteOnly)) return false;
    const QByteArray text = (stopScriptLines(dir, kWindows).join(lineEnd) + lineEnd).toUtf8();
    if (file.write(text) != text.size() || !file.commit()) return false;
    return QFile::setPermissions(
        file.fileName(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                             QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
}
