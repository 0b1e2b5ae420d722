/*
 * Checks WriteErrors against the TestApp's fixed clock. Each level decides whether an entry goes
 * only to PLDiagnostic.txt, also to the message area, or also raises the hourly error count. The
 * count resets on the first call after more than an hour. Reaching the error limit stops logging
 * or a tool, tells the user once, writes a last line and asks the event loop to quit.
 */
#include "base/ErrorAccounting.h"

#include "support/TempDir.h"
#include "support/TestPlatform.h"

#include <gtest/gtest.h>

namespace {
class ErrorAccountingTest : public ::testing::Test {
protected:
    TempDir dir;
    TestApp app{dir.path()};
    // The diagnostics log as lines, read again on each call.
    QStringList log() const { return dir.lines("PLDiagnostic.txt"); }
};

TEST_F(ErrorAccountingTest, LevelsChooseLogMessageAreaAndCount) {
    ASSERT_TRUE(WriteErrors(app.ctx, "quiet", "d0", ErrorLevel::Logged));
    ASSERT_TRUE(WriteErrors(app.ctx, "shown", "d1", ErrorLevel::Shown));
    ASSERT_TRUE(WriteErrors(app.ctx, "counted", "d2", ErrorLevel::Counted));

    // The log joins time, source and detail with tabs; the message area uses spaces and leaves out
    // the Logged entry.
    EXPECT_EQ(log(),
              QStringList({"01/06/2022 08:30:15\tquiet\td0", "01/06/2022 08:30:15\tshown\td1",
                           "01/06/2022 08:30:15\tcounted\td2"}));
    EXPECT_EQ(app.memo.lines,
              QStringList({"01/06/2022 08:30:15 shown d1", "01/06/2022 08:30:15 counted d2"}));
    EXPECT_EQ(app.m.ErrorCount, 11); // the count starts at 10
}

TEST_F(ErrorAccountingTest, DetailWithLineBreaksStaysOnOneLine) {
    // Each break character becomes one space, so each two-character break gives two spaces between
    // the letters.
    WriteErrors(app.ctx, "v", "a\n\rb\r\nc", ErrorLevel::Logged);
    EXPECT_EQ(log(), QStringList({"01/06/2022 08:30:15\tv\ta  b  c"}));
}

TEST_F(ErrorAccountingTest, FirstCallAfterAnHourResetsTheCountEvenUncounted) {
    WriteErrors(app.ctx, "e", " ", ErrorLevel::Counted);
    app.clock.advance(3600000); // exactly an hour: not yet
    WriteErrors(app.ctx, "e", " ", ErrorLevel::Logged);
    EXPECT_EQ(app.m.ErrorCount, 11);
    app.clock.advance(1000);
    // One second past the hour: this Logged call resets the count before its own entry, so the
    // reset line comes first in the log.
    WriteErrors(app.ctx, "late", " ", ErrorLevel::Logged);
    EXPECT_EQ(app.m.ErrorCount, 0);
    EXPECT_EQ(log().mid(2), QStringList({"01/06/2022 09:30:16 Error count reset - was 11",
                                         "01/06/2022 09:30:16\tlate\t "}));
    EXPECT_EQ(app.memo.lines.last(), "01/06/2022 09:30:16 Error count reset - was 11");
}

TEST_F(ErrorAccountingTest, FiveHundredthCountedErrorStopsLoggingAndEndsTheProgram) {
    app.m.Logging = true;
    // Starting at 10, 489 counted errors bring the count to 499, one short of 500.
    for (int i = 0; i < 489; ++i)
        ASSERT_TRUE(WriteErrors(app.ctx, "Not OK", QString::number(i), ErrorLevel::Counted));
    EXPECT_FALSE(app.events.quit);
    EXPECT_TRUE(app.m.Logging);

    EXPECT_EQ(app.m.Exit, ExitCode::Stopped);
    testing::internal::CaptureStderr();
    // The 490th reaches 500: the call returns false, and its own detail is not logged, only the
    // terminating line.
    EXPECT_FALSE(WriteErrors(app.ctx, "Not OK", "the 490th", ErrorLevel::Counted));
    // Whoever started the program learns why it ended, even when the disk took the log.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "corvane: Error count reached 500 in 1 hour(s): Application Terminating.\n");
    EXPECT_EQ(app.m.Exit, ExitCode::TooManyErrors);
    EXPECT_TRUE(app.events.quit);
    EXPECT_FALSE(app.m.Logging);
    ASSERT_EQ(app.prompts.messages.size(), 1);
    EXPECT_EQ(app.prompts.messages[0], "Error count reached 500 in 1 hour(s): Application "
                                       "Terminating.  Contact Zelmark for assistance");
    const QStringList lines = log();
    // 489 entries plus the terminating line.
    EXPECT_EQ(lines.size(), 490);
    EXPECT_EQ(lines.last(),
              "01/06/2022 08:30:15 Error count reached 500 in 1 hour(s): Application Terminating.");
    EXPECT_FALSE(lines.join('\n').contains("the 490th"));

    // Errors that arrive while the program ends neither pile up boxes nor get written.
    EXPECT_FALSE(WriteErrors(app.ctx, "Not OK", "later", ErrorLevel::Counted));
    EXPECT_EQ(app.prompts.messages.size(), 1);
    EXPECT_EQ(log().size(), 490);
}

TEST_F(ErrorAccountingTest, TheErrorLimitReachedInAToolSaysSoAsDuringLogging) {
    // A scan or tool talking to meters, like a logging run, holds the program no longer: the
    // last message waits for the user.
    for (bool* busy : {&app.m.Logging, &app.m.ToolBusy}) {
        app.prompts.messages.clear();
        app.prompts.notices.clear();
        app.events.quit = false;
        // One below the limit, so the next counted error reaches it with Logging or ToolBusy set.
        app.m.ErrorCount = ErrorLimit - 1;
        *busy = true;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(WriteErrors(app.ctx, "Not OK", " ", ErrorLevel::Counted));
        // Read only to end the capture; the stderr line is checked in the test above.
        testing::internal::GetCapturedStderr();
        EXPECT_FALSE(app.m.Logging || app.m.ToolBusy);
        EXPECT_EQ(app.prompts.notices, QStringList());
        EXPECT_EQ(app.prompts.messages,
                  QStringList{"Error count reached 500 in 1 hour(s): Application Terminating.  "
                              "Contact Zelmark for assistance"});
    }
}

TEST_F(ErrorAccountingTest, UnwritableLogStillShowsAndCounts) {
    QDir().mkpath(dir.file("PLDiagnostic.txt")); // a folder where the file should be
    // The failed log write does not make WriteErrors fail: it still returns true, counts the error
    // and shows the entry.
    EXPECT_TRUE(WriteErrors(app.ctx, "x", "y", ErrorLevel::Counted));
    EXPECT_EQ(app.m.ErrorCount, 11);
    EXPECT_EQ(app.memo.lines, QStringList({"01/06/2022 08:30:15 x y"}));
}
} // namespace
