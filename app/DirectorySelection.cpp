#include "app/DirectorySelection.h"

#include "app/StopScript.h"
#include "base/TextFile.h"
#include "publish/MqttQueue.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

#include <filesystem>

namespace {
// The program's own files, which a copy of the old directory's text files must not carry
// over: the meter library and the adapter set-up scripts live beside the program.
const QStringList kProgramFiles{QStringLiteral("CVML.txt"), QStringLiteral("Net485Config23.txt"),
                                QStringLiteral("Net485Config33.txt")};

bool copyFile(const QString& source, const QString& target) {
    std::error_code error;
    std::filesystem::copy_file(QFile::encodeName(source).toStdString(),
                               QFile::encodeName(target).toStdString(),
                               std::filesystem::copy_options::overwrite_existing, error);
    return !error;
}

// Same folder, whatever the spelling (a trailing slash, a link): copying a folder onto
// itself would truncate every file it holds.
bool sameDirectory(const QString& a, const QString& b) {
    if (a.isEmpty() || b.isEmpty()) return false;
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

bool canWriteIn(const QString& dir) {
    QTemporaryFile probe(QDir(dir).filePath(QStringLiteral(".corvane-XXXXXX")));
    return probe.open();
}

// Copies one named file unless its source is missing (nothing to carry over then).
void copyNamed(AppContext& ctx, const QString& oldDir, const QString& newDir, const QString& name,
               const QString& failure) {
    const QString source = QDir(oldDir).filePath(name);
    if (QFileInfo::exists(source) && !copyFile(source, QDir(newDir).filePath(name)))
        ctx.prompts.showMessage(failure);
}

// Copies the user's files from a previous directory; the answer decides whether the logs
// and the rest of the text files go too. Returns "Yes" or "No" for the diagnostics entry.
QString copyUserFiles(AppContext& ctx, const QString& oldDir, const QString& newDir) {
    for (const char* pattern : {"*.xls", "*.xlsm", "*.bat", "*.sh", "*.ini"})
        CopyFiles(ctx, oldDir, newDir, QString::fromLatin1(pattern));
    // Rounds still waiting for the MQTT broker go with the logger, whatever is answered next.
    const QString oldQueue = QDir(oldDir).filePath(MqttQueueFolder);
    if (QFileInfo(oldQueue).isDir()) {
        const QString newQueue = QDir(newDir).filePath(MqttQueueFolder);
        QDir().mkpath(newQueue);
        CopyFiles(ctx, oldQueue, newQueue, QStringLiteral("*.txt"));
    }
    QDir::setCurrent(newDir);
    if (!writeStopScript(newDir))
        ctx.prompts.showMessage(QStringLiteral("Could not write ") +
                                QDir(newDir).filePath(stopScriptName()));

    if (ctx.prompts.askYesNo(QStringLiteral("Copy log files to new location?"))) {
        CopyFiles(ctx, oldDir, newDir, QStringLiteral("*.txt"));
        for (const QString& name : kProgramFiles)
            QFile::remove(QDir(newDir).filePath(name));
        const QString oldExport = QDir(oldDir).filePath(QStringLiteral("Export"));
        const QString newExport = QDir(newDir).filePath(QStringLiteral("Export"));
        QDir().mkpath(newExport);
        if (QFileInfo(oldExport).isDir()) CopyFiles(ctx, oldExport, newExport, "*.txt");
        ctx.prompts.showMessage(QStringLiteral("Files copied to ") + newDir + ctx.m.CRLF +
                                QStringLiteral(" - this is now the Corvane Directory for user "
                                               "files"));
        return QStringLiteral("Yes");
    }
    // The new directory may already have a password of its own, which stays.
    if (!QFileInfo::exists(QDir(newDir).filePath(QStringLiteral("PLPW.txt"))))
        copyNamed(ctx, oldDir, newDir, QStringLiteral("PLPW.txt"),
                  QStringLiteral("copy of password file failed"));
    copyNamed(ctx, oldDir, newDir, QStringLiteral("ParityFile.txt"),
              QStringLiteral("copy of parity file failed"));
    copyNamed(ctx, oldDir, newDir, QStringLiteral("SMS.txt"),
              QStringLiteral("copy of SMS file failed"));
    return QStringLiteral("No");
}
} // namespace

void CopyFiles(AppContext& ctx, const QString& Source, const QString& Target,
               const QString& FileExtn) {
    const QFileInfoList files = QDir(Source).entryInfoList({FileExtn}, QDir::Files);
    for (const QFileInfo& file : files) {
        if (!copyFile(file.filePath(), QDir(Target).filePath(file.fileName())))
            ctx.prompts.showMessage(QStringLiteral("copy ") + file.filePath() +
                                    QStringLiteral(" failed"));
    }
}

bool LocalWritePLD(AppContext& ctx, const QString& OldDirectory, const QString& NewDirectory,
                   const QString& Copied) {
    const QStringList entry{
        ctx.timestamp(), QStringLiteral("UserDirectory changed from ") + OldDirectory,
        QStringLiteral(" to ") + NewDirectory + QStringLiteral(" Copied: ") + Copied};
    const QString name = QStringLiteral("PLDiagnostic.txt");
    if (!OldDirectory.isEmpty()) TextFile::appendLines(QDir(OldDirectory).filePath(name), entry);
    TextFile::appendLines(QDir(NewDirectory).filePath(name), entry);
    QDir::setCurrent(NewDirectory);
    return false;
}

void DirectorySelectionClick(AppContext& ctx) {
    Model& m = ctx.m;
    const QString& br = m.CRLF;
    ctx.prompts.showMessage(
        QStringLiteral("Choose a directory to store Corvane files.") + br +
        QStringLiteral("Existing files can be copied to the chosen directory.") + br +
        QStringLiteral(
            "Create a new directory - just add \\yournewdir in the Directory Name dialog") +
        br + br + QStringLiteral("Current directory is: ") + m.UsersDirectory + br +
        QStringLiteral("If the Directory is changed Corvane will close so changes can take "
                       "effect.  Please restart it"));
    const QString chosen =
        ctx.prompts.chooseDirectory(m.UsersDirectory.isEmpty() ? m.UserDocsDir : m.UsersDirectory);
    if (chosen.isEmpty()) {
        ctx.prompts.showMessage(QStringLiteral("Directory selection aborted"));
        QDir::setCurrent(m.UsersDirectory);
        return;
    }
    // CVDirectory.txt and the stop script hold the path as one line: a line break in it
    // would send the next start, and the script, somewhere else.
    if (chosen.contains(QChar('\n')) || chosen.contains(QChar('\r'))) {
        ctx.prompts.showMessage(QStringLiteral("The directory name holds a line break, which "
                                               "Corvane cannot record.") +
                                br +
                                QStringLiteral("Choose or rename a folder without one - no "
                                               "changes made."));
        QDir::setCurrent(m.UsersDirectory);
        return;
    }
    if (chosen == m.UsersDirectory || sameDirectory(chosen, m.UsersDirectory)) {
        ctx.prompts.showMessage(QStringLiteral("No new directory selected - no changes made."));
        return;
    }
    if (!canWriteIn(chosen)) {
        ctx.prompts.showMessage(QStringLiteral("Corvane cannot write in ") + chosen + br +
                                QStringLiteral("Choose a folder you may write to - no changes "
                                               "made."));
        QDir::setCurrent(m.UsersDirectory);
        return;
    }

    // The lock goes with the directory; a folder another program logs in is not taken.
    qint64 holder = 0;
    if (!ctx.directoryLock.take(chosen, &holder)) {
        ctx.prompts.showMessage(alreadyRunningText(holder) + QStringLiteral(": ") + chosen + br +
                                QStringLiteral("Choose another folder - no changes made."));
        QDir::setCurrent(m.UsersDirectory);
        return;
    }

    QString Copied = QStringLiteral("No");
    if (!m.UsersDirectory.isEmpty()) {
        Copied = copyUserFiles(ctx, m.UsersDirectory, chosen);
    } else {
        ctx.prompts.showMessage(chosen +
                                QStringLiteral(" is now the Corvane Directory for user files"));
    }

    const QString directoryFile = QDir(m.ProgDataDir).filePath(QStringLiteral("CVDirectory.txt"));
    if (!QFileInfo::exists(directoryFile)) {
        ctx.prompts.showMessage(QStringLiteral("Got to Oh Shit! in DirectorySelectionClick"));
    } else if (!TextFile::writeLines(directoryFile, {chosen})) {
        // The next start would still use the old directory: say so rather than claim a move.
        ctx.prompts.showMessage(QStringLiteral("Could not write ") + directoryFile + br +
                                QStringLiteral("The user directory is still ") + m.UsersDirectory);
        if (!m.UsersDirectory.isEmpty()) ctx.directoryLock.take(m.UsersDirectory);
        QDir::setCurrent(m.UsersDirectory);
        return;
    }
    LocalWritePLD(ctx, m.UsersDirectory, chosen, Copied);
    m.UsersDirectory = chosen;
    ctx.prompts.showMessage(
        QStringLiteral("Corvane will now close so changes take effect - Please restart it."));
    ctx.events.requestQuit();
}
