/*
 * Table test of parseCommandLine: each row gives the arguments and the four results expected from
 * them.
 */
#include "app/CommandLineArgs.h"

#include <gtest/gtest.h>

namespace {
struct Case {
    QStringList params;
    bool startLog;
    bool eTrove;
    QString fatal;
    bool stopLogFirst;
};

// Lets gtest show a failing row as its arguments in quotes, for example "/StartLog /eTroveFiles".
void PrintTo(const Case& c, std::ostream* os) {
    *os << '"' << c.params.join(' ').toStdString() << '"';
}

class CommandLineTest : public ::testing::TestWithParam<Case> {};

TEST_P(CommandLineTest, Table) {
    const Case& c = GetParam();
    const CommandLineAction a = parseCommandLine(c.params);
    EXPECT_EQ(a.startLog, c.startLog);
    EXPECT_EQ(a.eTroveFiles, c.eTrove);
    EXPECT_EQ(a.fatalMessage, c.fatal);
    EXPECT_EQ(a.stopLogFirst, c.stopLogFirst);
}

// Either order of the two switches sets both. A repeated /StartLog is fatal and also asks to stop
// logging first, and an unknown word after /eTroveFiles is fatal. By contrast, x before /StartLog
// is neither fatal nor starts logging, and three arguments fail on their count alone.
INSTANTIATE_TEST_SUITE_P(
    Switches, CommandLineTest,
    ::testing::Values(
        Case{{}, false, false, "", false}, Case{{"/StartLog"}, true, false, "", false},
        Case{{"/eTroveFiles"}, false, true, "", false},
        Case{{"/startlog"}, false, false, "", false}, // compared exactly
        Case{{"--help"}, false, false, "", false},
        Case{{"/StartLog", "/eTroveFiles"}, true, true, "", false},
        Case{{"/eTroveFiles", "/StartLog"}, true, true, "", false},
        Case{{"/StartLog", "/StartLog"},
             false,
             false,
             "Invalid command line parameters: /StartLog, /StartLog",
             true},
        Case{{"/eTroveFiles", "x"},
             false,
             false,
             "Invalid command line parameters: /eTroveFiles, x",
             false},
        Case{{"x", "/StartLog"}, false, false, "", false},
        Case{{"a", "b", "c"}, false, false, "Invalid command line parameter count: 3", false}));
} // namespace
