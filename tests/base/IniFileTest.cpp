/*
 * Checks IniFile. Section and key names match in any case, and a saved value reads back. A file
 * loaded and saved again keeps its comment lines with their sections. Damaged lines, bad numbers
 * or a missing file give the caller's default.
 */
#include "base/IniFile.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

TEST(IniFile, NamesMatchWithoutCaseAndValuesRoundTrip) {
    TempDir dir;
    IniFile ini;
    ini.setValue("Preferences", "SaveSettings", "1");
    ini.setValue("ADConfig", "Top", "12");
    ini.setValue("adconfig", "TOP", "14"); // the same key
    ASSERT_TRUE(ini.save(dir.file("ZLM.ini")));

    const IniFile back = IniFile::load(dir.file("ZLM.ini"));
    EXPECT_EQ(back.intValue("AdConfig", "Top", -1), 14);
    EXPECT_EQ(back.intValue("PREFERENCES", "savesettings", -1), 1);
    EXPECT_EQ(back.intValue("CVMain", "Top", -1), -1);
    // Saving keeps the spelling a section and key were first given and puts an empty line between
    // sections.
    EXPECT_EQ(dir.lines("ZLM.ini"),
              QStringList({"[Preferences]", "SaveSettings=1", "", "[ADConfig]", "Top=14"}));
}

TEST(IniFile, ARewrittenFileKeepsItsNotes) {
    TempDir dir;
    dir.write("Corvane.ini",
              {"; this site's settings", "[SerialPorts]", "# the USB adapter", "COM1=/dev/ttyUSB0",
               "Baud=9600", "[Security]", "; keep secret", "Addend=3"});
    IniFile ini = IniFile::load(dir.file("Corvane.ini"));
    EXPECT_EQ(ini.keys("SerialPorts"), QStringList({"COM1", "Baud"}));
    ini.setValue("SerialPorts", "Baud", "19200");
    ini.remove("serialports", "com1");
    ini.setValue("ModbusTcp", "Port", "5502");
    ASSERT_TRUE(ini.save(dir.file("Corvane.ini")));
    // A blank line is added after the leading note and between sections; the new section goes at
    // the end.
    EXPECT_EQ(dir.lines("Corvane.ini"),
              QStringList({"; this site's settings", "", "[SerialPorts]", "# the USB adapter",
                           "Baud=19200", "", "[Security]", "; keep secret", "Addend=3", "",
                           "[ModbusTcp]", "Port=5502"}));
}

TEST(IniFile, DamagedOrMissingFilesGiveDefaults) {
    TempDir dir;
    // Only the closed [CVMain] header and Left give anything. The others are a key before any
    // section, an unclosed header, a line without '=', a number that does not parse and an empty
    // key. Left is read with its spaces trimmed.
    dir.write("bad.ini", {"Top=3", "[CVMain", "garbage", "[CVMain]", "Top=abc", "=5", "Left = 7 "});
    const IniFile ini = IniFile::load(dir.file("bad.ini"));
    EXPECT_EQ(ini.intValue("CVMain", "Top", -1), -1);
    EXPECT_EQ(ini.intValue("CVMain", "Left", -1), 7);
    EXPECT_EQ(IniFile::load(dir.file("none.ini")).value("a", "b", "def"), "def");
}
