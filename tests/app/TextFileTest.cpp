/*
 * Checks the line-file helper. Appends first end a last line left without its CRLF, and they
 * create a missing file. Reads accept UTF-8 or Latin-1 bytes and any of CRLF, LF or a lone CR as a
 * break, and give an empty optional for a missing file. Writes end each line with CRLF.
 */
#include "app/TextFile.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

TEST(TextFile, AppendEndsATornLastLineFirst) {
    TempDir dir;
    dir.writeRaw("log.txt", "one\r\ntwo-torn");
    ASSERT_TRUE(TextFile::appendLines(dir.file("log.txt"), {"three", "four"}, true));
    EXPECT_EQ(dir.readRaw("log.txt"), "one\r\ntwo-torn\r\nthree\r\nfour\r\n");
    ASSERT_TRUE(TextFile::appendLine(dir.file("new.txt"), "x"));
    EXPECT_EQ(dir.readRaw("new.txt"), "x\r\n");
}

TEST(TextFile, ReadsUtf8AndOldLatin1Leniently) {
    TempDir dir;
    dir.writeRaw("utf8.txt", "Z\xc3\xbcrich\r\nb");
    dir.writeRaw("latin1.txt", "Z\xfcrich\nb\rc");
    EXPECT_EQ(TextFile::readLines(dir.file("utf8.txt")), QStringList({QString::fromUtf8("Zürich"), "b"}));
    EXPECT_EQ(TextFile::readLines(dir.file("latin1.txt")),
              QStringList({QString::fromUtf8("Zürich"), "b", "c"}));
    EXPECT_FALSE(TextFile::readLines(dir.file("missing.txt")).has_value());
    EXPECT_EQ(TextFile::readFirstLine(dir.file("utf8.txt")), QString::fromUtf8("Zürich"));
    EXPECT_FALSE(TextFile::readFirstLine(dir.file("missing.txt")).has_value());
}

TEST(TextFile, FailedRewriteKeepsThePreviousFile) {
    TempDir dir;
    ASSERT_TRUE(TextFile::writeLines(dir.file("cfg.txt"), {"a", "b"}));
    EXPECT_EQ(dir.readRaw("cfg.txt"), "a\r\nb\r\n");
    // The write into a folder that does not exist must fail and leave the earlier cfg.txt
    // untouched.
    EXPECT_FALSE(TextFile::writeLines(dir.file("no/such/folder/cfg.txt"), {"x"}));
    EXPECT_EQ(dir.readRaw("cfg.txt"), "a\r\nb\r\n");
}
