// What a warning says and plays, the gateway's request and reply, the number check, and
// SMS.txt and SMSRegions.txt on disk.
#include "warnings/WarningText.h"
#include "warnings/SmsSettings.h"

#include "support/QtPrint.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {
// Builds settings with each choice as a "true" or "false" string, the form SmsSettings keeps them
// in.
SmsSettings watching(bool ool, bool nd, bool voice) {
    SmsSettings s;
    s.MOOL = ool ? "true" : "false";
    s.NDFM = nd ? "true" : "false";
    s.VoiceOn = voice ? "true" : "false";
    return s;
}

// In these cases, with voice on, each changed watched count gives its name sound and then
// Increased or Decreased, while an unchanged count gives none. With voice off, one tone is given:
// AlarmTone where a count rose, ClearTone where the only change was a fall. An unwatched count is
// left out of the text.
TEST(Warnings, TheChangedCountsAreDescribedWithTheirSounds) {
    struct Case {
        bool ool, nd, voice;
        int OOL, OOLBefore, ND, NDBefore;
        const char* text;
        QStringList sounds;
    };
    const Case cases[] = {
        {true,
         true,
         true,
         2,
         0,
         1,
         1,
         "Meters out of limits  UP  to 2   Meters not returning data same at 1",
         {"MOOL", "Increased"}},
        {true,
         true,
         false,
         2,
         0,
         1,
         1,
         "Meters out of limits  UP  to 2   Meters not returning data same at 1",
         {"AlarmTone"}},
        {true,
         true,
         true,
         0,
         3,
         2,
         0,
         "Meters out of limits down to 0   Meters not returning data  UP  to 2",
         {"MOOL", "Decreased", "MND", "Increased"}},
        {true,
         true,
         false,
         1,
         1,
         0,
         4,
         "Meters out of limits same at 1   Meters not returning data down to 0",
         {"ClearTone"}},
        {true, false, true, 3, 1, 0, 2, "Meters out of limits  UP  to 3   ", {"MOOL", "Increased"}},
        {false,
         true,
         true,
         3,
         1,
         0,
         2,
         "Meters not returning data down to 0",
         {"MND", "Decreased"}},
        {false, false, true, 3, 1, 0, 2, "", {}},
    };
    // alarmWarning takes now, then before, for each count; e.g. 0, 3, 2, 0 reads as out of limits
    // 3 to 0 and no data 0 to 2.
    for (const Case& c : cases) {
        const Warning w =
            alarmWarning(watching(c.ool, c.nd, c.voice), c.OOL, c.OOLBefore, c.ND, c.NDBefore);
        EXPECT_EQ(w.text, c.text);
        EXPECT_EQ(w.sounds, c.sounds) << c.text;
    }
}

// CVSS decides whether start and stop are told; with VoiceOn true a tone is still given, ClearTone
// for a start and AlarmTone for a stop.
TEST(Warnings, StartsAndStopsAreToldOnlyWhenWatchedAndAlwaysWithTones) {
    SmsSettings s;
    s.VoiceOn = "true";
    s.CVSS = "false";
    EXPECT_EQ(startStopWarning(s, true).text, "");
    s.CVSS = "true";
    EXPECT_EQ(startStopWarning(s, true).text, "logging started");
    EXPECT_EQ(startStopWarning(s, true).sounds, QStringList{"ClearTone"});
    EXPECT_EQ(startStopWarning(s, false).text, "logging stopped");
    EXPECT_EQ(startStopWarning(s, false).sounds, QStringList{"AlarmTone"});
}

TEST(Gateway, TheBodyHoldsTheFieldsInOrderEncodedButTheTestFlag) {
    // Fields come in the order username, password, msisdn, message, test flag. The first four are
    // percent-encoded, so & gives %26, = %3D, space %20, + %2B and % %25, and the flag is copied
    // as it is.
    EXPECT_EQ(gatewayBody("PlantOpsAcc", "p&ss=w rd", "441234123434",
                          "Zelmark Meters Corvane:   Message 1 of 10:  a+b 100%", "0"),
              "username=PlantOpsAcc&password=p%26ss%3Dw%20rd&msisdn=441234123434"
              "&message=Zelmark%20Meters%20Corvane%3A%20%20%20Message%201%20of%2010%3A%20%20"
              "a%2Bb%20100%25&test_always_succeed=0");
}

