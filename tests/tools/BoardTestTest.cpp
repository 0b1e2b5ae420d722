// The board and adapter test's settings file, addresses and usage wait.
#include "tools/BoardTest.h"

#include "support/QtPrint.h"

#include <gtest/gtest.h>

namespace {
TEST(BoardTest, SettingsRoundTripAndFlagsAreReadLeniently) {
    BoardTestSettings s;
    s.meter = "7";
    s.address = "192.168.1.57";
    s.adapterType = "NET485";
    s.configure = true;
    s.checkUsage = false;
    s.targetFlow = "12.5";
    s.LastMeterNo = 7;
    s.LastFlow = 125;
    const QStringList lines = boardSettingsLines(s);
    // Flags are written as -1 for true and 0 for false, and the last two lines carry the reference
    // meter and flow.
    EXPECT_EQ(lines, QStringList({"7", "192.168.1.57", "NET485", "-1", "0", "12.5", "7", "125"}));
    const auto back = parseBoardSettings(lines);
    ASSERT_TRUE(back);
    // Writing out the parsed result gives the same lines back, so a round trip loses nothing.
    EXPECT_EQ(boardSettingsLines(*back), lines);
    // The words True and False are also read as flags.
    const auto words = parseBoardSettings({"1", "COM4", "X2", "True", "False", "500", "-1", "0"});
    ASSERT_TRUE(words);
    EXPECT_TRUE(words->configure);
    EXPECT_FALSE(words->checkUsage);
    // A flag that is neither a number nor True/False fails the whole parse.
    EXPECT_FALSE(parseBoardSettings({"1", "COM4", "X2", "maybe", "0", "500", "-1", "0"}));
    // Too few lines fail as well.
    EXPECT_FALSE(parseBoardSettings({"1", "COM4"}));
}

TEST(BoardTest, AddressesAreTidiedAndChecked) {
    const struct {
        const char* typed;
        const char* tidied;
        bool valid, serial;
    } cases[] = {{"com 4", "COM4", true, true},
                 {"COM246", "COM246", true, true},
                 {"COM0", "COM0", false, true},
                 {"com300", "COM300", false, true},
                 {"192.168.1.57", "192.168.1.57", true, false},
                 {"192.168.1", "192.168.1", false, false},
                 {"192.168.1.300", "192.168.1.300", false, false}};
    for (const auto& c : cases) {
        QString address = c.typed;
        // Starts false in each case, so the serial cases show that the function sets it.
        bool serial = false;
        EXPECT_EQ(normaliseBoardAddress(address, serial), c.valid) << c.typed;
        EXPECT_EQ(address, c.tidied);
        EXPECT_EQ(serial, c.serial) << c.typed;
    }
}

TEST(BoardTest, TheUsageWaitIsTheTimeForThreeUnits) {
    // The wait is inversely proportional to the flow: 500 gives 3600 ms and 5 gives 360000 ms, and
    // both products are 1,800,000.
    EXPECT_EQ(usageWaitMs(500), 3600);
    EXPECT_EQ(usageWaitMs(5), 360000);
}
} // namespace
