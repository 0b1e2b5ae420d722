/*
 * Tests the meter-grid rules: how MeterRows::store checks typed rows and writes them into an Ad,
 * and how MeterRows::show turns them back into text. They also cover automatic labels, AdChanged
 * and SortTheLabels. Each test builds an Ad, calls the function under test, then checks the Ad's
 * fields and the messages that TestPrompts collected.
 */
#include "config/MeterRows.h"
#include "config/LabelList.h"

#include "support/TestPlatform.h"

#include <gtest/gtest.h>

namespace {
// The MPIDs that store accepts; a bad MPID message lists them each with two spaces around it.
const QStringList kValid{"1", "12", "30"};

TEST(MeterRows, EveryBadEntryIsToldWithItsRowAndNothingIsStored) {
    struct Row {
        MeterRow row;
        QStringList messages;
    };
    // Each bad row comes second, after a good one: the message names the row it is in.
    auto at = [](const QString& number) {
        // The adapter name is AddressEntry " B : COM4" without its leading space.
        return " (row 2, meter " + number + " of adapter B : COM4)";
    };
    // The last row breaks three rules at once, and all three messages are expected from one call.
    const Row rows[] = {
        {{"x", "1", "", "", "A1"}, {"Invalid Meter Number: x" + at("x") + " - must be integer"}},
        {{"247", "1", "", "", "A1"},
         {"Invalid Meter Number: 247" + at("247") + " - must be between 1 and 246"}},
        {{"5", "9", "", "", "A1"},
         {"MPID 9 invalid." + at("5") + "  Valid MPID(s) are:  1  12  30  "}},
        {{"5", "1", "1,5", "", "A1"},
         {"Invalid LLim: 1,5" + at("5") + " - Must be a valid decimal number"}},
        {{"5", "1", "", "abc", "A1"},
         {"Invalid ULim: abc" + at("5") + " - Must be a valid decimal number"}},
        {{"5", "1", "", "", ""}, {"Invalid Label: " + at("5") + " - Must be 1 to 15 characters;"}},
        {{"0", "9", "", "", "A123456789012345"},
         {"Invalid Meter Number: 0" + at("0") + " - must be between 1 and 246",
          "MPID 9 invalid." + at("0") + "  Valid MPID(s) are:  1  12  30  ",
          "Invalid Label: A123456789012345" + at("0") + " - Must be 1 to 15 characters;"}},
    };
    for (const Row& r : rows) {
        TestPrompts prompts;
        Ad ad;
        ad.AddressEntry = " B : COM4";
        ad.MeterCount = 1;
        ad.sizeMeters();
        // A label already in the Ad, so any partial write by a failing store would show up.
        ad.MLabel[0] = "kept";
        EXPECT_FALSE(MeterRows::store({{"1", "1", "", "", "good"}, r.row}, kValid, LocaleFormat(),
                                      prompts, ad))
            << r.row[0].toStdString();
        EXPECT_EQ(prompts.messages, r.messages);
        EXPECT_EQ(ad.MLabel, QStringList{"kept"}) << "nothing stored";
    }
}

TEST(MeterRows, StoredRowsEndAtTheFirstBlankRowAndShowAsTyped) {
    TestPrompts prompts;
    Ad ad;
    // Reading stops at the first blank row, even one holding only a space, so meter 9 is never
    // read; a row with no number is left out but does not end the data.
    const std::vector<MeterRow> rows{{"5", "1", "", "95,5", "B005_1"},
                                     {"", "1", "", "", "gone"}, // no number: deleted
                                     {"7", "30", "0,0001", "1000000", "Press"},
                                     {" ", "", "", "", ""}, // blank: the data end here
                                     {"9", "1", "", "", "ignored"}};
    // With ',' as the decimal separator, "95,5" is read as 95.5 and "0,0001" as 0.0001.
    const LocaleFormat comma(QChar(','));
    ASSERT_TRUE(MeterRows::store(rows, kValid, comma, prompts, ad));
    ASSERT_EQ(ad.MeterCount, 2);
    EXPECT_EQ(ad.Number, (std::vector<int>{5, 7}));
    // An empty LLim is stored as NoLowerLimit, and show turns that back into an empty cell.
    EXPECT_EQ(ad.LLim, (std::vector<double>{NoLowerLimit, 0.0001}));
    EXPECT_EQ(ad.ULim, (std::vector<double>{95.5, 1e6}));
    const std::vector<MeterRow> shown = MeterRows::show(ad, comma);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], (MeterRow{"5", "1", "", "95,5", "B005_1"}));
    // "1000000" comes back as typed rather than in exponent form.
    EXPECT_EQ(shown[1], (MeterRow{"7", "30", "0,0001", "1000000", "Press"}));
}

TEST(MeterRows, AutomaticLabelsFollowTheNumberAndMPID) {
    TestPrompts prompts;
    using MeterRows::labelAfterEdit;
    MeterRow row{"5", "", "", "", ""};
    row[4] = labelAfterEdit('B', MeterRows::Number, row, prompts).value();
    EXPECT_EQ(row[4], "B005");
    row[1] = "12";
    row[4] = labelAfterEdit('B', MeterRows::MPID, row, prompts).value();
    EXPECT_EQ(row[4], "B005_12");
    row[0] = "7";
    row[4] = labelAfterEdit('B', MeterRows::Number, row, prompts).value();
    // Changing the number after an MPID was set gives "B00712", with no underscore.
    EXPECT_EQ(row[4], "B00712");
    // A label of the user's own stays.
    row[4] = "Boiler";
    EXPECT_EQ(labelAfterEdit('C', MeterRows::Number, row, prompts), std::nullopt);
    row[4] = "A_very_long_label_1";
    // A label longer than 15 characters is cut to its first 15, and the user is told once.
    EXPECT_EQ(labelAfterEdit('C', MeterRows::Label, row, prompts), "A_very_long_lab");
    EXPECT_EQ(prompts.messages, QStringList{"Label must be 1 - 15 characters"});
}

TEST(MeterRows, AnAdapterThatHadNoMetersCountsAsUnchanged) {
    Ad old;
    old.AdType = "COM";
    old.AddressEntry = " A : COM1";
    Ad now = old;
    now.MeterCount = 1;
    now.sizeMeters();
    // The old Ad had no meters; the new one has one meter with default values, so the two count as
    // the same.
    EXPECT_FALSE(MeterRows::AdChanged(old, now));
    old = now;
    now.LLim[0] = 5;
    EXPECT_TRUE(MeterRows::AdChanged(old, now));
    now = old;
    now.AddressEntry = " A : COM2";
    EXPECT_TRUE(MeterRows::AdChanged(old, now));
    EXPECT_FALSE(MeterRows::AdChanged(old, old));
}

TEST(LabelList, SortedByCodeUnitWithDuplicatesMarked) {
    Ad a;
    a.MeterCount = 3;
    a.sizeMeters();
    a.MLabel = {"b1", "B1", "B1"};
    const LabelList list = SortTheLabels({a});
    // 'B' (0x42) sorts before 'b' (0x62), so both "B1" come first; only the second of the two is
    // marked as a duplicate, giving a count of 1.
    EXPECT_EQ(list.labels, QStringList({"B1", "B1", "b1"}));
    EXPECT_EQ(list.duplicate, (std::vector<bool>{false, true, false}));
    EXPECT_EQ(list.Duplicates, 1);
    EXPECT_FALSE(list.valid());
}
} // namespace
