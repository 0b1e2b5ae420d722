// Moving the user directory: what is copied for each answer, what is left alone when the
// choice changes nothing or cannot be written, and the stop script run by a real shell
// against hostile folder names.
#include "app/DirectorySelection.h"
#include "app/StopScript.h"

#include "support/PrivateMount.h"
#include "support/TempDir.h"
#include "support/TestPlatform.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <optional>

#include <unistd.h>

namespace {
class DirectorySelectionTest : public ::testing::Test {
protected:
    DirectorySelectionTest() {
        QDir().mkpath(root.file("old/Export"));
        QDir().mkpath(root.file("new"));
        QDir().mkpath(root.file("progdata"));
        // The recorded path ends in '/', the same form oldDir() gives. expectNothingChanged
        // compares against exactly this line.
        root.write("progdata/CVDirectory.txt", {oldDir()});
        // Each file holds "old <name>", for example old/ZLM.ini holds "old ZLM.ini". A later check
        // can then tell a copied file from one that was already in the new folder.
        for (const char* name :
             {"CVMLConfig.txt", "AdConfig.txt", "ZLMCD2009.txt", "PLDiagnostic.txt", "PLPW.txt",
              "ParityFile.txt", "SMS.txt", "ZLM.ini", "usage.xls", "report.xlsm", "Stoplog.sh",
              "CVML.txt", "Net485Config23.txt", "Net485Config33.txt", "Export/FD1.txt"})
            root.write(QString("old/") + name, {QString("old ") + name});
        QDir().mkpath(root.file("old/Archive")); // a folder is never copied
        // ProgDataDir ends in '/', as oldDir() does, because the code under test adds file names
        // such as CVDirectory.txt to it.
        app.m.ProgDataDir = root.file("progdata") + '/';
        app.m.UserDocsDir = root.file("docs");
        // This is the default answer of the folder prompt. The cancel, same-folder and line-break
        // tests overwrite it.
        app.prompts.directoryAnswer = root.file("new");
    }
    QString oldDir() const { return root.file("old") + '/'; }
    // Files and folders are listed together, sorted by name with case counting. So
    // "CVMLConfig.txt" comes before "Corvane.lock" ('V' sorts before 'o'), and "ZLM.ini" comes
    // before "report.xlsm".
    QStringList newFiles() const {
        return QDir(root.file("new"))
            .entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    }
    // Nothing moved: the old directory is still the one recorded and nothing was written.
    void expectNothingChanged() {
        EXPECT_EQ(root.lines("progdata/CVDirectory.txt"), QStringList({oldDir()}));
        EXPECT_EQ(root.lines("old/PLDiagnostic.txt"), QStringList({"old PLDiagnostic.txt"}));
        EXPECT_EQ(app.m.UsersDirectory, oldDir());
        // A false quit flag shows the program was not told to close.
        EXPECT_FALSE(app.events.quit);
    }

