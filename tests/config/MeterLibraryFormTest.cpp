// The selection window offscreen with the shipped library: what each row offers after each
// pick, the warnings before saving, and the closing rules.
#include "config/MeterLibraryForm.h"

#include "base/WinPos.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"
#include "support/TestPlatform.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {
class MeterLibraryFormTest : public ::testing::Test {
protected:
    MeterLibraryFormTest() {
        app.m.MainDirectory = sourceFile("data") + '/';
        form.OpenConfigWindow = [this] { ++configOpened; };
    }
    // Opens the window on a saved selection of these MPIDs (axes L, R, L, …).
    void open(const QStringList& mpids) {
        QStringList lines{"V2.25", "TRUE", "FALSE", QString::number(mpids.size())};
        lines << mpids << "20"
              << "0";
        for (int i = 0; i < mpids.size(); ++i)
            lines << (i % 2 ? "R" : "L");
        dir.write("CVMLConfig.txt", lines);
        form.show();
        ASSERT_EQ(app.prompts.messages, QStringList());
    }
    // The MPIDs row k offers ("" for the blank item).
    QStringList offered(int k) const {
        QStringList ids;
        for (int i = 0; i < form.DSelect[k]->count(); ++i)
            ids << form.DSelect[k]->itemText(i).section('.', 0, 0).trimmed();
        return ids;
    }
    // Picks the library row with this MPID ("" for the blank item) in row k, as a user does.
    void pick(int k, const QString& mpid) {
        const int i = int(offered(k).indexOf(mpid));
        ASSERT_GE(i, 0) << "row " << k << " does not offer " << qPrintable(mpid);
        form.DSelect[k]->setCurrentIndex(i);
        emit form.DSelect[k]->activated(i);
    }
    QStringList picks() const {
        QStringList ids;
        for (int j = 0; j < app.m.Sel.CVMLConfigCount; ++j)
            ids << app.m.Sel.CVMLConfig[j];
        return ids;
    }

    TempDir dir;
    TestApp app{dir.path()};
    TWinPos winPos{app.prompts};
    TMeterLibraryForm form{app.ctx, winPos};
    int configOpened = 0;
};

TEST_F(MeterLibraryFormTest, EachPickNarrowsTheRowsBelowIt) {
    open({"1"});
    EXPECT_EQ(form.windowTitle(), "Meter and Parameter Selection");
    // The first row: the maker's flow meters measuring flow, no blank item.
    EXPECT_EQ(offered(0), QString("1 2 3 4 5 6 9 10 11 13 14 15").split(' '));
    // After an scfm first pick: no other FM-100 row, flow meters of the bound groups only in
    // scfm, psig pressure (28) and not barg (30).
    const QStringList row1 = offered(1);
    EXPECT_EQ(row1.first(), "");
    for (const char* id : {"4", "6", "9", "12", "21", "25", "28", "29", "31", "35", "36"})
        EXPECT_TRUE(row1.contains(id)) << id;
    for (const char* id : {"1", "2", "3", "7", "8", "22", "23", "26", "27", "30"})
        EXPECT_FALSE(row1.contains(id)) << id;
    EXPECT_TRUE(offered(2).isEmpty()); // nothing beyond the next free row
    EXPECT_FALSE(form.DSelect[2]->isEnabled());

    // A metric first pick: barg, not psig; the metric flow rows of the bound groups.
    pick(0, "2");
    EXPECT_EQ(form.FlowUnitsSelected, "NM3Min");
    EXPECT_TRUE(offered(1).contains("30") && !offered(1).contains("28"));
    EXPECT_TRUE(offered(1).contains("7") && !offered(1).contains("6"));

    // A group picked above is not offered below; the first row keeps its fixed list.
    pick(1, "29");
    EXPECT_EQ(picks(), QStringList({"2", "29"}));
    for (const char* id : {"28", "29", "30", "1", "2", "3"})
        EXPECT_FALSE(offered(2).contains(id)) << id;
    EXPECT_EQ(offered(0).size(), 12);
}

