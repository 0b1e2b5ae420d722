/*
 * Exercises the startup sequence against a temporary folder tree. Each fixture test points
 * PlatformFolders at subfolders of a TempDir, calls NewlyInstalled and then ReadDirectoryFile on a
 * TestApp context, and checks the resulting folders, files, prompt messages and quit flag.
 * ReadDirectoryFile is only reached after NewlyInstalled succeeds. TestApp records prompts, memo
 * lines and events, and prompts.directoryAnswer sets what the directory chooser returns. The
 * standalone tests cover label shortening, welcome box text, diagnostic log lines and folder
 * lookup from the environment.
 */
#include "app/Startup.h"
#include "base/Version.h"

#include "support/TempDir.h"
#include "support/TestPlatform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {
// Members initialise in declaration order, so root must come before folders, which is built from
// it.
class StartupTest : public ::testing::Test {
protected:
    TempDir root;
    TestApp app;
    // The first test shows that "all" ends up holding program data and "docs" holding the default
    // user directory.
    PlatformFolders folders{root.file("all"), root.file("docs"), root.file("data")};

    // The trailing slash is part of the expected value, and the checks compare strings exactly.
    QString defaultUserDir() const { return root.file("docs/Zelmark/Corvane/"); }
    QString directoryFile() const { return root.file("all/Zelmark/Corvane/CVDirectory.txt"); }
    // Writes path as the only line of the directory file, as an earlier run would have left it.
    void storeDirectory(const QString& path) {
        QDir().mkpath(root.file("all/Zelmark/Corvane"));
        root.write("all/Zelmark/Corvane/CVDirectory.txt", {path});
    }
};

// On an empty tree no directory file exists yet, so the default user directory is stored and used
// without any prompt.
TEST_F(StartupTest, FirstStartCreatesBothFolderPairsAndTheDirectoryFile) {
    ASSERT_TRUE(NewlyInstalled(app.ctx, folders));
    ASSERT_TRUE(ReadDirectoryFile(app.ctx));

    EXPECT_TRUE(QFileInfo(root.file("all/Zelmark/Corvane")).isDir());
    EXPECT_TRUE(QFileInfo(root.file("docs/Zelmark/Corvane")).isDir());
    EXPECT_EQ(app.m.ProgDataDir, root.file("all/Zelmark/Corvane/"));
    EXPECT_EQ(app.m.UsersDirectory, defaultUserDir());
    EXPECT_EQ(root.lines("all/Zelmark/Corvane/CVDirectory.txt"), QStringList({defaultUserDir()}));
    // Compares absolute paths because defaultUserDir ends in a slash and QDir::current does not.
    EXPECT_EQ(QDir::current().absolutePath(), QDir(defaultUserDir()).absolutePath());
    // The parity file is made with its defaults on the way.
    EXPECT_EQ(root.lines("docs/Zelmark/Corvane/ParityFile.txt"), QStringList({"None", "2"}));
    EXPECT_TRUE(app.prompts.messages.isEmpty());
    EXPECT_FALSE(app.events.quit);
}

// The stored path is used exactly as written, with no trailing slash added, and the parity file is
// created there.
TEST_F(StartupTest, StoredDirectoryIsTheUserDirectory) {
    QDir().mkpath(root.file("elsewhere"));
    storeDirectory(root.file("elsewhere"));
    ASSERT_TRUE(NewlyInstalled(app.ctx, folders));
    ASSERT_TRUE(ReadDirectoryFile(app.ctx));
    EXPECT_EQ(app.m.UsersDirectory, root.file("elsewhere"));
    EXPECT_TRUE(root.exists("elsewhere/ParityFile.txt"));
}

// "gone" is never created and no directoryAnswer is set, so the chooser is aborted and the stored
// line stays as it was.
TEST_F(StartupTest, DeletedStoredDirectoryAsksForAnotherAndEnds) {
    storeDirectory(root.file("gone"));
    ASSERT_TRUE(NewlyInstalled(app.ctx, folders));
    EXPECT_FALSE(ReadDirectoryFile(app.ctx));

    // Guarantees that indexing [1] and last() below is in range.
    ASSERT_GE(app.prompts.messages.size(), 3);
    EXPECT_EQ(app.prompts.messages[0], "Error - selected directory (" + root.file("gone") +
                                           ") does not exist!  Select an existing directory");
    EXPECT_TRUE(app.prompts.messages[1].startsWith("Choose a directory to store Corvane files."));
    // The chooser opens once, starting at the documents folder.
    EXPECT_EQ(app.prompts.directoryStarts, QStringList({root.file("docs")}));
    EXPECT_EQ(app.prompts.messages.last(), "Directory selection aborted");
    EXPECT_EQ(root.lines("all/Zelmark/Corvane/CVDirectory.txt"), QStringList({root.file("gone")}));
}