    TempDir root;
    TestApp app{root.file("old")};
};

// Both passes share one fixture. Each pass therefore restores the user directory, the quit flag,
// the lock on the old folder and an empty new folder before it clicks.
TEST_F(DirectorySelectionTest, AnsweringNoCopiesOnlyTheSettingsAndScripts) {
    for (bool newHasPassword : {false, true}) {
        SCOPED_TRACE(newHasPassword);
        app.m.UsersDirectory = oldDir();
        app.events.quit = false;
        // The move is expected to take this lock along, so it must be held on the old folder
        // first.
        ASSERT_TRUE(app.ctx.directoryLock.take(oldDir())); // the program holds its directory
        QDir(root.file("new")).removeRecursively();
        QDir().mkpath(root.file("new"));
        if (newHasPassword) root.write("new/PLPW.txt", {"its own"});
        root.write("new/ParityFile.txt", {"Even", "1"});
        // The single queued answer says No to "Copy log files to new location?".
        app.prompts.answers = {false};

        DirectorySelectionClick(app.ctx);

        // The lock went with the directory.
        EXPECT_EQ(newFiles(),
                  QStringList({"Corvane.lock", "PLDiagnostic.txt", "PLPW.txt", "ParityFile.txt",
                               "SMS.txt", "Stoplog.sh", "ZLM.ini", "report.xlsm", "usage.xls"}));
        // The lock file is now in the new folder, and none is left in the old one.
        EXPECT_FALSE(root.exists("old/Corvane.lock"));
        EXPECT_EQ(root.lines("new/PLPW.txt"),
                  QStringList({newHasPassword ? "its own" : "old PLPW.txt"}));
        EXPECT_EQ(root.lines("new/ParityFile.txt"), QStringList({"old ParityFile.txt"}));
        EXPECT_EQ(root.lines("new/ZLM.ini"), QStringList({"old ZLM.ini"}));
        EXPECT_EQ(root.readRaw("new/Stoplog.sh"),
                  (stopScriptLines(root.file("new"), false).join('\n') + '\n').toUtf8());
        EXPECT_EQ(root.lines("progdata/CVDirectory.txt"), QStringList({root.file("new")}));
        EXPECT_EQ(app.m.UsersDirectory, root.file("new"));
        EXPECT_EQ(QDir::current().absolutePath(), root.file("new"));
        EXPECT_TRUE(app.events.quit);
        const QStringList entry{"UserDirectory changed from " + oldDir(),
                                " to " + root.file("new") + " Copied: No"};
        // The new log is the copied line "old PLDiagnostic.txt" followed by the two-line entry. In
        // the old log the entry comes after its first two lines.
        EXPECT_EQ(root.lines("new/PLDiagnostic.txt").mid(1), entry);
        EXPECT_EQ(root.lines("old/PLDiagnostic.txt").mid(2), entry);
        // The first message is skipped. Only the copy question and the closing notice are checked,
        // in that order.
        EXPECT_EQ(app.prompts.messages.mid(1),
                  QStringList({"Copy log files to new location?",
                               "Corvane will now close so changes take effect - Please restart "
                               "it."}));
        // The old directory keeps everything.
        EXPECT_EQ(root.lines("old/ZLMCD2009.txt"), QStringList({"old ZLMCD2009.txt"}));
        app.prompts.messages.clear();
        // Clearing the messages and restoring the old log lets the next pass's mid(1) and mid(2)
        // checks see only that pass's output.
        root.write("old/PLDiagnostic.txt", {"old PLDiagnostic.txt"});
    }
}

// Compared with answering No, Yes also brings ZLMCD2009.txt, AdConfig.txt, CVMLConfig.txt and the
// Export folder. CVML.txt, the two Net485Config files and Archive still stay behind.
TEST_F(DirectorySelectionTest, AnsweringYesCopiesTheLogsAndExportsButNotTheProgramFiles) {
    root.write("old/ZLMCD2009.txt", {"CombDateTime\tF1\t", "2026-12-01 08:00:00\t12.5\t"});
    app.prompts.answers = {true};

    DirectorySelectionClick(app.ctx);

    EXPECT_EQ(newFiles(),
              QStringList({"AdConfig.txt", "CVMLConfig.txt", "Corvane.lock", "Export",
                           "PLDiagnostic.txt", "PLPW.txt", "ParityFile.txt", "SMS.txt",
                           "Stoplog.sh", "ZLM.ini", "ZLMCD2009.txt", "report.xlsm", "usage.xls"}));
    EXPECT_EQ(root.readRaw("new/ZLMCD2009.txt"), root.readRaw("old/ZLMCD2009.txt"));
    EXPECT_EQ(root.lines("new/Export/FD1.txt"), QStringList({"old Export/FD1.txt"}));
    // The old diagnostics log came along, and the entry follows it.
    EXPECT_EQ(root.lines("new/PLDiagnostic.txt").mid(0, 1), QStringList({"old PLDiagnostic.txt"}));
    EXPECT_EQ(root.lines("new/PLDiagnostic.txt").last(),
              " to " + root.file("new") + " Copied: Yes");
    // The message joins the path and the rest with "\n\r", in that order.
    EXPECT_TRUE(app.prompts.messages.contains("Files copied to " + root.file("new") + "\n\r" +
                                              " - this is now the Corvane Directory for user "
                                              "files"))
        << app.prompts.messages.join('|').toStdString();
    EXPECT_TRUE(app.events.quit);
}

TEST_F(DirectorySelectionTest, AFolderAnotherProgramLogsInIsRefusedBeforeAnythingMoves) {
    app.m.UsersDirectory = oldDir();
    ASSERT_TRUE(app.ctx.directoryLock.take(oldDir()));
    std::optional<TestApp> other{root.file("new")};
    ASSERT_TRUE(other->ctx.directoryLock.take(root.file("new")));
    DirectorySelectionClick(app.ctx);
    // Both apps run in this process, so the holder's process id is getpid().
    EXPECT_EQ(app.prompts.messages.last(),
              QString("Corvane is already running for this user directory (process %1): %2\n\r"
                      "Choose another folder - no changes made.")
                  .arg(::getpid())
                  .arg(root.file("new")));
    expectNothingChanged();
    // Only the other app's lock file is in the new folder.
    EXPECT_EQ(newFiles(), QStringList{"Corvane.lock"});
    EXPECT_TRUE(root.exists("old/Corvane.lock")) << "still held here";
    // Once that program has ended the move goes ahead.
    other.reset();
    // On the second attempt the folder is free, and the move goes ahead with No as the answer.
    app.prompts.answers = {false};
    DirectorySelectionClick(app.ctx);
    EXPECT_EQ(app.m.UsersDirectory, root.file("new"));
    EXPECT_FALSE(root.exists("old/Corvane.lock"));
}

// Each pass wipes the new folder. For both answers the MqttQueue files must turn up with the same
// bytes.
TEST_F(DirectorySelectionTest, RoundsWaitingForTheMqttBrokerGoWithTheLoggerEitherWay) {
    for (bool copyLogs : {false, true}) {
        SCOPED_TRACE(copyLogs);
        app.m.UsersDirectory = oldDir();
        QDir(root.file("new")).removeRecursively();
        QDir().mkpath(root.file("new"));
        root.write("old/MqttQueue/00000003.txt", {"1700000000000\tcorvane/pc/round\t{}"});
        root.write("old/MqttQueue/Delivered.txt", {"3 0"});
        app.prompts.answers = {copyLogs};
        DirectorySelectionClick(app.ctx);
        EXPECT_EQ(root.readRaw("new/MqttQueue/00000003.txt"),
                  root.readRaw("old/MqttQueue/00000003.txt"));
        EXPECT_EQ(root.lines("new/MqttQueue/Delivered.txt"), QStringList({"3 0"}));
    }
}

TEST_F(DirectorySelectionTest, ACopyThatFailsIsNamedAndTheOthersGoOn) {
    // A folder named ZLM.ini makes copying that one file fail. Files after it in the list, such as
    // usage.xls and SMS.txt, must still arrive.
    QDir().mkpath(root.file("new/ZLM.ini")); // a folder in the way of one file
    app.prompts.answers = {false};
    DirectorySelectionClick(app.ctx);
    EXPECT_TRUE(app.prompts.messages.contains("copy " + root.file("old/ZLM.ini") + " failed"))
        << app.prompts.messages.join('|').toStdString();
    EXPECT_EQ(root.lines("new/usage.xls"), QStringList({"old usage.xls"}));
    EXPECT_EQ(root.lines("new/SMS.txt"), QStringList({"old SMS.txt"}));
    EXPECT_TRUE(app.events.quit);
}

TEST_F(DirectorySelectionTest, CancelledOrUnchangedChoiceChangesNothing) {
    // The symlink resolves to the old folder. It is made once, before the loop.
    ASSERT_TRUE(QFile::link(root.file("old"), root.file("link")));
    struct Row {
        QString answer;
        QString message;
    };
    // An empty answer counts as a cancel. The old path with a slash, without one, and through the
    // link each count as the same directory.
    for (const Row& r : {Row{"", "Directory selection aborted"},
                         Row{oldDir(), "No new directory selected - no changes made."},
                         Row{root.file("old"), "No new directory selected - no changes made."},
                         Row{root.file("link"), "No new directory selected - no changes made."}}) {
        SCOPED_TRACE(r.answer.toStdString());
        app.prompts.messages.clear();
        app.prompts.directoryAnswer = r.answer;
        DirectorySelectionClick(app.ctx);
        EXPECT_EQ(app.prompts.messages.last(), r.message);
        // The prompt opens at the old directory every time.
        EXPECT_EQ(app.prompts.directoryStarts.last(), oldDir());
        expectNothingChanged();
        EXPECT_EQ(root.lines("old/ZLMCD2009.txt"), QStringList({"old ZLMCD2009.txt"}));
    }
    // After all four rows the new folder is still empty.
    EXPECT_TRUE(newFiles().isEmpty());
}

TEST_F(DirectorySelectionTest, AFolderThatCannotBeWrittenIsRefusedBeforeAnythingMoves) {
    // Root writes through permissions, so the folder gets a read-only file system of its
    // own; others are refused by its mode.
    std::optional<PrivateMount> readOnly;
    // Root ignores mode bits, so a read-only mount is needed to refuse writes to it.
    if (::geteuid() == 0) {
        readOnly.emplace(root.file("new"), MS_RDONLY, nullptr);
        if (!readOnly->mounted()) GTEST_SKIP() << "no mount namespace here";
    } else {
        // The owner gets read and search but no write.
        ASSERT_TRUE(QFile::setPermissions(root.file("new"), QFile::ReadOwner | QFile::ExeOwner));
    }
    app.prompts.answers = {true};

    DirectorySelectionClick(app.ctx);

    EXPECT_EQ(app.prompts.messages.last(), "Corvane cannot write in " + root.file("new") +
                                               "\n\rChoose a folder you may write to - no "
                                               "changes made.");
    // The refusal comes before the copy question is ever asked.
    EXPECT_FALSE(app.prompts.messages.contains("Copy log files to new location?"));
    expectNothingChanged();
    EXPECT_TRUE(newFiles().isEmpty());
}

TEST_F(DirectorySelectionTest, AFolderWhoseNameHoldsALineBreakIsRefused) {
    // CVDirectory.txt would hold the path on two lines, and the next start log elsewhere.
    for (const QString& name : {QString("new\nline"), QString("new\rreturn"), QString("a\r\nb")}) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(QDir().mkpath(root.file(name)));
        app.prompts.messages.clear();
        app.prompts.answers = {true};
        app.prompts.directoryAnswer = root.file(name);
        DirectorySelectionClick(app.ctx);
        EXPECT_EQ(app.prompts.messages.last(),
                  "The directory name holds a line break, which Corvane cannot record.\n\r"
                  "Choose or rename a folder without one - no changes made.");
        expectNothingChanged();
        EXPECT_TRUE(QDir(root.file(name)).isEmpty()) << "nothing copied there";
    }
}