TEST(Gateway, RepliesAreSplitAtTheBars) {
    // The code is the text before the first bar, and only 0 counts as accepted; the description is
    // the second field, and afterCode is everything after the first bar.
    const GatewayReply ok = parseGatewayReply("0|IN_PROGRESS|12345");
    EXPECT_TRUE(ok.accepted());
    EXPECT_EQ(ok.description, "IN_PROGRESS");
    EXPECT_EQ(ok.afterCode, "IN_PROGRESS|12345");
    const GatewayReply refused = parseGatewayReply("23|invalid credentials|");
    EXPECT_FALSE(refused.accepted());
    EXPECT_EQ(refused.code, "23");
    EXPECT_EQ(refused.description, "invalid credentials");
    // With no bar at all, the reply is not accepted and afterCode is empty.
    const GatewayReply bare = parseGatewayReply("<html>");
    EXPECT_FALSE(bare.accepted());
    EXPECT_EQ(bare.afterCode, "");
}

TEST(SmsNumber, ElevenOrTwelveDigitsOnly) {
    // Outer spaces are trimmed; inner spaces, a plus sign, ten or thirteen digits, words, empty
    // text and full-width digits all fail.
    for (const char* good : {"441234123434", "12345678901", " 441234123434 "})
        EXPECT_TRUE(validSmsNumber(good)) << good;
    for (const char* bad : {"44123 4123434", "1234567890", "1234567890123", "+44123412343",
                            "Number to Call", "", "４４１２３４１２３４３４"})
        EXPECT_FALSE(validSmsNumber(bad)) << bad;
}