TEST_F(MeterLibraryFormTest, APickDropsThePicksAfterItsRow) {
    struct Case {
        QStringList saved;
        int row;
        QString mpid;
        QStringList after;
    };
    const Case cases[] = {
        {{"1", "28", "31"}, 1, "19", {"1", "19"}},             // another item in row 1
        {{"1", "28", "31", "19", "24"}, 2, "", {"1", "28"}},   // the blank item in row 2
        {{"1", "28", "31"}, 3, "24", {"1", "28", "31", "24"}}, // the next free row
        {{"1", "28", "31"}, 0, "9", {"9"}},                    // a new first pick
    };
    for (const Case& c : cases) {
        app.prompts.answers = {true}; // leave the last case without saving
        form.close();
        app.prompts.messages.clear();
        open(c.saved);
        pick(c.row, c.mpid);
        EXPECT_EQ(picks(), c.after) << qPrintable(c.saved.join(','));
        for (int k = 0; k < c.after.size(); ++k)
            EXPECT_EQ(form.DSelect[k]->currentText().section('.', 0, 0).trimmed(), c.after[k]);
    }
}

TEST_F(MeterLibraryFormTest, WarningsComeBeforeSavingAndNoWritesNothing) {
    struct Case {
        QStringList mpids;
        QString warning;
    };
    const Case cases[] = {
        // Pressure in psig (28, axis R) and in barg (36, axis L).
        {{"1", "28", "36"}, "Warning - Pressure has different units - psig and barg"},
        // psig on axis R (28) and on axis L (35).
        {{"1", "28", "35"}, "Warning - psig will appear on both axes"},
    };
    for (const Case& c : cases) {
        dir.write("CVMLConfig.txt", {"V2.25", "TRUE", "FALSE", "1", "1", "20", "0", "L"});
        const QByteArray before = dir.readRaw("CVMLConfig.txt");
        form.show();
        for (int k = 1; k < c.mpids.size(); ++k)
            pick(k, c.mpids[k]);
        app.prompts.messages.clear();
        app.prompts.answers = {false}; // No to saving
        form.SaveandExitbtn->click();
        EXPECT_EQ(
            app.prompts.messages,
            QStringList({c.warning, "There are warnings - do you wish to contine with Save?"}));
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(dir.readRaw("CVMLConfig.txt"), before);

        app.prompts.answers = {true}; // Yes: saved with the warning
        form.SaveandExitbtn->click();
        EXPECT_FALSE(form.isVisible());
        EXPECT_EQ(dir.lines("CVMLConfig.txt").mid(3, 4), QStringList{"3"} + c.mpids);
    }
}

TEST_F(MeterLibraryFormTest, ASavedChangeLeadsToTheConfigurationWindow) {
    open({"1", "28"});
    pick(2, "31");
    form.ASelect[2]->setCurrentText("R");
    emit form.ASelect[2]->activated(1);
    form.SaveandExitbtn->click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(app.prompts.messages,
              QStringList{"Config Form will now open.  You MUST Save and Exit there for the "
                          "changes you made here to take effect."});
    EXPECT_EQ(configOpened, 1);
    const QStringList saved = dir.lines("CVMLConfig.txt");
    EXPECT_EQ(saved.mid(3, 4), QStringList({"3", "1", "28", "31"}));
    EXPECT_EQ(saved.mid(9), QStringList({"L", "R", "R"}));

    // Saving what was there opens nothing.
    app.prompts.messages.clear();
    form.show();
    form.SaveandExitbtn->click();
    EXPECT_EQ(app.prompts.messages, QStringList());
    EXPECT_EQ(configOpened, 1);
}

TEST_F(MeterLibraryFormTest, AnUnsavedChangeIsAskedAboutAndThenForgotten) {
    open({"1"});
    ASSERT_TRUE(app.m.WriteUsage);
    form.LogUsage->click();
    EXPECT_FALSE(app.m.WriteUsage);
    app.prompts.answers = {false}; // Cancel: stay
    form.ExitNoSavebtn->click();
    EXPECT_EQ(app.prompts.messages, QStringList{"Configuration changed.  Exit without updating?"});
    EXPECT_TRUE(form.isVisible());

    pick(1, "28");
    app.prompts.answers = {true}; // OK: leave without saving
    form.ExitNoSavebtn->click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(configOpened, 0);
    EXPECT_TRUE(app.m.WriteUsage);
    EXPECT_EQ(picks(), QStringList{"1"});
    EXPECT_EQ(dir.lines("CVMLConfig.txt")[3], "1");

    // Nothing changed: the window closes without a question.
    app.prompts.messages.clear();
    form.show();
    form.ExitNoSavebtn->click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(app.prompts.messages, QStringList());
}
} // namespace