// Runs the written script from another folder that has a flag file of its own.
TEST(StopScript, DeletesTheFlagFileOfItsOwnFolderWhateverTheFolderIsCalled) {
    // The names hold quotes, command substitution, a leading dash, "--", a newline followed by a
    // command, a backslash with a glob character, and non-ASCII text. A pwned file appearing would
    // show that text from the name was run as a command.
    TempDir root;
    QDir().mkpath(root.file("elsewhere"));
    for (const QString& name :
         {QString("Plant logs"), QString("it's \"quoted\""), QString("$(touch pwned)`touch pwned`"),
          QString("-rf"), QString("--"), QString("new\nline; rm -rf ~"), QString("back\\slash*"),
          QString("ünïcode ✓")}) {
        SCOPED_TRACE(name.toStdString());
        const QString dir = root.file(name);
        ASSERT_TRUE(QDir().mkpath(dir));
        ASSERT_TRUE(writeStopScript(dir));
        root.write(name + "/LoggerIsRunning.txt", {});
        // Both folders get a flag file, so deleting the wrong one can be detected.
        root.write("elsewhere/LoggerIsRunning.txt", {});
        EXPECT_TRUE(QFile::permissions(dir + "/Stoplog.sh") & QFile::ExeOwner);

        QProcess script;
        script.setWorkingDirectory(root.file("elsewhere"));
        script.start(dir + "/Stoplog.sh", {});
        // The script has up to 10 seconds to finish.
        ASSERT_TRUE(script.waitForFinished(10000));
        EXPECT_EQ(script.exitCode(), 0) << script.readAllStandardError().toStdString();
        EXPECT_FALSE(QFile::exists(dir + "/LoggerIsRunning.txt"));
        EXPECT_TRUE(QFile::exists(root.file("elsewhere/LoggerIsRunning.txt")));
        EXPECT_FALSE(QFile::exists(root.file("elsewhere/pwned")));
        EXPECT_FALSE(QFile::exists(dir + "/pwned"));
    }
}

