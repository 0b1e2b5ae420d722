/*
 * Checks the scrambling functions and the password file built on them. It covers round trips in
 * both key modes and every byte value in a stored password. It also checks that a missing or
 * unreadable file gives the default password with one message.
 */
#include "access/PasswordFile.h"

#include "base/Scramble.h"

#include "support/TempDir.h"
#include "support/TestPlatform.h"

#include <gtest/gtest.h>

TEST(PasswordFile, ScramblingRoundTripsAndHidesThePassword) {
    const QByteArray plain("HbRmYwKpeSupplement");
    for (bool advance : {false, true}) {
        // The same key and constants used both ways give back the plain text, in either mode.
        const QByteArray s = Encrypt(plain, 0x3C96, 52845, 22719, advance);
        EXPECT_NE(s, plain);
        EXPECT_EQ(Decrypt(s, 0x3C96, 52845, 22719, advance), plain);
    }
    // The password variant advances the key once first, so the two differ.
    EXPECT_NE(Encrypt(plain, 1, 2, 3, false), Encrypt(plain, 1, 2, 3, true));
}

TEST(PasswordFile, StoredPasswordReadsBack) {
    TempDir dir;
    TestApp app(dir.path());
    for (const QString& pw :
         {NoPasswordConstant, QString("Quintarbel"), QString("Blank"), QString()}) {
        ASSERT_TRUE(WritePWFile(app.ctx, pw));
        EXPECT_FALSE(dir.readRaw("PLPW.txt").contains("Supplement"));
        // Blank is stored but reads back as an empty string; the others read back as written.
        EXPECT_EQ(ReadPWFile(app.ctx), pw == "Blank" ? QString() : pw);
    }
    // Every byte value, CR, LF and NUL included, survives the file's one line.
    QString everyByte;
    for (int c = 0; c < 256; ++c)
        everyByte += QChar(c);
    ASSERT_TRUE(WritePWFile(app.ctx, everyByte));
    EXPECT_EQ(dir.lines("PLPW.txt").size(), 1);
    EXPECT_EQ(ReadPWFile(app.ctx), everyByte);
    EXPECT_TRUE(app.prompts.messages.isEmpty());
}

TEST(PasswordFile, MissingOrCorruptFileFallsBackToTheDefault) {
    struct Row {
        QByteArray content; // empty: no file
        QString message;
    };
    for (const Row& r : {Row{"", "Password File has been deleted - Password set to default"},
                         Row{"\r\n", "Password File corrupt - Password set to default"},
                         Row{"00ff\r\n", "Password File corrupt - Password set to default"}}) {
        TempDir dir;
        TestApp app(dir.path());
        // An empty row writes no file at all.
        if (!r.content.isEmpty()) dir.writeRaw("PLPW.txt", r.content);
        // Each case gives the default password, Quintarbel here, and exactly its own message.
        EXPECT_EQ(ReadPWFile(app.ctx), "Quintarbel");
        EXPECT_EQ(app.prompts.messages, QStringList({r.message}));
        EXPECT_EQ(ReadPWFile(app.ctx), "Quintarbel"); // now stored
    }
}
