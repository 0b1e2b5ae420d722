/*
 * Checks TextFile's line reading and writing on files in a temporary folder. Every written line
 * ends in CR LF, an append first ends a torn last line, and reads accept UTF-8 or Latin-1 with any
 * line end. A rewrite that fails or is killed leaves the earlier file, and an append that hits a
 * size limit leaves only whole lines and no new empty file.
 */
#include "base/TextFile.h"

#include "support/FileSizeLimit.h"
#include "support/TempDir.h"

#include <QFileInfo>
#include <QTemporaryFile>

#include <gtest/gtest.h>

TEST(TextFile, AppendEndsATornLastLineFirst) {
    TempDir dir;
    dir.writeRaw("log.txt", "one\r\ntwo-torn");
    // The torn line gets its CR LF before the new lines, so two-torn stays a line of its own
    // instead of running into three.
    ASSERT_TRUE(TextFile::appendLines(dir.file("log.txt"), {"three", "four"}, true));
    EXPECT_EQ(dir.readRaw("log.txt"), "one\r\ntwo-torn\r\nthree\r\nfour\r\n");
    // A file that does not yet exist is created with nothing written ahead of its first line.
    ASSERT_TRUE(TextFile::appendLine(dir.file("new.txt"), "x"));
    EXPECT_EQ(dir.readRaw("new.txt"), "x\r\n");
}

TEST(TextFile, ReadsUtf8AndOldLatin1Leniently) {
    TempDir dir;
    dir.writeRaw("utf8.txt", "Z\xc3\xbcrich\r\nb");
    // 0xFC is not valid UTF-8, so this file must be read as Latin-1, where it is ü; a lone LF and
    // a lone CR each end a line, giving b and c.
    dir.writeRaw("latin1.txt", "Z\xfcrich\nb\rc");
    EXPECT_EQ(TextFile::readLines(dir.file("utf8.txt")),
              QStringList({QString::fromUtf8("Zürich"), "b"}));
    EXPECT_EQ(TextFile::readLines(dir.file("latin1.txt")),
              QStringList({QString::fromUtf8("Zürich"), "b", "c"}));
    // A missing file gives an empty optional rather than an empty list, so a caller can tell it
    // from an empty file.
    EXPECT_FALSE(TextFile::readLines(dir.file("missing.txt")).has_value());
    EXPECT_EQ(TextFile::readFirstLine(dir.file("utf8.txt")), QString::fromUtf8("Zürich"));
    EXPECT_FALSE(TextFile::readFirstLine(dir.file("missing.txt")).has_value());
}

TEST(TextFile, FailedRewriteKeepsThePreviousFile) {
    TempDir dir;
    ASSERT_TRUE(TextFile::writeLines(dir.file("cfg.txt"), {"a", "b"}));
    EXPECT_EQ(dir.readRaw("cfg.txt"), "a\r\nb\r\n");
    // A write into a folder that does not exist must fail without touching the cfg.txt already
    // written.
    EXPECT_FALSE(TextFile::writeLines(dir.file("no/such/folder/cfg.txt"), {"x"}));
    EXPECT_EQ(dir.readRaw("cfg.txt"), "a\r\nb\r\n");
}

TEST(TextFile, TemporaryCopiesOfKilledSavesGoAtTheNextSave) {
    TempDir dir;
    ASSERT_TRUE(TextFile::writeLines(dir.file("AdConfig.txt"), {"Ad2.nn"}));
    // Two saves killed before their rename, where the file system names its temporary files:
    // their copies carry Qt's temporary names.
    QStringList leftovers;
    for (int kill = 0; kill < 2; ++kill) {
        // Qt replaces the XXXXXX with a unique suffix; autoRemove is off so the copy outlives this
        // object, as a killed save's would.
        QTemporaryFile copy(dir.file("AdConfig.txt.XXXXXX"));
        copy.setAutoRemove(false);
        ASSERT_TRUE(copy.open());
        copy.write("Ad2.nn\r\n-30");
        leftovers << QFileInfo(copy.fileName()).fileName();
    }
    // Files of the user's and of other saves are no such copies.
    const QStringList kept{"AdConfig.txt.bak", "AdConfig.txt.ab12cd", "AdConfig.txt.AbCdEfG",
                           "SMS.txt.AbCdEf", "AdConfig.txtAbCdEf"};
    for (const QString& name : kept)
        dir.writeRaw(name, "mine");

    // The next save must both write the new content and remove the two leftovers.
    ASSERT_TRUE(TextFile::writeLines(dir.file("AdConfig.txt"), {"Ad2.nn", "-2000"}));
    EXPECT_EQ(dir.readRaw("AdConfig.txt"), "Ad2.nn\r\n-2000\r\n");
    for (const QString& name : leftovers)
        EXPECT_FALSE(dir.exists(name)) << qPrintable(name);
    for (const QString& name : kept)
        EXPECT_EQ(dir.readRaw(name), "mine") << qPrintable(name);
}

TEST(TextFile, AnAppendThatDoesNotFitLeavesOnlyWholeLinesAndSaysWhy) {
    TempDir dir;
    dir.writeRaw("log.txt", "header\r\n");
    {
        // After the 8-byte header, 12 bytes are left under the 20-byte limit, less than the 34
        // that the 32-character line plus CR LF needs.
        const FileSizeLimit full(20); // room for part of the next line only
        QString why;
        EXPECT_FALSE(TextFile::appendLine(dir.file("log.txt"), "a line longer than the room left",
                                          true, &why));
        EXPECT_EQ(why, "File too large");
        // Nothing of the refused line may remain, so the file stays at its header.
        EXPECT_EQ(dir.readRaw("log.txt"), "header\r\n");
        // A file the append created is not left behind empty.
        EXPECT_FALSE(
            TextFile::appendLine(dir.file("new.txt"), QString(30, QChar('x')), true, &why));
        EXPECT_FALSE(dir.exists("new.txt"));
    }
    // Once the limit's scope ends, appends succeed again and nothing of the failed line stands
    // before next.
    ASSERT_TRUE(TextFile::appendLine(dir.file("log.txt"), "next", true));
    EXPECT_EQ(dir.readRaw("log.txt"), "header\r\nnext\r\n");
}

TEST(TextFile, ALineBreakInsideALineBecomesASpace) {
    TempDir dir;
    // The program's own message break is LF CR; any CR or LF would split a record.
    ASSERT_TRUE(TextFile::appendLines(dir.file("d.txt"), {"a\n\rb", "c\r\nd", "e\nf\rg", "h"}));
    // LF CR, CR LF and a lone CR or LF each become one space, so the two-byte breaks in a and c
    // still leave a single space.
    EXPECT_EQ(dir.readRaw("d.txt"), "a b\r\nc d\r\ne f g\r\nh\r\n");
}
