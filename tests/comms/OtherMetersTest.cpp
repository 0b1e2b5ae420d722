/*
 * Tests reading meters from a file of tab-separated lines, each holding a meter number, a name and
 * a value. SetUp gives the model one OTH adapter whose three meters are numbered 12, 13 and 14.
 * valueOf opens the OTHERMETERS adapter and asks it for one meter by number. The tests cover the
 * first matching line winning, the locale's decimal separator, bad lines and a missing file.
 */
#include "CommsFixture.h"

namespace {
class OtherMetersTest : public CommsFixture {
protected:
    void SetUp() override {
        Ad ad;
        ad.AdType = "OTH";
        ad.MeterCount = 3;
        ad.sizeMeters();
        ad.Number = {12, 13, 14};
        app.m.Ads = {ad};
        app.m.AdCount = 1;
    }
    // The value of the adapter's meter k, read through the link as a round reads it.
    double valueOf(int k) {
        if (!openAdapter("OTHERMETERS")) return NoValue;
        // An index past the three meters asks for 99, a number that no line holds.
        const int number = k < 3 ? app.m.Ads[0].Number[size_t(k)] : 99;
        return adapter->ask(readingRequest(number, 0, 1, "E", 4)).reading;
    }
};

TEST_F(OtherMetersTest, ValueOfTheFirstMatchingLine) {
    dir.write("OtherMeters.txt", {"14\tFirst\t1.25", "12\tBoiler\t3.5", "14\tSecond\t9"});
    EXPECT_EQ(valueOf(0), 3.5f);
    EXPECT_EQ(valueOf(1), NoValue) << "meter 13 has no line";
    EXPECT_EQ(valueOf(2), 1.25f);
    EXPECT_EQ(valueOf(3), NoValue) << "no such meter";
    EXPECT_TRUE(app.prompts.messages.isEmpty());
}

TEST_F(OtherMetersTest, ValuesUseTheLocaleDecimalSeparator) {
    app.m.FS = LocaleFormat(QChar(','));
    dir.write("OtherMeters.txt", {"12\tBoiler\t3,5"});
    EXPECT_EQ(valueOf(0), 3.5f);
}

TEST_F(OtherMetersTest, ABadLineStopsTheSearchAndIsToldOncePerOutageWithoutADialog) {
    const QString told = "OtherMeters File error.  Please check the file format";
    // Meter 12 lies past each bad line, so both asks fail, yet the fault is logged only once.
    // Meter 14 matches before the bad line, and that success lets the next bad line be told again,
    // which gives four lines in the memo.
    for (const char* bad : {"x\tBoiler\t1", "13\tno value\tabc", "13 Boiler 1", ""}) {
        dir.write("OtherMeters.txt", {"14\tFirst\t2", bad, "12\tBoiler\t3.5"});
        const qsizetype before = logged().filter(told).size();
        EXPECT_EQ(valueOf(0), NoValue) << bad;
        EXPECT_EQ(valueOf(0), NoValue) << bad;
        EXPECT_EQ(logged().filter(told).size(), before + 1) << bad;
        // A match before the bad line: the file reads again, and the next fault is told.
        EXPECT_EQ(valueOf(2), 2.0f) << bad;
    }
    EXPECT_TRUE(app.prompts.messages.isEmpty()) << "nothing waits for the user";
    EXPECT_EQ(app.memo.lines.filter(told).size(), 4);
}

TEST_F(OtherMetersTest, AMissingFileIsTheCallersError) {
    EXPECT_FALSE(openAdapter("OTHERMETERS"));
    EXPECT_EQ(adapter->error(), CommsError::NoFile);
    EXPECT_EQ(valueOf(0), NoValue);
    EXPECT_TRUE(app.prompts.messages.isEmpty());
}
} // namespace
