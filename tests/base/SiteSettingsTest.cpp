/*
 * Checks SiteSettings::load against Corvane.ini files written into a temporary folder. Each
 * unusable value falls back to its default and adds one line to problems naming its section, key,
 * value and the default used, while usable values are taken as written. The report settings are
 * checked for their defaults, for a full set of values and for three bad ones.
 */
#include "base/SiteSettings.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace {
// Overwrites Corvane.ini in the same folder before each load, so one TempDir serves every row and
// each load sees only that row's lines.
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
    // A port of 0 or above 65535 is refused just as text is; for AdaptersInTurn, yes is refused
    // while False and, below, TRUE both read.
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
    // Each row loads on its own, so problems must hold exactly that row's one complaint, or none
    // when the expected text is empty.
    for (const Row& r : rows) {
        const SiteSettings s = load(dir, r.lines);
        EXPECT_EQ(s.problems, r.problem.isEmpty() ? QStringList() : QStringList{r.problem})
            << r.lines.join(' ').toStdString();
    }
    // Refused values must also read back as their defaults, not only be reported: COM1= leaves
    // serialDevice(1) at /dev/ttyS0.
    const SiteSettings bad =
        load(dir, {"[ModbusTcp]", "Port=99999", "[SerialPorts]", "Baud=12345", "COM1="});
    EXPECT_EQ(bad.modbusTcpPort, 502);
    EXPECT_EQ(bad.baud, 9600);
    EXPECT_EQ(bad.serialDevice(1), "/dev/ttyS0");
    EXPECT_FALSE(bad.adaptersInTurn);
    EXPECT_FALSE(load(dir, {"[Logging]", "AdaptersInTurn=yes"}).adaptersInTurn);
    EXPECT_TRUE(load(dir, {"[Logging]", "AdaptersInTurn=TRUE"}).adaptersInTurn);
    // SettingsKey=0x1234 is read as hexadecimal, so settingsKey must equal 4660.
    const SiteSettings good = load(dir, {"[ModbusTcp]", "Port=1502", "[SerialPorts]", "Baud=19200",
                                         "COM2=/dev/ttyUSB0", "[Security]", "SettingsKey=0x1234"});
    EXPECT_EQ(good.modbusTcpPort, 1502);
    EXPECT_EQ(good.baud, 19200);
    EXPECT_EQ(good.serialDevice(2), "/dev/ttyUSB0");
    EXPECT_EQ(good.settingsKey, 0x1234);
}

TEST(SiteSettings, ReportSettingsAreReadWithTheirDefaults) {
    TempDir dir;
    // With no settings, shifts start at 06:00, 14:00 and 22:00, and equal from and to times mean
    // no non-production window.
    const ReportSettings defaults = load(dir, {}).report;
    EXPECT_EQ(defaults.shiftStarts, (QList<QTime>{QTime(6, 0), QTime(14, 0), QTime(22, 0)}));
    EXPECT_EQ(defaults.nonProductionFrom, defaults.nonProductionTo); // none
    EXPECT_FALSE(defaults.weekendNonProduction);
    EXPECT_EQ(defaults.costPer1000(), 0);

    const SiteSettings s =
        load(dir, {"[Report]", "Shifts=07:00, 19:00", "NonProduction=22:00-06:00",
                   "WeekendNonProduction=true", "EnergyPrice=0.25", "SpecificPower=120"});
    EXPECT_TRUE(s.problems.isEmpty()) << s.problems.join('\n').toStdString();
    EXPECT_EQ(s.report.shiftStarts, (QList<QTime>{QTime(7, 0), QTime(19, 0)}));
    EXPECT_EQ(s.report.nonProductionFrom, QTime(22, 0));
    EXPECT_EQ(s.report.nonProductionTo, QTime(6, 0));
    EXPECT_TRUE(s.report.weekendNonProduction);
    // EnergyPrice 0.25 with SpecificPower 120 must give 30, which is 0.25 × 120.
    EXPECT_DOUBLE_EQ(s.report.costPer1000(), 30);

    // Five shift starts, a NonProduction value with no second time and a negative PricePer1000
    // each add one problem, three in all, and the refused shifts keep the default three.
    const SiteSettings bad = load(dir, {"[Report]", "Shifts=1:00,2:00,3:00,4:00,5:00",
                                        "NonProduction=22:00", "PricePer1000=-1"});
    EXPECT_EQ(bad.report.shiftStarts, defaults.shiftStarts);
    EXPECT_EQ(bad.problems.size(), 3);
}
