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
};

TEST_F(OtherMetersTest, ValueOfTheFirstMatchingLine) {
    dir.write("OtherMeters.txt", {"14\tFirst\t1.25", "12\tBoiler\t3.5", "14\tSecond\t9"});
    EXPECT_EQ(core.getValuesOTH(0, 0), 3.5f);
    EXPECT_EQ(core.getValuesOTH(0, 1), NoValueSingle) << "meter 13 has no line";
    EXPECT_EQ(core.getValuesOTH(0, 2), 1.25f);
    EXPECT_EQ(core.getValuesOTH(0, 3), NoValueSingle) << "no such meter";
    EXPECT_TRUE(app.prompts.messages.isEmpty());
}

TEST_F(OtherMetersTest, ValuesUseTheLocaleDecimalSeparator) {
    app.m.FS = LocaleFormat(QChar(','));
    dir.write("OtherMeters.txt", {"12\tBoiler\t3,5"});
    EXPECT_EQ(core.getValuesOTH(0, 0), 3.5f);
}

TEST_F(OtherMetersTest, ABadLineStopsTheSearchWithADialog) {
    for (const char* bad : {"x\tBoiler\t1", "13\tno value\tabc", "13 Boiler 1", ""}) {
        app.prompts.messages.clear();
        dir.write("OtherMeters.txt", {"14\tFirst\t2", bad, "12\tBoiler\t3.5"});
        EXPECT_EQ(core.getValuesOTH(0, 0), NoValueSingle) << bad;
        EXPECT_EQ(app.prompts.messages,
                  QStringList{"OtherMeters File error.  Please check the file format"})
            << bad;
    }
    app.prompts.messages.clear();
    EXPECT_EQ(core.getValuesOTH(0, 2), 2.0f) << "a match before the bad line";
    EXPECT_TRUE(app.prompts.messages.isEmpty());
}

TEST_F(OtherMetersTest, AMissingFileIsTheCallersError) {
    QString error;
    EXPECT_EQ(core.getValuesOTH(0, 0, &error), NoValueSingle);
    EXPECT_TRUE(error.contains("OtherMeters.txt")) << error.toStdString();
    EXPECT_TRUE(app.prompts.messages.isEmpty());
}
} // namespace
