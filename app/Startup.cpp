/*
 * Settles where the program's files live at start-up: platformFolders reads the machine's folders,
 * NewlyInstalled turns them into the model's directories, and ReadDirectoryFile confirms the
 * stored user directory. ReadDirectoryFile then takes that directory's lock and reads the parity
 * file, relying on the ProgDataDir and UsersDirectory that NewlyInstalled set. It also builds the
 * diagnostics log's start and end lines, the shortened directory label and the welcome text.
 */
#include "app/Startup.h"

#include "app/DirectorySelection.h"
#include "base/JournalStream.h"
#include "base/TextFile.h"
#include "base/Version.h"
#include "tools/ParityFile.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QSysInfo>

namespace {
const QString kDirectoryFile = QStringLiteral("CVDirectory.txt");

bool isExistingDir(const QString& path) {
    // An empty path counts as missing rather than as the current directory.
    return !path.isEmpty() && QFileInfo(path).isDir();
}
} // namespace

PlatformFolders platformFolders(const QString& executableDir) {
    PlatformFolders f;
    const QByteArray allUsers = qgetenv("ALLUSERSPROFILE");
    // An unset or empty variable falls back to Qt's generic data location.
    f.allUsersProfile = allUsers.isEmpty()
                            ? QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                            : QString::fromLocal8Bit(allUsers);
    f.documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QDir exe(executableDir);
    const QString beside = exe.filePath(QStringLiteral("data"));
    // A data folder beside the executable wins; otherwise the share folder one level up is used,
    // tidied by cleanPath. For example, an executable in /usr/bin points to /usr/share.
    f.mainDirectory = QFileInfo(beside).isDir()
                          ? beside
                          : QDir::cleanPath(exe.filePath(QStringLiteral("../share/corvane")));
    return f;
}

QString AddZLMCV(const QString& MyPath) {
    const QString target = QDir(MyPath).filePath(QStringLiteral("Zelmark/Corvane"));
    // An empty MyPath would give a path relative to the current directory, so it is refused;
    // mkpath also succeeds when the folder already exists.
    if (MyPath.isEmpty() || !QDir().mkpath(target)) return {};
    return target + QLatin1Char('/');
}

bool NewlyInstalled(AppContext& ctx, const PlatformFolders& folders) {
    Model& m = ctx.m;
    m.ProgDataDir = AddZLMCV(folders.allUsersProfile);
    // MainDirectory gets a trailing separator here, while UserDocsDir is kept as Qt returned it.
    m.MainDirectory = folders.mainDirectory + QLatin1Char('/');
    m.UserDocsDir = folders.documents;
    m.UsersDirectory = AddZLMCV(m.UserDocsDir);
    bool ok = !m.ProgDataDir.isEmpty() && !m.UsersDirectory.isEmpty();
    if (ok) {
        const auto stored = TextFile::readLines(QDir(m.ProgDataDir).filePath(kDirectoryFile));
        // The stored directory replaces the default without a check that it exists;
        // ReadDirectoryFile makes that check.
        if (stored && !stored->isEmpty()) m.UsersDirectory = stored->first();
    } else {
        ctx.display(QStringLiteral("Failed in Setup"));
    }
    // This runs even when ok is false, with whatever UsersDirectory holds then.
    QDir::setCurrent(m.UsersDirectory);
    return ok;
}

namespace {
// A second program for the directory ends before it writes anything there. Started
// unattended, nobody may see it: whoever started it and the running program's
// diagnostics log hear of it instead.
void refuseSecondProgram(AppContext& ctx, qint64 holder) {
    const QString text = alreadyRunningText(holder);
    // The exit code is set before reporting, so it holds whichever way the text is delivered.
    ctx.m.Exit = ExitCode::AlreadyRunning;
    writeStderrLine(JournalPriority::Error, QStringLiteral("corvane: ") + text);
    // An unattended start would leave a message box waiting for nobody, so the text goes to the
    // diagnostics log instead.
    if (ctx.m.Unattended)
        ctx.appendDiagnostics({ctx.timestamp() +
                               QStringLiteral("\tA second start (/StartLog) "
                                              "ended at once\t") +
                               text});
    else
        ctx.prompts.showMessage(text);
    // Not this program's directory: nothing on the way out writes there.
    ctx.m.UsersDirectory.clear();
    ctx.events.requestQuit();
}
} // namespace

