// The real corvane binary asked for a consumption report (/Report) of a prepared user
// directory: the CSV it writes, the reasons it refuses, and that it runs beside a program
// holding the directory's lock.
#include "base/DaySerial.h"
#include "base/DirectoryLock.h"
#include "base/ExitCodes.h"
#include "support/ProgramProcess.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

#include <QDateTime>
#include <QProcess>

#include <gtest/gtest.h>

namespace {
class ReportEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        // January 2026 and a day either side, a round every quarter hour: F1 rises by 2 a
        // round, F2 by 1, logged with UTC as the local time.
        QStringList lines{"UsageDateTime\tF1\tF2\t{scfm}\t"};
        const QDateTime first(QDate(2025, 12, 31), QTime(0, 0), Qt::UTC);
        for (int i = 0; i <= 33 * 96; ++i) {
            const QDateTime t = first.addSecs(qint64(i) * 900);
            const double serial = toDaySerial(QDateTime(t.date(), t.time()));
            lines << QString::number(serial, 'f', 6) + '\t' +
                         QString::number(100 + 2.0 * i, 'f', 2) + '\t' +
                         QString::number(1.0 * i, 'f', 2) + '\t';
        }
        user.write("ZLMUD2009.txt", lines);
        setProgramData(home, user.path(), {});
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home.path());
        env.insert("ALLUSERSPROFILE", home.file("all"));
        env.insert("TZ", "UTC");
        env.remove("DISPLAY");
        env.remove("QT_QPA_PLATFORM");
        corvane.setProcessEnvironment(env);
    }
    // Runs the report to its end; its exit code.
    int report(const QStringList& args) {
        corvane.start(buildBinary("corvane"), QStringList{"/Report"} + args);
        EXPECT_TRUE(corvane.waitForFinished(30000));
        EXPECT_EQ(corvane.exitStatus(), QProcess::NormalExit);
        return corvane.exitCode();
    }

    TempDir home, user, out;
    QProcess corvane;
};

TEST_F(ReportEndToEnd, WritesTheDaysOfTheMonthAsCsv) {
    ASSERT_EQ(report({"2026-01-01", "2026-01-31", "day", out.file("out.csv")}), 0)
        << corvane.readAllStandardError().toStdString();
    const QStringList lines = QString::fromUtf8(out.readRaw("out.csv")).split('\n');
    ASSERT_EQ(lines.size(), 33); // the header, 31 days, the last line end
    EXPECT_EQ(lines[0], "start,end,F1,F2,total,estimated");
    EXPECT_EQ(lines[1],
              "2026-01-01T00:00:00+00:00,2026-01-02T00:00:00+00:00,192.000,96.000,288.000,0");
    EXPECT_EQ(lines[31],
              "2026-01-31T00:00:00+00:00,2026-02-01T00:00:00+00:00,192.000,96.000,288.000,0");
    EXPECT_EQ(lines[32], "");
}

TEST_F(ReportEndToEnd, WritesToAPipeAsItIs) {
    // /dev/stdout is the pipe to this test: written into, not replaced by a file.
    ASSERT_EQ(report({"2026-01-01", "2026-01-01", "day", "/dev/stdout"}), 0)
        << corvane.readAllStandardError().toStdString();
    EXPECT_EQ(QString::fromUtf8(corvane.readAllStandardOutput()).split('\n'),
              QStringList({"start,end,F1,F2,total,estimated",
                           "2026-01-01T00:00:00+00:00,2026-01-02T00:00:00+00:00,192.000,96.000,"
                           "288.000,0",
                           ""}));
}

TEST_F(ReportEndToEnd, ABadPeriodOrDateIsToldOnStderrAndWritesNothing) {
    const struct {
        QStringList args;
        const char* reason;
    } bad[] = {
        {{"2026-01-01", "2026-01-31", "fortnight", out.file("out.csv")},
         "the period must be hour, shift, day, week or month, not fortnight"},
        {{"2026-01-32", "2026-01-31", "day", out.file("out.csv")},
         "not a date (YYYY-MM-DD): 2026-01-32"},
        {{"2026-02-01", "2026-01-31", "day", out.file("out.csv")},
         "the last day comes before the first"},
    };
    for (const auto& b : bad) {
        SCOPED_TRACE(b.reason);
        EXPECT_EQ(report(b.args), int(ExitCode::ReportFailed));
        EXPECT_EQ(QString::fromUtf8(corvane.readAllStandardError()).trimmed(),
                  QString("corvane: /Report: ") + b.reason);
        EXPECT_FALSE(out.exists("out.csv"));
    }
}

TEST_F(ReportEndToEnd, RunsWhileAnotherProgramHoldsTheDirectory) {
    setProgramData(home, user.path(), {"[Report]", "PricePer1000=25"});
    DirectoryLock logging; // this live process holds Corvane.lock as a logging program does
    ASSERT_TRUE(logging.take(user.path()));
    ASSERT_EQ(report({"2026-01-01", "2026-01-02", "day", out.file("out.csv")}), 0)
        << corvane.readAllStandardError().toStdString();
    EXPECT_EQ(QString::fromUtf8(out.readRaw("out.csv")).split('\n'),
              QStringList({"start,end,F1,F2,total,estimated,cost",
                           "2026-01-01T00:00:00+00:00,2026-01-02T00:00:00+00:00,192.000,96.000,"
                           "288.000,0,7.20",
                           "2026-01-02T00:00:00+00:00,2026-01-03T00:00:00+00:00,192.000,96.000,"
                           "288.000,0,7.20",
                           ""}));
    EXPECT_TRUE(user.exists("Corvane.lock"));
    DirectoryLock second;
    EXPECT_FALSE(second.take(user.path())) << "the lock is still the logging program's";
}
} // namespace
