#include "base/SiteSettings.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace {
SiteSettings load(const TempDir& dir, const QStringList& lines) {
    dir.write("Corvane.ini", lines);
    return SiteSettings::load(dir.path());
}
} // namespace

TEST(SiteSettings, UnusableValuesFallBackToTheDefaultAndAreNamed) {
    TempDir dir;
    struct Row {
        QStringList lines;
        QString problem; // empty: nothing to report
    };
    const Row rows[] = {
        {{"[ModbusTcp]", "Port=abc"}, "[ModbusTcp] Port=abc is not a usable value - 502 used"},
        {{"[ModbusTcp]", "Port=99999"}, "[ModbusTcp] Port=99999 is not a usable value - 502 used"},
        {{"[ModbusTcp]", "Port=0"}, "[ModbusTcp] Port=0 is not a usable value - 502 used"},
        {{"[ModbusTcp]", "AltPort=-3"}, "[ModbusTcp] AltPort=-3 is not a usable value - 503 used"},
        {{"[SerialPorts]", "Baud=12345"},
         "[SerialPorts] Baud=12345 is not a usable value - 9600 used"},
        {{"[SerialPorts]", "COM1="}, "[SerialPorts] COM1= is not a usable value - /dev/ttyS0 used"},
        {{"[Security]", "Addend=70000"},
         "[Security] Addend=70000 is not a usable value - 22719 used"},
        {{"[ModbusTcp]", "Port=1502", "[SerialPorts]", "Baud=19200", "COM2=/dev/ttyUSB0"}, ""},
        {{"[Security]", "SettingsKey=0x1234"}, ""},
        {{"[Logging]", "AdaptersInTurn=yes"},
         "[Logging] AdaptersInTurn=yes is not a usable value - false used"},
        {{"[Logging]", "AdaptersInTurn=False"}, ""},
        {{}, ""},
    };
    for (const Row& r : rows) {
        const SiteSettings s = load(dir, r.lines);
        EXPECT_EQ(s.problems, r.problem.isEmpty() ? QStringList() : QStringList{r.problem})
            << r.lines.join(' ').toStdString();
    }
    const SiteSettings bad =
        load(dir, {"[ModbusTcp]", "Port=99999", "[SerialPorts]", "Baud=12345", "COM1="});
    EXPECT_EQ(bad.modbusTcpPort, 502);
    EXPECT_EQ(bad.baud, 9600);
    EXPECT_EQ(bad.serialDevice(1), "/dev/ttyS0");
    EXPECT_FALSE(bad.adaptersInTurn);
    EXPECT_FALSE(load(dir, {"[Logging]", "AdaptersInTurn=yes"}).adaptersInTurn);
    EXPECT_TRUE(load(dir, {"[Logging]", "AdaptersInTurn=TRUE"}).adaptersInTurn);
    const SiteSettings good = load(dir, {"[ModbusTcp]", "Port=1502", "[SerialPorts]", "Baud=19200",
                                         "COM2=/dev/ttyUSB0", "[Security]", "SettingsKey=0x1234"});
    EXPECT_EQ(good.modbusTcpPort, 1502);
    EXPECT_EQ(good.baud, 19200);
    EXPECT_EQ(good.serialDevice(2), "/dev/ttyUSB0");
    EXPECT_EQ(good.settingsKey, 0x1234);
}
