/*
 * Tests the adapter grid's two steps: bindRows matches the grid as it stands to the existing
 * records and returns what is in use, then commit normalises and checks each cell, closes gaps,
 * asks about cleared rows, updates the records and returns a summary. The summary carries the
 * select list, the validity flag, the change flag, the deleted entries and the other-meters count.
 * TestPrompts records every message and answers each question from its answers list, so each test
 * asserts the exact message list. bindRows must run on the cells before the user's edit, because
 * commit compares the edited cells with what it returned.
 */
#include "config/AdapterGrid.h"

#include "support/TestPlatform.h"

#include <gtest/gtest.h>

namespace {
using AdapterGrid::Cells;

// Only the rows a test fills are named, keyed by row number from 1; cellsOf({{1, "COM1"}, {3,
// "COM3"}}) leaves row 2 empty, which the gap test depends on.
Cells cellsOf(const std::map<int, QString>& rows) {
    Cells c;
    for (const auto& [r, address] : rows)
        c[size_t(r)] = address;
    return c;
}

TEST(AdapterGrid, AddressesAreCheckedAndNormalised) {
    struct Row {
        QString typed;
        QString cell;    // the cell afterwards
        QString message; // the one message, if any
        QString type;    // the record's type; empty: no record
    };
    // "com 4" is upper-cased and its space removed. COM numbers 1 to 246 pass, while 0 and 247 do
    // not. A non-number after COM gets a message carrying the row's prefix. Both "othermeters" and
    // "o1" empty the cell and make no record.
    const Row rows[] = {
        {"com 4", "COM4", "", "COM"},
        {"COM246", "COM246", "", "COM"},
        {"COM0", "COM0", "Invalid COM entry - COM0", ""},
        {"COM247", "COM247", "Invalid COM entry - COM247", ""},
        {"COMX", "COMX", "Invalid COM entry -  A : COMX", ""},
        {"192.168.1.55", "192.168.1.55", "", "TCP"},
        {"othermeters", "", "OTHERMETERS function suspended - please contact Zelmark", ""},
        {"o1", "", "OTHERMETERS function suspended - please contact Zelmark", ""},
    };
    // Each row gets fresh prompts and records, so no message or record carries over from the row
    // before.
    for (const Row& r : rows) {
        TestPrompts prompts;
        std::vector<Ad> ads;
        Cells cells = cellsOf({{1, r.typed}});
        // Binding an empty grid gives nothing in use, so the typed cell is always a new address.
        const auto c =
            AdapterGrid::commit(cells, AdapterGrid::bindRows({}, ads, prompts), ads, prompts);
        EXPECT_EQ(cells[1], r.cell) << r.typed.toStdString();
        QStringList expected;
        if (!r.message.isEmpty()) expected << r.message;
        // Every "Invalid" message is followed by one summary message, and AdAddrsValid is false
        // only then.
        if (r.message.startsWith("Invalid"))
            expected << "All Adapter addresses are not valid - please correct";
        EXPECT_EQ(prompts.messages, expected) << r.typed.toStdString();
        EXPECT_EQ(c.AdAddrsValid, !r.message.startsWith("Invalid")) << r.typed.toStdString();
        ASSERT_EQ(ads.size(), r.type.isEmpty() ? 0u : 1u) << r.typed.toStdString();
        if (r.type.isEmpty()) continue;
        EXPECT_EQ(ads[0].AdType, r.type);
        // Row 1 takes the prefix " A : "; the entry holds the normalised cell, not what was typed.
        EXPECT_EQ(ads[0].AddressEntry, " A : " + r.cell);
        EXPECT_EQ(ads[0].AdConfigured, r.type == "COM") << "a network adapter is set up first";
        EXPECT_EQ(c.SelectAdItems, QStringList{" A : " + r.cell});
    }
}

TEST(AdapterGrid, GapsCloseWithOneMessagePerMovedAddress) {
    TestPrompts prompts;
    std::vector<Ad> ads;
    Cells cells = cellsOf({{1, "COM1"}, {3, "COM3"}, {5, "10.0.0.5"}});
    // Nothing is in use, so all three cells are new. COM1 already sits in row 1 and is not moved,
    // which gives two messages, not three.
    const auto c = AdapterGrid::commit(cells, {}, ads, prompts);
    EXPECT_EQ(cells[1], "COM1");
    EXPECT_EQ(cells[2], "COM3");
    EXPECT_EQ(cells[3], "10.0.0.5");
    EXPECT_TRUE(cells[4].isEmpty() && cells[5].isEmpty());
    EXPECT_EQ(prompts.messages, QStringList({"Grid entries must be contiguous - moving COM3",
                                             "Grid entries must be contiguous - moving 10.0.0.5"}));
    // Letters follow the rows after the move: COM3, typed in row 3, becomes B.
    EXPECT_EQ(c.SelectAdItems, QStringList({" A : COM1", " B : COM3", " C : 10.0.0.5"}));
}

TEST(AdapterGrid, ClearingAnAdapterDeletesItsMetersOnlyWhenConfirmed) {
    for (const bool confirm : {true, false}) {
        TestPrompts prompts;
        prompts.answers = {confirm};
        Ad b;
        b.AdType = "TCP";
        b.AddressEntry = " B : 10.0.0.2";
        b.MeterCount = 2;
        b.sizeMeters();
        // a is copied from b, so both records carry two meters; only the network one, B, is
        // cleared.
        Ad a = b;
        a.AddressEntry = " A : COM1";
        a.AdType = "COM";
        std::vector<Ad> ads{a, b};
        Cells cells = cellsOf({{1, "COM1"}, {2, "10.0.0.2"}});
        // Binding before the clear is what lets commit see that row B held a record with meters.
        const auto inUse = AdapterGrid::bindRows(cells, ads, prompts);
        cells[2].clear(); // the user clears row B
        const auto c = AdapterGrid::commit(cells, inUse, ads, prompts);
        // The question is asked once in both runs; the only difference is the answer.
        EXPECT_EQ(prompts.messages,
                  QStringList{"Adapter 10.0.0.2 deleted - delete all its meters?"});
        if (confirm) {
            // Confirmed: the cell and the entry become DELETED, the meters go to zero, and the
            // entry is listed in deleted.
            EXPECT_EQ(cells[2], "DELETED");
            EXPECT_EQ(ads[1].AddressEntry, " B : DELETED");
            EXPECT_EQ(ads[1].MeterCount, 0);
            EXPECT_TRUE(c.ConfigChanged);
            EXPECT_EQ(c.deleted, QStringList{" B : DELETED"});
        } else {
            // Declined: the cleared cell gets its address back and nothing counts as a change.
            EXPECT_EQ(cells[2], "10.0.0.2");
            EXPECT_EQ(ads[1].MeterCount, 2);
            EXPECT_FALSE(c.ConfigChanged);
        }
        // Either way both rows stay in the select list, the deleted one under its DELETED entry.
        EXPECT_EQ(c.SelectAdItems.size(), 2);
    }
}

TEST(AdapterGrid, AnAddressTypedInOrChangedIsAChangeToSave) {
    struct Case {
        QString row1, row2;
        bool changed;
    };
    // Same addresses give no change, and a new address in either row gives one. "COM1 " counts as
    // unchanged because normalisation removes the trailing space before the comparison.
    for (const Case& k : {Case{"COM1", "10.0.0.2", false}, Case{"COM1", "10.0.0.3", true},
                          Case{"COM2", "10.0.0.2", true}, Case{"COM1 ", "10.0.0.2", false}}) {
        TestPrompts prompts;
        Ad a;
        a.AdType = "COM";
        a.AddressEntry = " A : COM1";
        Ad b;
        b.AdType = "TCP";
        b.AddressEntry = " B : 10.0.0.2";
        std::vector<Ad> ads{a, b};
        Cells cells = cellsOf({{1, "COM1"}, {2, "10.0.0.2"}});
        const auto inUse = AdapterGrid::bindRows(cells, ads, prompts);
        cells[1] = k.row1;
        cells[2] = k.row2;
        EXPECT_EQ(AdapterGrid::commit(cells, inUse, ads, prompts).ConfigChanged, k.changed)
            << qPrintable(k.row1 + " " + k.row2);
    }
    // New rows in an empty grid.
    TestPrompts prompts;
    std::vector<Ad> none;
    Cells cells = cellsOf({{1, "COM4"}, {2, "10.0.0.7"}});
    // Typed rows with no bound records always count as a change to save.
    EXPECT_TRUE(AdapterGrid::commit(cells, {}, none, prompts).ConfigChanged);
}

TEST(AdapterGrid, ANewAddressMeansTheAdapterIsSetUpAgainAndOneOtherMetersIsAllowed) {
    TestPrompts prompts;
    Ad tcp;
    tcp.AdType = "TCP";
    tcp.AddressEntry = " A : 10.0.0.2";
    tcp.AdConfigured = true;
    Ad other;
    other.AdType = "OTH";
    other.AddressEntry = " B : OTHERMETERS";
    std::vector<Ad> ads{tcp, other};
    Cells cells = cellsOf({{1, "10.0.0.2"}, {2, "OTHERMETERS"}});
    const auto inUse = AdapterGrid::bindRows(cells, ads, prompts);
    cells[1] = "10.0.0.9";
    // Only row A changes. The OTHERMETERS row already bound to a record is accepted without the
    // message that a newly typed one gets.
    const auto c = AdapterGrid::commit(cells, inUse, ads, prompts);
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join('\n').toStdString();
    EXPECT_EQ(ads[0].AddressEntry, " A : 10.0.0.9");
    // A changed address clears AdConfigured, so the adapter goes through set-up again.
    EXPECT_FALSE(ads[0].AdConfigured);
    EXPECT_EQ(c.Othermeters, 1);
    EXPECT_EQ(c.SelectAdItems, QStringList({" A : 10.0.0.9", " B : OTHERMETERS"}));

    // A prefix the records do not know is reported when the rows are bound.
    std::vector<Ad> none;
    // No record has prefix C, so binding row 3 reports it; the message holds two spaces before C.
    AdapterGrid::bindRows(cellsOf({{3, "COM3"}}), none, prompts);
    EXPECT_EQ(prompts.messages, QStringList{"Error finding  C in Cads"});
}
} // namespace