TEST(StopScript, AFolderThatIsGoneDeletesNothingElse) {
    TempDir root;
    QDir().mkpath(root.file("gone"));
    ASSERT_TRUE(writeStopScript(root.file("gone")));
    // The script is moved out and its folder removed, so it cannot change into that folder.
    ASSERT_TRUE(QFile::rename(root.file("gone/Stoplog.sh"), root.file("Stoplog.sh")));
    QDir(root.file("gone")).removeRecursively();
    root.write("LoggerIsRunning.txt", {});
    QProcess script;
    script.setWorkingDirectory(root.path());
    script.start(root.file("Stoplog.sh"), {});
    ASSERT_TRUE(script.waitForFinished(10000));
    // A nonzero exit, with the flag file in the current folder still present, shows the script
    // stops instead of deleting where it was run.
    EXPECT_NE(script.exitCode(), 0);
    EXPECT_TRUE(QFile::exists(root.file("LoggerIsRunning.txt")));
}

TEST(StopScript, TheWindowsScriptChangesDriveAndFolderQuoted) {
    // For Windows, slashes become backslashes and '%' is doubled. So "50% & more" is written as
    // "50%% & more". The path is quoted and ends in a backslash, and cd /d changes the drive as
    // well.
    EXPECT_EQ(
        stopScriptLines("D:/Plant Logs/50% & more", true),
        QStringList({R"(cd /d "D:\Plant Logs\50%% & more\")", "del LoggerIsRunning.txt", "exit"}));
}
} // namespace
