/*
 * Tests InitialiseLogFiles, which writes headers for the combined log ZLMCD2009.txt and the usage
 * log ZLMUD2009.txt. When the existing combined header no longer matches the meters, or new files
 * are asked for, it moves the logs, the diagnostics and a configuration copy to the next free
 * numbered generation. The fixture has one TCP adapter with meters A1 of MPID 1 and B2 of MPID 30.
 * The last tests cover export file naming and line layout, the export count warning and FileSize.
 */
#include "logging/LogFiles.h"

#include "support/ModelBuilder.h"
#include "support/TempDir.h"
#include "support/TestPlatform.h"

#include <gtest/gtest.h>

namespace {
class LogFilesTest : public ::testing::Test {
protected:
    LogFilesTest() {
        const int a = addAdapter(app.m, "TCP", " A : 127.0.0.5");
        addMeter(app.m, a, "A1", "1", 1);
        addMeter(app.m, a, "B2", "30", 2);
        // Only MPID 1 names a usage parameter, so the usage header lists A1 alone.
        selectParams(app.m, {{"1", "Usage {scf}"}, {"30", ""}});
        app.m.ZLMFlowUnits = "scfm";
        app.m.WriteUsage = true;
    }
    TempDir dir;
    TestApp app{dir.path()};
};

TEST_F(LogFilesTest, NewFilesGetTheirHeaders) {
    ASSERT_TRUE(InitialiseLogFiles(app.ctx));
    EXPECT_EQ(dir.readRaw("ZLMCD2009.txt"), "CombDateTime\tA1\tB2\t{scfm}\t\r\n");
    EXPECT_EQ(dir.readRaw("ZLMUD2009.txt"), "UsageDateTime\tA1\t{scfm}\t\r\n");
    EXPECT_TRUE(app.memo.lines.last().endsWith(" Log files initialised  "));
}

TEST_F(LogFilesTest, MatchingFilesAreKeptAndAMissingUsageLogIsAdded) {
    dir.write("ZLMCD2009.txt", {"CombDateTime\tA1\tB2\t", "44713.354340\t1.00\t2.00\t"});
    ASSERT_TRUE(InitialiseLogFiles(app.ctx));
    EXPECT_EQ(dir.lines("ZLMCD2009.txt").size(), 2);
    EXPECT_EQ(dir.lines("ZLMUD2009.txt"), QStringList({"UsageDateTime\tA1\t"}));
    EXPECT_FALSE(dir.exists("ZLMCD20091.txt"));
}

TEST_F(LogFilesTest, ChangedConfigurationMovesEverythingToTheNextGeneration) {
    dir.write("ZLMCD20091.txt", {"old"});
    dir.write("ZLMCD20092.txt", {"older"});
    // This header lacks B2, so the configuration counts as changed; generations 1 and 2 are taken,
    // so every file moves to 3.
    dir.write("ZLMCD2009.txt", {"CombDateTime\tA1\t{scfm}\t", "44713.1\t1.00\t"});
    dir.write("ZLMUD2009.txt", {"UsageDateTime\tA1\t{scfm}\t"});
    dir.write("PLDiagnostic.txt", {"diag"});
    dir.write("CommsDiagnostic.txt", {"comms"});
    dir.write("AdConfig.txt", {"Ad2.nn", "new"});
    dir.write("AdConfigOldFromCV.txt", {"Ad2.nn", "previous"});

    ASSERT_TRUE(InitialiseLogFiles(app.ctx));
    EXPECT_EQ(dir.lines("ZLMCD20093.txt"),
              QStringList({"CombDateTime\tA1\t{scfm}\t", "44713.1\t1.00\t"}));
    EXPECT_EQ(dir.lines("ZLMUD20093.txt"), QStringList({"UsageDateTime\tA1\t{scfm}\t"}));
    EXPECT_EQ(dir.lines("PLDiagnostic3.txt"), QStringList({"diag"}));
    EXPECT_EQ(dir.lines("CommsDiagnostic3.txt"), QStringList({"comms"}));
    // The copy kept beside generation 3 is the previous configuration from AdConfigOldFromCV.txt,
    // which is moved, not the current AdConfig.txt.
    EXPECT_EQ(dir.lines("AdConfig3.txt"), QStringList({"Ad2.nn", "previous"}));
    EXPECT_FALSE(dir.exists("AdConfigOldFromCV.txt"));
    EXPECT_EQ(dir.lines("ZLMCD2009.txt"), QStringList({"CombDateTime\tA1\tB2\t{scfm}\t"}));
    EXPECT_EQ(dir.lines("ZLMCD20091.txt"), QStringList({"old"}));
    // The next diagnostics entry starts a new diagnostics log.
    EXPECT_EQ(dir.lines("PLDiagnostic.txt").size(), 1);
}

TEST_F(LogFilesTest, NewFilesRequestedCopiesTheConfigurationBesideThem) {
    app.m.NewLogChecked = true;
    dir.write("ZLMCD2009.txt", {"CombDateTime\tA1\tB2\t{scfm}\t"});
    dir.write("AdConfig.txt", {"Ad2.nn", "current"});
    ASSERT_TRUE(InitialiseLogFiles(app.ctx));
    // The header matches, yet the request alone moves the logs to generation 1 and copies the
    // current configuration.
    EXPECT_TRUE(dir.exists("ZLMCD20091.txt"));
    EXPECT_EQ(dir.lines("AdConfig1.txt"), QStringList({"Ad2.nn", "current"}));
}

TEST_F(LogFilesTest, UnchangedConfigurationWithoutNewFilesIsNotedOnly) {
    app.m.WriteUsage = false;
    dir.write("ZLMUD2009.txt", {"UsageDateTime\tA1\t"}); // usage log without a combined log
    ASSERT_TRUE(InitialiseLogFiles(app.ctx));
    EXPECT_TRUE(dir.exists("ZLMUD20091.txt"));
    EXPECT_FALSE(dir.exists("AdConfig1.txt"));
    EXPECT_TRUE(dir.lines("PLDiagnostic.txt")[0].endsWith(
        "\tRename Log Files - \tConfig not changed and new files not requested"));
}

TEST_F(LogFilesTest, GenerationIsFreeForEveryFileThatMoves) {
    dir.write("ZLMCD2009.txt", {"CombDateTime\tX\t"});
    dir.write("ZLMUD2009.txt", {"UsageDateTime\tX\t"});
    dir.write("ZLMUD20091.txt", {"a stray older usage log"});
    // One generation number is picked for all moving files: ZLMUD20091 is taken, so both logs go
    // to 2 though ZLMCD20091 is free.
    ASSERT_TRUE(InitialiseLogFiles(app.ctx));
    EXPECT_EQ(dir.lines("ZLMUD20091.txt"), QStringList({"a stray older usage log"}));
    EXPECT_EQ(dir.lines("ZLMUD20092.txt"), QStringList({"UsageDateTime\tX\t"}));
    EXPECT_EQ(dir.lines("ZLMCD20092.txt"), QStringList({"CombDateTime\tX\t"}));
}

TEST_F(LogFilesTest, ExportNamesAndLines) {
    // The day serial's point becomes an underscore in the file name, while a comma is left as it
    // is.
    EXPECT_EQ(exportFileName("FD", "44713.354340"), "FD44713_354340.txt");
    EXPECT_EQ(exportFileName("UD", "44713,354340"), "UD44713,354340.txt");
    EXPECT_EQ(exportLine(44713.35434027778, "A1", "1,50"), "44713.354340\tA1\t1,50");
    // The serial is written with six decimals, right-aligned in twelve characters, and the value
    // string is copied unchanged.
    EXPECT_EQ(exportLine(5.5, "B", "2"), "    5.500000\tB\t2");
}

TEST_F(LogFilesTest, ManyExportFilesGiveAWarning) {
    QDir().mkpath(dir.file("Export"));
    for (int i = 0; i < 502; ++i)
        dir.write("Export/FD" + QString::number(i) + ".txt", {});
    CountExportFiles(app.ctx);
    EXPECT_TRUE(
        app.memo.lines.last().endsWith(" Warning - Export directory contains many files:  501"));
    // FileSize gives 0 for an empty file and -1 for one that does not exist.
    EXPECT_EQ(FileSize(dir.file("Export/FD1.txt")), 0);
    EXPECT_EQ(FileSize(dir.file("nothing.txt")), -1);
}
} // namespace
