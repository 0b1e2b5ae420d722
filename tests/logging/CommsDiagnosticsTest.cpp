/*
 * Drives the device-outage diagnostics through a logging run: StartDstatus opens it, UpdateDstatus
 * reports whether a device answered at a moment, and FinaliseDstatus closes it. The tests read
 * CommsDiagnostic.txt, which holds one padded, tab-separated row per outage and a closing Logging
 * Period row. They also read PLDiagnostic.txt, which gains a line when a device stops or starts
 * answering. Each Moment carries a day serial, used for the printed times, and a steady
 * millisecond count, which the expected lengths follow.
 */
#include "logging/CommsDiagnostics.h"

#include "base/DaySerial.h"

#include "support/TempDir.h"
#include "support/TestPlatform.h"

#include <gtest/gtest.h>

namespace {
const QString kHeader = "Device               \tDevice Error Start   \tDevice Error End     \t"
                        "Delta (Seconds)";

class CommsDiagnosticsTest : public ::testing::Test {
protected:
    TempDir dir;
    TestApp app{dir.path()};
    // A moment whose wall-clock time and steady time agree (no clock change in between).
    Moment at(int h, int mi, int s) {
        // The steady count is the seconds since midnight in milliseconds, so 9:01:00 gives 541000
        // and two moments differ by exactly their wall-clock gap.
        return {toDaySerial(QDateTime(QDate(2022, 6, 1), QTime(h, mi, s))),
                (h * 3600 + mi * 60 + s) * 1000LL};
    }
};

TEST_F(CommsDiagnosticsTest, OutageIsRecordedOnceAndClosedWhenTheMeterAnswers) {
    StartDstatus(app.ctx, at(9, 0, 0));
    UpdateDstatus(app.ctx, "M1", true, at(9, 1, 0));
    for (int round = 3; round <= 7; ++round)
        UpdateDstatus(app.ctx, "M1", false, at(9, round, 0));
    // The outage runs from the first failure at 9:03 to the answer at 9:08, which is 300 seconds;
    // the failures at 9:04 to 9:07 add no rows.
    UpdateDstatus(app.ctx, "M1", true, at(9, 8, 0));
    FinaliseDstatus(app.ctx, at(9, 9, 0));

    EXPECT_EQ(
        dir.lines("CommsDiagnostic.txt"),
        QStringList({kHeader, "", "New Logging Start",
                     "M1" + QString(16, ' ') + "\t01/06/2022 09:03:00\t01/06/2022 09:08:00\t300",
                     "Logging Period" + QString(6, ' ') +
                         "\t01/06/2022 09:00:00\t01/06/2022 09:09:00\t540"}));
    const QStringList log = dir.lines("PLDiagnostic.txt");
    ASSERT_EQ(log.size(), 2);
    EXPECT_TRUE(log[0].endsWith("\tNot OK\tM1"));
    EXPECT_TRUE(log[1].endsWith("\tOK: \tM1"));
    EXPECT_EQ(app.m.ErrorCount, 11); // one counted error for the whole outage
}

TEST_F(CommsDiagnosticsTest, OpenOutagesAtTheEndGetBlankEndAndPaddingFollowsTheLabel) {
    StartDstatus(app.ctx, at(9, 0, 0));
    const QString longLabel(25, QChar('L'));
    UpdateDstatus(app.ctx, "M2", false, at(9, 0, 0));
    UpdateDstatus(app.ctx, longLabel, false, at(9, 0, 30));
    // Neither device answers again, so both rows get a blank end of 20 spaces and a length up to
    // the finalising moment: 9:00:00 to 9:02:00 is 120 s, and 9:00:30 to 9:02:00 is 90 s.
    FinaliseDstatus(app.ctx, at(9, 2, 0));

    const QStringList lines = dir.lines("CommsDiagnostic.txt");
    ASSERT_EQ(lines.size(), 6);
    EXPECT_EQ(lines[3],
              "M2" + QString(16, ' ') + "\t01/06/2022 09:00:00\t" + QString(20, ' ') + "\t120");
    // The 25-character label is written whole, with no padding after it.
    EXPECT_EQ(lines[4], longLabel + "\t01/06/2022 09:00:30\t" + QString(20, ' ') + "\t90");
}

TEST_F(CommsDiagnosticsTest, LengthsAreTheTimeThatPassedAcrossAClockChange) {
    // Logging from 01:30 BST; at 02:00 BST the clocks go back to 01:00 GMT. The meter fails
    // at 01:50 and answers again at 01:10 GMT, 20 minutes later; the run ends at 01:20 GMT.
    const Moment start = at(1, 30, 0);
    const auto later = [&](int h, int mi, qint64 minutesGone) {
        return Moment{at(h, mi, 0).serial, start.ms + minutesGone * 60000};
    };
    StartDstatus(app.ctx, start);
    UpdateDstatus(app.ctx, "M1", false, later(1, 50, 20));
    UpdateDstatus(app.ctx, "M1", true, later(1, 10, 40));
    FinaliseDstatus(app.ctx, later(1, 20, 50));

    const QStringList lines = dir.lines("CommsDiagnostic.txt");
    ASSERT_EQ(lines.size(), 5);
    // The printed times run backwards, 01:50 to 01:10, but the lengths are steady differences: 40
    // minus 20 minutes is 1200 s, and the period's 50 minutes is 3000 s.
    EXPECT_EQ(lines[3],
              "M1" + QString(16, ' ') + "\t01/06/2022 01:50:00\t01/06/2022 01:10:00\t1200");
    EXPECT_EQ(lines[4], "Logging Period" + QString(6, ' ') +
                            "\t01/06/2022 01:30:00\t01/06/2022 01:20:00\t3000");
}

TEST_F(CommsDiagnosticsTest, FreedRecordsAreReusedAndEachRunStartsAfresh) {
    StartDstatus(app.ctx, at(9, 0, 0));
    UpdateDstatus(app.ctx, "A", false, at(9, 0, 0));
    UpdateDstatus(app.ctx, "A", true, at(9, 1, 0));
    UpdateDstatus(app.ctx, "B", false, at(9, 2, 0));
    // A's record was freed when it answered, so B takes the same slot, numbered 1, and the count
    // stays at one.
    EXPECT_EQ(app.m.DSCount, 1);
    EXPECT_EQ(app.m.DStatus[1].DeviceLabel, "B");
    FinaliseDstatus(app.ctx, at(9, 3, 0));

    StartDstatus(app.ctx, at(10, 0, 0));
    EXPECT_EQ(app.m.DSCount, 0);
    const QStringList lines = dir.lines("CommsDiagnostic.txt");
    // A second start leaves one header in the file and appends a blank line and the run marker.
    EXPECT_EQ(lines.count(kHeader), 1);
    EXPECT_EQ(lines.mid(lines.size() - 2), QStringList({"", "New Logging Start"}));
}
} // namespace
