#include "app/DirectorySelection.h"

#include "base/TextFile.h"

#include <QDir>
#include <QFileInfo>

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
    ctx.prompts.showMessage(chosen +
                            QStringLiteral(" is now the Corvane Directory for user files"));

    const QString directoryFile = QDir(m.ProgDataDir).filePath(QStringLiteral("CVDirectory.txt"));
    if (QFileInfo::exists(directoryFile)) {
        TextFile::writeLines(directoryFile, {chosen});
    } else {
        ctx.prompts.showMessage(QStringLiteral("Got to Oh Shit! in DirectorySelectionClick"));
    }
    LocalWritePLD(ctx, m.UsersDirectory, chosen, QStringLiteral("No"));
    m.UsersDirectory = chosen;
    ctx.prompts.showMessage(
        QStringLiteral("Corvane will now close so changes take effect - Please restart it."));
    ctx.events.requestQuit();
}