bool ReadDirectoryFile(AppContext& ctx) {
    Model& m = ctx.m;
    // The program-data folder stays current while the directory file is handled; the user
    // directory becomes current only once its lock is held.
    QDir::setCurrent(m.ProgDataDir);
    const QString file = QDir(m.ProgDataDir).filePath(kDirectoryFile);
    if (QFileInfo::exists(file)) {
        const auto lines = TextFile::readLines(file);
        // The file exists but cannot be read, so the program ends instead of guessing a directory.
        if (!lines) {
            ctx.prompts.showMessage(QStringLiteral(
                "Directory file read error - Application closing.  Please contact Zelmark"));
            ctx.events.requestQuit();
            return false;
        }
        // An empty file gives an empty directory, which the check below rejects.
        m.UsersDirectory = lines->isEmpty() ? QString() : lines->first();
        if (!isExistingDir(m.UsersDirectory)) {
            ctx.prompts.showMessage(
                QStringLiteral("Error - selected directory (") + m.UsersDirectory +
                QStringLiteral(") does not exist!  Select an existing directory"));
            m.UsersDirectory.clear();
            // The user is sent to choose a directory, yet false still stops this start from going
            // on.
            DirectorySelectionClick(ctx);
            return false;
        }
    } else if (!TextFile::writeLines(file, {m.UsersDirectory})) {
        ctx.prompts.showMessage(QStringLiteral(
            "Directory file creation error - Application closing.  Please contact Zelmark"));
        ctx.events.requestQuit();
        return false;
    }
    qint64 holder = 0;
    // When the lock is held elsewhere, take reports the holder, which is passed on for the
    // message.
    if (!ctx.directoryLock.take(m.UsersDirectory, &holder)) {
        refuseSecondProgram(ctx, holder);
        return false;
    }
    QDir::setCurrent(m.UsersDirectory);
    ReadParityFile(ctx);
    return true;
}

QString directoryLabelText(const QString& path) {
    // An 80-character path gives 3 + 5 + 60 = 68 characters.
    if (path.size() <= 65) return path;
    return path.left(3) + QStringLiteral(" ... ") + path.right(60);
}

bool WriteStartLines(AppContext& ctx) {
    return ctx.appendDiagnostics(
        {ctx.timestamp() + QChar(' ') + VersionText() + QStringLiteral(" initiated"),
         QStringLiteral("Windows Version: ") + QSysInfo::prettyProductName(),
         QStringLiteral("User Directory: ") + ctx.m.UsersDirectory});
}

void WriteTerminatedLine(AppContext& ctx) {
    ctx.appendDiagnostics(
        {ctx.timestamp() + QChar(' ') + VersionText() + QStringLiteral(" terminated")});
}

QStringList welcomeBoxLines() {
    QStringList lines;
    // Nine lines of 55 spaces come first, so the box is pushed down the message area.
    for (int i = 0; i < 9; ++i)
        lines << QString(55, QChar(' '));
    lines << QStringLiteral("     **************************************************")
          << QStringLiteral("     *                                                *")
          << QStringLiteral("     *              Welcome, new user!                *")
          << QStringLiteral("     *                                                *")
          << QStringLiteral("     *        First, set up your configuration.       *")
          << QStringLiteral("     *      Use   Options: Meter / Param Selection    *")
          << QStringLiteral("     *      then                                      *")
          << QStringLiteral("     *            Options: Adapter / Meter Config     *")
          << QStringLiteral("     *                                                *")
          << QStringLiteral("     **************************************************");
    return lines;
}