TEST_F(StartupTest, DirectoryChosenAfterTheStoredOneVanishedIsUsedNextTime) {
    storeDirectory(root.file("gone"));
    QDir().mkpath(root.file("fresh"));
    app.prompts.directoryAnswer = root.file("fresh");
    ASSERT_TRUE(NewlyInstalled(app.ctx, folders));
    // Even after a valid choice the call returns false and the program is told to quit, so the new
    // directory is only used on the next start.
    EXPECT_FALSE(ReadDirectoryFile(app.ctx));

    EXPECT_TRUE(app.events.quit);
    EXPECT_EQ(root.lines("all/Zelmark/Corvane/CVDirectory.txt"), QStringList({root.file("fresh")}));
    EXPECT_TRUE(app.prompts.messages.contains(root.file("fresh") +
                                              " is now the Corvane Directory for user files"));
    EXPECT_EQ(app.prompts.messages.last(),
              "Corvane will now close so changes take effect - Please restart it.");
    const QStringList entry = root.lines("fresh/PLDiagnostic.txt");
    // The first line of the entry is not checked here.
    ASSERT_EQ(entry.size(), 3);
    EXPECT_EQ(entry[1], "UserDirectory changed from ");
    EXPECT_EQ(entry[2], " to " + root.file("fresh") + " Copied: No");
}

TEST_F(StartupTest, UnreadableDirectoryFileEndsTheProgram) {
    // mkpath on the file's path creates a folder with that name.
    QDir().mkpath(directoryFile()); // exists, but cannot be read as a file
    ASSERT_TRUE(NewlyInstalled(app.ctx, folders));
    EXPECT_FALSE(ReadDirectoryFile(app.ctx));
    EXPECT_EQ(
        app.prompts.messages,
        QStringList({"Directory file read error - Application closing.  Please contact Zelmark"}));
    EXPECT_TRUE(app.events.quit);
}

TEST_F(StartupTest, DirectoryFileThatCannotBeCreatedEndsTheProgram) {
    QDir().mkpath(root.file("all/Zelmark/Corvane"));
    // A dangling link: the file does not exist and cannot be written through it.
    ASSERT_TRUE(QFile::link(root.file("nowhere/at/all.txt"), directoryFile()));
    ASSERT_TRUE(NewlyInstalled(app.ctx, folders));
    EXPECT_FALSE(ReadDirectoryFile(app.ctx));
    EXPECT_EQ(app.prompts.messages,
              QStringList({"Directory file creation error - Application closing.  Please contact "
                           "Zelmark"}));
    EXPECT_TRUE(app.events.quit);
}

TEST_F(StartupTest, FoldersThatCannotBeMadeFailSetup) {
    // A plain file named "all" blocks creation of all/Zelmark/Corvane, and the failure is reported
    // through memo rather than prompts.
    root.write("all", {"a file, not a folder"});
    EXPECT_FALSE(NewlyInstalled(app.ctx, folders));
    EXPECT_EQ(app.memo.lines, QStringList({"Failed in Setup"}));
}

TEST(StartupText, LongDirectoriesAreShortenedForTheLabel) {
    const QString p70 = "/home/" + QString(64, QChar('x'));
    // p70 has 6 + 64 = 70 characters and becomes its first 3, " ... " and its last 60, which is 68
    // characters; a 65-character path is returned unchanged.
    EXPECT_EQ(directoryLabelText(p70), "/ho ... " + p70.right(60));
    EXPECT_EQ(directoryLabelText(p70.left(65)), p70.left(65));
}

TEST(StartupText, WelcomeBoxIsNineBlankLinesAndTenBoxLines) {
    const QStringList lines = welcomeBoxLines();
    ASSERT_EQ(lines.size(), 19);
    for (const QString& l : lines)
        EXPECT_EQ(l.size(), 55) << l.toStdString();
    // Index 11 falls in the box part, which starts at index 9 after the nine blank lines.
    EXPECT_EQ(lines[11], "     *              Welcome, new user!                *");
}

TEST(StartupText, StartAndEndLinesOfTheDiagnosticsLog) {
    TempDir dir;
    // The log is read back from dir, and TestApp's fixed clock gives the start and end lines the
    // same timestamp.
    TestApp app(dir.path());
    ASSERT_TRUE(WriteStartLines(app.ctx));
    WriteTerminatedLine(app.ctx);
    const QStringList lines = dir.lines("PLDiagnostic.txt");
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], "01/06/2022 08:30:15 " + VersionText() + " initiated");
    EXPECT_TRUE(lines[1].startsWith("Windows Version: "));
    // "Windows Version: " is 17 characters, so this checks that some text follows it.
    EXPECT_GT(lines[1].size(), 17);
    EXPECT_EQ(lines[2], "User Directory: " + app.m.UsersDirectory);
    EXPECT_EQ(lines[3], "01/06/2022 08:30:15 " + VersionText() + " terminated");
}

// qputenv changes the whole process environment. XDG_CONFIG_HOME is unset so that it cannot affect
// the documents result.
TEST(StartupFolders, AllUsersProfileAndDocumentsComeFromTheEnvironment) {
    TempDir dir;
    qputenv("ALLUSERSPROFILE", dir.file("programdata").toLocal8Bit());
    qputenv("HOME", dir.path().toLocal8Bit());
    qunsetenv("XDG_CONFIG_HOME");
    QDir().mkpath(dir.file("bin/data"));
    const PlatformFolders f = platformFolders(dir.file("bin"));
    EXPECT_EQ(f.allUsersProfile, dir.file("programdata"));
    EXPECT_EQ(f.documents, dir.file("Documents"));
    EXPECT_EQ(f.mainDirectory, dir.file("bin/data"));
    // Without a data folder inside the binary folder, the main directory falls back to
    // share/corvane beside it.
    EXPECT_EQ(platformFolders(dir.file("prefix/bin")).mainDirectory,
              dir.file("prefix/share/corvane"));
}
} // namespace
