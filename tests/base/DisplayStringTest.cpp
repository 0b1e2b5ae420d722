/*
 * Table test of DisplayString, which appends text to a message area's lines. A line break starts a
 * new line, carriage returns are dropped, and tabs, control and non-ASCII characters become
 * spaces. Each case gives the lines before, the text and the lines expected.
 */
#include "base/MessageArea.h"

#include <gtest/gtest.h>

namespace {
struct Case {
    const char* name;
    QStringList before;
    QString text;
    QStringList after;
};

// Lets gtest name a failing case by its name instead of printing its bytes.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class DisplayStringTest : public ::testing::TestWithParam<Case> {};

TEST_P(DisplayStringTest, AppendsByTheLineRules) {
    const Case& c = GetParam();
    TextLinesArea memo;
    memo.lines = c.before;
    DisplayString(memo, c.text);
    EXPECT_EQ(memo.lines, c.after);
}

// Its CR is dropped, so the pair acts as a single break.
const QString LFCR = QStringLiteral("\n\r");

// The last argument names each instantiated test after its case.
INSTANTIATE_TEST_SUITE_P(
    Table, DisplayStringTest,
    ::testing::Values(
        Case{"NoBreakContinuesLastLine", {"abc"}, "def", {"abcdef"}},
        Case{"LeadingBreakStartsNewLine", {"abc"}, LFCR + "def", {"abc", "def"}},
        Case{"PendingPieceEndsLineBeforeBreak", {"a"}, "b" + LFCR + "c", {"ab", "c"}},
        Case{"CarriageReturnsDropped", {""}, "x\ry\r", {"xy"}},
        Case{"TabAndControlBecomeSpaces", {""}, QString("a\tb") + QChar(7) + "c", {"a b c"}},
        Case{"NonAsciiBecomesSpace",
             {""},
             QString::fromUtf8("5\xc2\xb0"
                               "C"),
             {"5 C"}},
        Case{"TrailingBreakLeavesEmptyLine", {"a"}, "b\n", {"ab", ""}},
        Case{"TwoBreaksGiveEmptyLineBetween", {"a"}, "\n\nz", {"a", "", "z"}},
        Case{"EmptyAreaFirstTextStartsFirstLine", {}, "hello", {"hello"}},
        Case{"EmptyAreaLeadingBreak", {}, LFCR + "t", {"t"}}),
    [](const auto& info) { return std::string(info.param.name); });
} // namespace