TEST(SmsFile, EveryByteValueSurvivesAndTheFileIsTheOwnersOnly) {
    TempDir dir;
    const QString path = dir.file("SMS.txt");
    SiteSettings site;
    SmsSettings written;
    QString all;
    // Every character from 1 to 255 in the password, and CR LF in the user name, must survive a
    // write and a read; the file must grant no group or other access.
    for (int b = 1; b < 256; ++b)
        all += QChar(b);
    written.APassword = all; // every byte, CR and LF included
    written.AUserName = "user\r\nname";
    written.MyNumber = "441234123434";
    written.Region = "UK";
    ASSERT_TRUE(writeSmsFile(path, site, written));
    EXPECT_EQ(QFile(path).permissions() &
                  (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions());
    const QByteArray raw = dir.readRaw("SMS.txt");
    // Exactly one CR LF per setting, so the CR and LF inside values are not written as they are.
    EXPECT_EQ(raw.count("\r\n"), SmsSettings::Count);
    // The number must not appear as plain text in the file.
    EXPECT_FALSE(raw.contains("441234123434")) << "scrambled";

    SmsSettings read;
    ASSERT_EQ(readSmsFile(path, site, read), SmsFileState::Read);
    for (int i = 0; i < SmsSettings::Count; ++i)
        EXPECT_EQ(*read.field(i), *written.field(i)) << i;

    // Two equal settings give two equal lines: each line starts from the key again.
    const QStringList lines = dir.lines("SMS.txt");
    EXPECT_EQ(lines[1], lines[2]); // NDFM and MOOL are both "true"
}

TEST(SmsFile, MissingOrDamagedFilesKeepWhatTheyCannotGive) {
    TempDir dir;
    const QString path = dir.file("SMS.txt");
    SiteSettings site;
    SmsSettings s;
    s.MyNumber = "unchanged";
    // A missing file returns Missing and leaves every setting as it was.
    EXPECT_EQ(readSmsFile(path, site, s), SmsFileState::Missing);
    EXPECT_EQ(s.MyNumber, "unchanged");

    SmsSettings written;
    written.MyNumber = "441234123434";
    written.Away = "true";
    writeSmsFile(path, site, written);
    // Keeps the first five lines, which hold MyNumber and Away but not Region, so the read is
    // Damaged, fills what those lines hold and leaves the rest.
    dir.write("SMS.txt", dir.lines("SMS.txt").mid(0, 5)); // cut after the fifth setting
    SmsSettings partial;
    partial.Region = "kept";
    EXPECT_EQ(readSmsFile(path, site, partial), SmsFileState::Damaged);
    EXPECT_EQ(partial.MyNumber, "441234123434");
    EXPECT_EQ(partial.Away, "true");
    EXPECT_EQ(partial.Region, "kept");
}

TEST(SmsFile, TheHoldOffLineIsOptionalAndAReaderOfTheFirstTwelveLinesIsNotHarmedByIt) {
    TempDir dir;
    const QString path = dir.file("SMS.txt");
    SiteSettings site;
    SmsSettings written;
    written.MyNumber = "441234123434";
    written.Region = "UK";
    written.VoiceOn = "false";
    written.HoldOffRounds = "5";
    ASSERT_TRUE(writeSmsFile(path, site, written));
    const QStringList lines = dir.lines("SMS.txt");
    // Twelve original lines followed by HoldOffRounds.
    ASSERT_EQ(lines.size(), 13);

    SmsSettings read;
    ASSERT_EQ(readSmsFile(path, site, read), SmsFileState::Read);
    EXPECT_EQ(read.holdOffRounds(), 5);

    // A reader of the twelve lines that every SMS.txt has had, as older programs read the
    // file line by line and stop there: the same settings, the added line left alone.
    SmsSettings older;
    older.HoldOffRounds = "untouched";
    // Reads only OriginalCount lines from index 0, so the thirteenth is never touched.
    ASSERT_TRUE(readSmsLines(lines, 0, SmsSettings::OriginalCount, site, older));
    for (int i = 0; i < SmsSettings::OriginalCount; ++i)
        EXPECT_EQ(*older.field(i), *written.field(i)) << i;
    EXPECT_EQ(older.HoldOffRounds, "untouched");

    // A file of the twelve lines alone, as older programs write it, reads as one round.
    dir.write("SMS.txt", lines.mid(0, SmsSettings::OriginalCount));
    SmsSettings fromOlder;
    fromOlder.HoldOffRounds = "7";
    ASSERT_EQ(readSmsFile(path, site, fromOlder), SmsFileState::Read);
    // A twelve-line file sets HoldOffRounds to "1", replacing the "7" it held before reading.
    EXPECT_EQ(fromOlder.HoldOffRounds, "1");
    EXPECT_EQ(fromOlder.MyNumber, "441234123434");
    EXPECT_EQ(fromOlder.Region, "UK");

    // What cannot be a number of rounds is taken as one.
    for (const char* stored : {"0", "100", "-3", "", "five", "2.5"}) {
        // holdOffRounds() takes the stored text as an integer only within 1..99; anything else,
        // including a fraction or empty text, gives 1.
        written.HoldOffRounds = stored;
        EXPECT_EQ(written.holdOffRounds(), 1) << stored;
    }
    written.HoldOffRounds = "99";
    EXPECT_EQ(written.holdOffRounds(), 99);
}

// Lines are read in pairs, name then address; a missing file gives an empty result.
TEST(SmsRegions, PairsOfNameAndAddress) {
    TempDir dir;
    dir.write("SMSRegions.txt",
              {"Intnational", "http://a.example/send", "UK", "http://b.example/send"});
    const auto regions = readSmsRegions(dir.file("SMSRegions.txt"));
    ASSERT_TRUE(regions);
    EXPECT_EQ(*regions, (QList<SmsRegion>{{"Intnational", "http://a.example/send"},
                                          {"UK", "http://b.example/send"}}));
    EXPECT_FALSE(readSmsRegions(dir.file("none.txt")));
}
TEST(HelpPictures, BothPicturesTheWindowLinksToAreShipped) {
    // Each picture must open, start with the standard PNG signature and be over 20000 bytes.
    for (const char* name : {"data/ZLMWarningMessagesKey.png", "data/ZLMBulkSMS.png"}) {
        QFile f(sourceFile(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name;
        const QByteArray bytes = f.readAll();
        EXPECT_TRUE(bytes.startsWith("\x89PNG\r\n\x1a\n")) << name;
        EXPECT_GT(bytes.size(), 20000) << name;
    }
}
} // namespace
