// Going online and logging against meter-sim: a network adapter on loopback and a serial
// adapter on meter-sim's pty, real files in a temporary user directory.
#include "app/SpotChecks.h"
#include "base/ErrorAccounting.h"
#include "comms/ZLMLoggerCoreForm.h"
#include "config/MeterLibrary.h"
#include "config/MeterScan.h"
#include "logging/DataLogger.h"
#include "logging/GoingOnline.h"
#include "logging/LogFiles.h"

#include "base/DaySerial.h"
#include "publish/support/MosquittoBroker.h"
#include "publish/support/MqttSubscriber.h"
#include "sim/support/MeterSimProcess.h"
#include "support/FileSizeLimit.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"
#include "support/TestPlatform.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTimer>

#include <functional>
#include <gtest/gtest.h>
#include <optional>

namespace {
const QString kTcp = "127.0.0.23";

// Records what the run asks of the windows and lets a test act after each round.
struct RoundHook : LoggingViews {
    std::function<void(int)> afterRound;
    int rounds = 0;
    QStringList starts;
    void RefreshStatusGrid() override {
        ++rounds;
        if (afterRound) afterRound(rounds);
    }
    void LoggingStartStop(bool on) override { starts << (on ? "start" : "stop"); }
    int warnAfter = 1;
    QStringList alarms;  // "OOL OOLBefore ND NDBefore", as the warnings window is told
    QStringList waiting; // what the status window shows after each round
    int roundsBeforeWarning() const override { return warnAfter; }
    void SendAlarm(int ool, int oolBefore, int nd, int ndBefore) override {
        alarms << QString("%1 %2 %3 %4").arg(ool).arg(oolBefore).arg(nd).arg(ndBefore);
    }
    void ShowPendingWarning(const QString& text) override { waiting << text; }
    std::vector<RoundRecord> records; // every round as the windows take it
    void roundTaken(const RoundRecord& round) override { records.push_back(round); }
};

class LoggingRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        QDir().mkpath(user.path());
        writeSelection();
        writeConfig("0", "-300");
        sim = std::make_unique<MeterSimProcess>(QStringList{
            "--library", sourceFile("data/CVML.txt"), "--config", user.file("AdConfig.txt"),
            "--tcp-port", "0", "--pty-link", links.file("COM"), "--telnet-port", "-1", "--step-ms",
            "0", "--start-step", "40"});
        ASSERT_TRUE(sim->ready()) << sim->diagnostics().toStdString();
        progData.write("Corvane.ini", {"[SerialPorts]", "COM1=" + links.file("COM1"), "[ModbusTcp]",
                                       "Port=" + QString::number(sim->tcpPort(kTcp))});

        m.UsersDirectory = user.path() + '/';
        m.MainDirectory = sourceFile("data") + '/';
        m.ErrorPeriodStart = ctx.steadyMs();
        ctx.site = SiteSettings::load(progData.path());
        ctx.setViews(&hook);
        MeterLibrary library(ctx);
        ASSERT_TRUE(library.ReadCVMLFiles());
    }

    void writeSelection() {
        user.write("CVMLConfig.txt",
                   {"V2.25", "TRUE", "FALSE", "3", "1", "30", "31", "20", "0", "L", "R", "R"});
    }
    // Two adapters: flow meters 1 and 2 and a pressure meter 3 on the network adapter, a
    // flow meter 5 and a temperature meter 6 on COM1. Meter 2 may be given another type
    // and label.
    void writeConfig(const QString& economy, const QString& interval, const QString& type2 = "1",
                     const QString& label2 = "Flow2") {
        user.write("AdConfig.txt",
                   {"Ad2.nn", interval, economy,  "200",          "200",   "2",
                    "TCP",    "Local",  "TRUE",   " A : " + kTcp, "3",     "1",
                    "1",      "-10000", "10000",  "Flow1",        type2,   "2",
                    "-10000", "10000",  label2,   "30",           "3",     "0",
                    "5",      "Press3", "COM",    "Local",        "TRUE",  " B : COM1",
                    "2",      "1",      "5",      "-10000",       "10000", "Flow5",
                    "31",     "6",      "-10000", "10000",        "Temp6"});
    }

    // Logs until the hook stops it; `rounds` rounds unless the test's hook ends it sooner.
    void logRounds(int rounds, std::function<void(int)> each = {}) {
        hook.afterRound = [&, rounds, each](int r) {
            if (each) each(r);
            if (r >= rounds && m.Logging) logger.StopLogClick();
        };
        logger.StartLogClick();
    }

    // Six rounds online with an economy that holds back small changes: meter 1 at 100.0
    // from round 2, 104.0 in round 3 (held back, written before round 4), 106.0 from round 4;
    // rounds 5 and 6 held back, the last written when logging stops.
    void logWithARoundHeldBack() {
        writeConfig("5", "-300");
        ASSERT_TRUE(GoOnline(ctx, comms, controls));
        logRounds(6, [&](int r) {
            const int tenths[] = {0, 1000, 1040, 1060, 1060, 1060};
            if (r < 5) sim->command(QString("set %1 1 4 0 %2").arg(kTcp).arg(tenths[r]));
        });
    }

    // Runs the event loop until the spot checks under way have shown every meter.
    void waitForSpotChecks(const SpotChecks& spot) {
        QDeadlineTimer deadline(30000);
        while (spot.running() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents,
                                            100);
        ASSERT_FALSE(spot.running());
    }

    QStringList combined() const { return user.lines(CombinedLogName); }
    QStringList fields(const QString& line) const { return line.split('\t'); }
    QString simValue(const QString& adapter, int meter, int fn, int reg) {
        const QString answer =
            sim->command(QString("get %1 %2 %3 %4").arg(adapter).arg(meter).arg(fn).arg(reg));
        return answer.section(' ', 1, 1);
    }

    TempDir user, progData, links;
    std::unique_ptr<MeterSimProcess> sim;
    Model m;
    TestPrompts prompts;
    ShiftableClock clock;
    TestEventLoop events;
    TextLinesArea memo;
    AppContext ctx{m, prompts, clock, events, memo};
    RoundHook hook;
    LoggerControls controls;
    TZLMLoggerCoreForm comms{ctx};
    DataLogger logger{ctx, comms, controls};
};

TEST_F(LoggingRunTest, OnlineThenEveryRoundLogsEveryMeterOnSchedule) {
    ASSERT_TRUE(GoOnline(ctx, comms, controls)) << prompts.messages.join('\n').toStdString();
    EXPECT_TRUE(memo.lines.join('\n').contains(" Meters OK"));
    EXPECT_EQ(m.ZLMFlowUnits, "scfm");
    EXPECT_EQ(user.lines(CombinedLogName),
              QStringList({"CombDateTime\tFlow1\tFlow2\tPress3\tFlow5\tTemp6\t{scfm}\t"}));

    logRounds(4);
    const QStringList lines = combined();
    ASSERT_EQ(lines.size(), 5) << lines.join('\n').toStdString();
    // The flow is held in tenths (factor 0.1), the pressure as a float, the temperature in
    // tenths: every value is what the meter holds, scaled.
    const QStringList row = fields(lines[1]);
    ASSERT_EQ(row.size(), 7);
    EXPECT_EQ(row[1], QString::number(simValue(kTcp, 1, 4, 0).toInt() / 10.0, 'f', 2));
    EXPECT_EQ(row[4], QString::number(simValue("COM1", 5, 4, 0).toInt() / 10.0, 'f', 2));
    EXPECT_FALSE(row[3].isEmpty());
    EXPECT_EQ(row[6], "");
    // Rounds start one interval apart.
    for (int i = 2; i < lines.size(); ++i) {
        const double gapMs =
            (fields(lines[i])[0].toDouble() - fields(lines[i - 1])[0].toDouble()) * 86400000.0;
        EXPECT_NEAR(gapMs, 300, 60) << i;
    }
    EXPECT_EQ(user.lines(UsageLogName).size(), 5);
    EXPECT_EQ(fields(user.lines(UsageLogName)[0]),
              QStringList({"UsageDateTime", "Flow1", "Flow2", "Flow5", "{scfm}", ""}));
    EXPECT_FALSE(user.exists("LoggerIsRunning.txt"));
    EXPECT_EQ(hook.starts, QStringList({"start", "stop"}));
    const QStringList comms = user.lines("CommsDiagnostic.txt");
    EXPECT_EQ(comms[2], "New Logging Start");
    EXPECT_TRUE(comms.last().startsWith("Logging Period      \t"));
    EXPECT_FALSE(events.quit);
}

TEST_F(LoggingRunTest, AFlappingMeterIsWarnedOfOnlyOnceItsChangeHasLasted) {
    QStringList config = user.lines("AdConfig.txt");
    config[14] = "1"; // Flow1's upper limit
    config[23] = "-10000";
    config[24] = "10000"; // Press3 within its limits whatever it reads
    user.write("AdConfig.txt", config);
    ASSERT_TRUE(GoOnline(ctx, comms, controls)) << prompts.messages.join('\n').toStdString();
    // Flow1 reads 0.5, 5.0, 0.5, 5.0, then 5.0 from then on; the seventh round stops.
    ASSERT_EQ(sim->command("flap " + kTcp + " 1 5 50 4"), "ok");
    hook.warnAfter = 3;
    memo.lines.clear();
    logRounds(7);
    EXPECT_EQ(hook.alarms, QStringList{"1 0 0 0"}) << "in the third round above the limit";
    const QString once = "1 meter out of limits for 1 of 3 rounds: Flow1";
    const QString twice = "1 meter out of limits for 2 of 3 rounds: Flow1";
    EXPECT_EQ(hook.waiting, (QStringList{"", once, "", once, twice, "", ""}));
    const QString shown = memo.lines.join('\n');
    EXPECT_EQ(shown.count("  " + once), 2) << shown.toStdString();
    EXPECT_EQ(shown.count("  " + twice), 1);
    EXPECT_EQ(shown.count("  Warning given: "), 1);
    EXPECT_EQ(shown.count("  Warning given: 1 meter out of limits: Flow1"), 1);
    EXPECT_LT(shown.indexOf(twice), shown.indexOf("Warning given"));
}

TEST_F(LoggingRunTest, AMeterThatStopsAnsweringLeavesEmptyFieldsAndOneOutage) {
    ASSERT_TRUE(GoOnline(ctx, comms, controls));
    std::vector<unsigned> statusInRound3;
    logRounds(5, [&](int r) {
        if (r == 1) sim->command(QString("fault %1 2 noreply").arg(kTcp));
        if (r == 3) {
            statusInRound3 = m.MeterStatusArray;
            sim->command(QString("fault %1 2 none").arg(kTcp));
        }
    });
    const QStringList lines = combined();
    ASSERT_EQ(lines.size(), 6);
    for (int i : {1, 4, 5})
        EXPECT_FALSE(fields(lines[i])[2].isEmpty()) << i;
    for (int i : {2, 3})
        EXPECT_TRUE(fields(lines[i])[2].isEmpty()) << i;
    ASSERT_EQ(statusInRound3.size(), 5u);
    EXPECT_EQ(statusInRound3[1], StatusCyan);
    EXPECT_EQ(statusInRound3[0], StatusMagenta); // no limits set
    EXPECT_EQ(m.MeterStatusArray[1], StatusMagenta);
    // Warned of at once (one round), naming the meter, and again when it answers; Press3
    // reads above its limits from the first round.
    EXPECT_EQ(hook.alarms, (QStringList{"1 0 0 0", "1 1 1 0", "1 1 0 1"}));
    QStringList given;
    for (const QString& line : memo.lines)
        if (line.contains("Warning given: ")) given << line.section("  Warning given: ", 1);
    EXPECT_EQ(given, (QStringList{"1 meter out of limits: Press3", "1 meter with no data: Flow2",
                                  "0 meters with no data"}));

    const QStringList outages =
        user.lines("CommsDiagnostic.txt").filter(QRegularExpression("^Flow2 "));
    ASSERT_EQ(outages.size(), 1);
    EXPECT_TRUE(outages[0].endsWith("\t0") || outages[0].endsWith("\t1"));
    const QString diag = user.lines("PLDiagnostic.txt").join('\n');
    EXPECT_EQ(diag.count("\tNot OK\tFlow2"), 1);
    EXPECT_EQ(diag.count("\tOK: \tFlow2"), 1);
}

// The windows, the log and the warnings take one record of each round: every meter at its
// index, a dead one there without a value, and each value the one the line holds.
TEST_F(LoggingRunTest, EachRoundIsOneRecordOfEveryMeterAsLogged) {
    ASSERT_TRUE(GoOnline(ctx, comms, controls));
    logRounds(3, [&](int r) {
        if (r == 1) sim->command(QString("fault %1 2 noreply").arg(kTcp));
    });
    const QStringList lines = combined();
    ASSERT_EQ(lines.size(), 4);
    ASSERT_EQ(hook.records.size(), 3u);
    for (size_t r = 0; r < hook.records.size(); ++r) {
        const RoundRecord& round = hook.records[r];
        const QStringList f = fields(lines[qsizetype(r) + 1]);
        ASSERT_EQ(round.meters.size(), 5u);
        EXPECT_EQ(formatTimestamp(m.FS, round.at.serial), f[0]);
        for (size_t i = 0; i < round.meters.size(); ++i) {
            const std::optional<double>& value = round.meters[i].value;
            const QString& field = f[qsizetype(i) + 1];
            ASSERT_EQ(value.has_value(), !field.isEmpty()) << r << " " << i;
            double logged = 0;
            if (!value) continue;
            EXPECT_TRUE(m.FS.parseDouble(field, logged) && logged == *value) << i;
        }
    }
    // Flow2, the second meter, stopped answering after the first round.
    const MeterReading& dead = hook.records[1].meters[1];
    EXPECT_FALSE(dead.value);
    EXPECT_EQ(dead.state, LimitState::NoData);
    EXPECT_EQ(hook.records[0].meters[1].state, LimitState::NoLimits);
    EXPECT_EQ(hook.records[1].meters[2].state, LimitState::High) << "Press3 reads above 5";
    EXPECT_EQ(hook.records[1].outOfLimits(), 1);
    EXPECT_EQ(hook.records[1].withoutData(), 1);
}

TEST_F(LoggingRunTest, HeldBackLinesAreWrittenBeforeAChangeAndAtTheEnd) {
    ASSERT_NO_FATAL_FAILURE(logWithARoundHeldBack());
    const QStringList lines = combined();
    QStringList flow1;
    for (int i = 1; i < lines.size(); ++i)
        flow1 << fields(lines[i])[1];
    // Round 1 (first), round 2 (0 → 100), round 3 held then written before round 4
    // (106), rounds 5 and 6 held; the last one is written when logging stops.
    EXPECT_EQ(flow1, QStringList({fields(lines[1])[1], "100.00", "104.00", "106.00", "106.00"}));
    EXPECT_EQ(lines.size(), 6);
}

TEST_F(LoggingRunTest, EveryWrittenLineIsPublishedWithItsOwnRoundsTimeAndEveryMeterEachRound) {
    MosquittoBroker broker({loopbackForThisTest(1), "logger", "l0gger-pw", false});
    ASSERT_TRUE(broker.start()) << broker.log().toStdString();
    MqttSubscriber sub(broker.options().address, broker.port(), "logger", "l0gger-pw",
                       "corvane/run/#", "run-subscriber");
    ASSERT_TRUE(sub.waitSubscribed());
    progData.write("Corvane.ini",
                   {"[SerialPorts]", "COM1=" + links.file("COM1"), "[ModbusTcp]",
                    "Port=" + QString::number(sim->tcpPort(kTcp)), "[Mqtt]",
                    "Host=" + broker.options().address, "Port=" + QString::number(broker.port()),
                    "Topic=corvane/run", "UserName=logger", "Password=l0gger-pw"});
    m.ProgDataDir = progData.path() + '/';
    ASSERT_NO_FATAL_FAILURE(logWithARoundHeldBack());
    const QStringList lines = combined();
    ASSERT_EQ(lines.size(), 6);
    ASSERT_TRUE(sub.waitFor([](const auto& msgs) {
        return !msgs.empty() && msgs.back().payload == "offline";
    })) << broker.log().toStdString();
    const std::vector<QByteArray> rounds = sub.payloads("corvane/run/round");
    ASSERT_EQ(rounds.size(), 5u);
    for (size_t i = 0; i < rounds.size(); ++i) {
        const QJsonObject o = QJsonDocument::fromJson(rounds[i]).object();
        const QStringList f = fields(lines[qsizetype(i) + 1]);
        EXPECT_EQ(o.value("stamp").toString(), f[0]);
        // The line's own round, not the one that wrote it: rounds are 300 ms (3.5e-6 day) apart.
        const QDateTime time = QDateTime::fromString(o.value("time").toString(), Qt::ISODateWithMs);
        ASSERT_TRUE(time.isValid()) << o.value("time").toString().toStdString();
        EXPECT_NEAR(toDaySerial(time.toLocalTime()), f[0].toDouble(), 1.0e-6)
            << o.value("time").toString().toStdString() << " for " << f[0].toStdString();
        const QJsonObject values = o.value("values").toObject();
        EXPECT_EQ(values.keys(), QStringList({"Flow1", "Flow2", "Flow5", "Press3", "Temp6"}));
        EXPECT_DOUBLE_EQ(values.value("Flow1").toDouble(), f[1].toDouble());
    }
    const std::vector<QByteArray> flow1 = sub.payloads("corvane/run/meter/Flow1");
    EXPECT_EQ(flow1.size(), 6u) << "every round, held back or not";
    const QJsonObject last = QJsonDocument::fromJson(flow1.back()).object();
    EXPECT_EQ(last.value("value").toDouble(), 106.0);
    EXPECT_EQ(last.value("unit").toString(), "scfm");
    EXPECT_EQ(last.value("state").toString(), "ok");
}

TEST_F(LoggingRunTest, DeletingTheFlagFileEndsTheRunAndTheProgram) {
    ASSERT_TRUE(GoOnline(ctx, comms, controls));
    hook.afterRound = [&](int r) {
        if (r == 2) QFile::remove(user.file("LoggerIsRunning.txt"));
        if (r > 5) logger.StopLogClick(); // a safety net only
    };
    logger.StartLogClick();
    // Deleted after round 2 had finished: no round is begun after it, and the program ends.
    EXPECT_EQ(hook.rounds, 2);
    EXPECT_TRUE(events.quit);
    EXPECT_EQ(combined().size(), 3);
    EXPECT_TRUE(memo.lines.last().endsWith(" Current logging round finished"));
}

TEST_F(LoggingRunTest, NewLogFilesAfterTheIntervalRenameAndLoggingGoesOn) {
    m.NewLogChecked = true; // "Start new log files every:" 1 hour
    m.NewLogFileInterval = 1;
    ASSERT_TRUE(GoOnline(ctx, comms, controls));
    logRounds(5, [&](int r) {
        if (r == 2) clock.pass(3600 * 1000); // an hour passes
    });
    EXPECT_EQ(user.lines("ZLMCD20091.txt").size(), 3); // header and the first run's rounds
    EXPECT_TRUE(user.exists("ZLMUD20091.txt"));
    EXPECT_TRUE(user.exists("CommsDiagnostic1.txt"));
    EXPECT_EQ(combined().size(), 4); // the second run: rounds 3 to 5
    EXPECT_EQ(hook.starts, QStringList({"start", "stop", "start", "stop"}));
}

TEST_F(LoggingRunTest, ClockChangesNeitherStallNorBunchRoundsNorStartNewFiles) {
    m.NewLogChecked = true; // new files every hour of logging, not of the wall clock
    m.NewLogFileInterval = 1;
    ASSERT_TRUE(GoOnline(ctx, comms, controls));
    // A run that waits for the wall clock would sit out the hour: stop it well before.
    QElapsedTimer watchdog;
    watchdog.start();
    events.onPump = [&] {
        if (watchdog.elapsed() > 20000) m.Logging = false;
    };
    std::vector<qint64> roundEnds;
    logRounds(7, [&](int r) {
        roundEnds.push_back(clock.steadyMs());
        if (r == 2) clock.stepWall(-3600 * 1000); // autumn: 02:00 BST becomes 01:00 GMT
        if (r == 4) clock.stepWall(3600 * 1000);  // spring, or a time sync forwards
    });
    ASSERT_EQ(hook.rounds, 7);
    for (size_t i = 1; i < roundEnds.size(); ++i) {
        const qint64 gap = roundEnds[i] - roundEnds[i - 1];
        EXPECT_GT(gap, 200) << "rounds bunched after round " << i;
        EXPECT_LT(gap, 600) << "round " << i + 1 << " waited for the wall clock";
    }
    // Lines are stamped with the wall clock as it reads, an hour back, then forward again.
    const QStringList lines = combined();
    ASSERT_EQ(lines.size(), 8);
    const auto gapMs = [&](int i) {
        return (fields(lines[i])[0].toDouble() - fields(lines[i - 1])[0].toDouble()) * 86400000.0;
    };
    EXPECT_NEAR(gapMs(3), 300 - 3600000, 100);
    EXPECT_NEAR(gapMs(5), 300 + 3600000, 100);
    for (int i : {2, 4, 6, 7})
        EXPECT_NEAR(gapMs(i), 300, 100) << i;
    // Neither step is an hour of logging: no new files.
    EXPECT_FALSE(user.exists("ZLMCD20091.txt"));
    EXPECT_EQ(hook.starts, QStringList({"start", "stop"}));
    // The run's length is the time that passed, about two seconds, never negative.
    const QStringList period = fields(user.lines("CommsDiagnostic.txt").last());
    ASSERT_EQ(period.size(), 4);
    EXPECT_TRUE(period[3] == "2" || period[3] == "3") << period.join('|').toStdString();
}

TEST_F(LoggingRunTest, ANewLogFileStartThatFailsIsCountedAndLoggingGoesOn) {
    m.NewLogChecked = true;
    m.NewLogFileInterval = 1;
    ASSERT_TRUE(GoOnline(ctx, comms, controls));
    std::optional<FileSizeLimit> full;
    logRounds(5, [&](int r) {
        if (r == 2) {
            clock.pass(3600 * 1000); // new files are due, and no new file can be written
            full.emplace(10);
        }
        if (r == 3) full.reset(); // room again
    });
    EXPECT_EQ(hook.rounds, 5);
    EXPECT_EQ(user.lines("ZLMCD20091.txt").size(), 3);
    // Round 3 could not be written; rounds 4 and 5 are, under a header made afresh.
    const QStringList lines = combined();
    ASSERT_EQ(lines.size(), 3) << lines.join('\n').toStdString();
    EXPECT_EQ(lines[0], "CombDateTime\tFlow1\tFlow2\tPress3\tFlow5\tTemp6\t{scfm}\t");
    for (const QString& line : lines.mid(1))
        EXPECT_EQ(fields(line).size(), 7);
    EXPECT_FALSE(events.quit);
}

TEST_F(LoggingRunTest, AMeterOfATypeNotSelectedKeepsItsColumnEmpty) {
    writeConfig("0", "-300", "2", "Flow4"); // type 2: the selection does not hold it
    ASSERT_TRUE(GoOnline(ctx, comms, controls));
    const QString told = "Meter Flow4 (type 2) is not among the selected parameters";
    EXPECT_EQ(memo.lines.filter(told).size(), 1);
    logRounds(2);
    const QStringList lines = combined();
    ASSERT_EQ(lines.size(), 3);
    const QStringList header = fields(lines[0]);
    EXPECT_EQ(header.mid(1, 5), QStringList({"Flow1", "Flow4", "Press3", "Flow5", "Temp6"}));
    for (const QString& line : lines.mid(1)) {
        const QStringList f = fields(line);
        ASSERT_EQ(f.size(), header.size() - 1) << line.toStdString(); // all but the units
        EXPECT_FALSE(f[1].isEmpty());
        EXPECT_TRUE(f[2].isEmpty());
        EXPECT_EQ(f[4], QString::number(simValue("COM1", 5, 4, 0).toInt() / 10.0, 'f', 2));
    }
    EXPECT_EQ(user.lines("PLDiagnostic.txt").filter(told).size(), 1);
}

TEST_F(LoggingRunTest, AnUnpluggedSerialAdapterIsCountedOnceAndLoggedAgainWhenBack) {
    ASSERT_TRUE(GoOnline(ctx, comms, controls));
    const int errorsBefore = m.ErrorCount;
    logRounds(7, [&](int r) {
        if (r == 1) sim->command("gone COM1");
        if (r == 5) sim->command("back COM1");
    });
    const QStringList diag = user.lines("PLDiagnostic.txt");
    EXPECT_EQ(diag.filter("Cannot find Port - \tCOM1").size(), 1) << diag.join('\n').toStdString();
    // The port's message and the adapter's outage: two counted errors for the whole outage.
    EXPECT_EQ(m.ErrorCount - errorsBefore, 2);
    EXPECT_EQ(user.lines("CommsDiagnostic.txt").filter(" B : COM1").size(), 1);
    const QStringList lines = combined();
    ASSERT_EQ(lines.size(), 8);
    EXPECT_TRUE(fields(lines[3])[4].isEmpty());
    EXPECT_FALSE(fields(lines.last())[4].isEmpty()) << "logged again once the port is back";
    EXPECT_FALSE(fields(lines[3])[1].isEmpty()) << "the network adapter carries on";
}

TEST_F(LoggingRunTest, EachRoundsExportFilesHoldTheValuesAndTotalsAsLogged) {
    ASSERT_TRUE(GoOnline(ctx, comms, controls));
    m.WriteOracle = true;
    sim->command(QString("gone COM1")); // the serial meters give nothing: no line of theirs
    logRounds(2);
    const QStringList lines = combined();
    ASSERT_EQ(lines.size(), 3);
    const QDir exports(user.file("Export"));
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        const QString stamp = fields(lines[round])[0];
        const QStringList flows = user.lines("Export/" + exportFileName("FD", stamp));
        const QStringList f = fields(lines[round]);
        EXPECT_EQ(flows, (QStringList{exportLine(stamp.toDouble(), "Flow1", f[1]),
                                      exportLine(stamp.toDouble(), "Flow2", f[2]),
                                      exportLine(stamp.toDouble(), "Press3", f[3])}));
        const QStringList usage = user.lines("Export/" + exportFileName("UD", stamp));
        const QStringList u = fields(user.lines(UsageLogName)[round]);
        EXPECT_EQ(usage, (QStringList{exportLine(stamp.toDouble(), "Flow1", u[1]),
                                      exportLine(stamp.toDouble(), "Flow2", u[2])}));
    }
}

TEST_F(LoggingRunTest, ADeadAdapterCostsItsTimeoutsAndOneOutage) {
    ASSERT_TRUE(GoOnline(ctx, comms, controls));
    logRounds(4, [&](int r) {
        if (r == 1) sim->command(QString("gone %1").arg(kTcp));
    });
    const QStringList lines = combined();
    ASSERT_EQ(lines.size(), 5);
    for (int i = 2; i <= 4; ++i) {
        const QStringList f = fields(lines[i]);
        EXPECT_EQ(f.mid(1, 3), QStringList({"", "", ""})) << i;
        EXPECT_FALSE(f[4].isEmpty()) << i; // the serial adapter carries on
    }
    const QStringList outages = user.lines("CommsDiagnostic.txt").filter(" A : " + kTcp);
    ASSERT_EQ(outages.size(), 1);
    EXPECT_TRUE(outages[0].contains("\t" + QString(20, ' ') + "\t")); // still out at the end
    EXPECT_EQ(m.MeterStatusArray[2], StatusCyan);
}

TEST_F(LoggingRunTest, TheAdapterLinesArePolledSideBySideUnlessTheSiteAsksForThemInTurn) {
    writeConfig("0", "-3000");
    ASSERT_TRUE(GoOnline(ctx, comms, controls));
    for (const char* meter : {"A 1", "A 2", "A 3", "B 5", "B 6"}) {
        const QString adapter = QString(meter).startsWith('A') ? kTcp : "COM1";
        sim->command(QString("fault %1 %2 delay 100").arg(adapter, QString(meter).mid(2)));
    }
    // One round: from its start to its record, each meter's requests 100 ms apiece.
    auto roundMs = [&] {
        QElapsedTimer took;
        hook.afterRound = [&](int) { logger.StopLogClick(); };
        hook.records.clear();
        qint64 taken = 0;
        events.onPump = [&] {
            if (taken == 0 && !hook.records.empty()) taken = took.elapsed();
        };
        took.start();
        logger.StartLogClick();
        events.onPump = nullptr;
        EXPECT_EQ(hook.records.size(), 1u);
        return taken > 0 ? taken : took.elapsed();
    };
    const qint64 sideBySide = roundMs();
    progData.write("Corvane.ini", {"[SerialPorts]", "COM1=" + links.file("COM1"), "[ModbusTcp]",
                                   "Port=" + QString::number(sim->tcpPort(kTcp)), "[Logging]",
                                   "AdaptersInTurn=true"});
    ctx.site = SiteSettings::load(progData.path());
    const qint64 inTurn = roundMs();
    // The network line asks at least 3 meters and the serial line 2: in turn at least 500 ms,
    // side by side as long as the network line alone.
    EXPECT_GE(inTurn, 500);
    EXPECT_LT(sideBySide, inTurn - 150) << sideBySide << " ms against " << inTurn << " ms in turn";
    const QStringList lines = combined();
    ASSERT_EQ(lines.size(), 3);
    for (const QString& line : lines.mid(1))
        EXPECT_FALSE(fields(line).mid(1, 5).contains("")) << line.toStdString();
}

TEST_F(LoggingRunTest, ASilentLastMeterOnALineIsNotRetriedPastTheRoundsEnd) {
    writeConfig("0", "-1000");
    ASSERT_TRUE(GoOnline(ctx, comms, controls));
    // A try takes longer than the two slices the line's last meter keeps for its retries.
    m.RTOLI = 600;
    sim->command(QString("fault %1 3 noreply").arg(kTcp));
    logRounds(4);
    ASSERT_EQ(hook.records.size(), 4u);
    for (size_t i = 1; i < hook.records.size(); ++i)
        EXPECT_NEAR(hook.records[i].at.ms - hook.records[i - 1].at.ms, 1000, 80) << i;
    for (const QString& line : combined().mid(1)) {
        const QStringList f = fields(line);
        EXPECT_EQ(f[3], "") << line.toStdString();
        EXPECT_FALSE(f[1].isEmpty() || f[2].isEmpty() || f[4].isEmpty() || f[5].isEmpty())
            << line.toStdString();
    }
}

TEST_F(LoggingRunTest, AStopFromOutsideGivesUpTheRequestsUnderWayAndWritesWhatTheRoundTook) {
    m.RTOLI = 3000;
    writeConfig("0", "-10000");
    ASSERT_TRUE(GoOnline(ctx, comms, controls));
    m.RTOLI = 3000; // going online shares the interval out; a long wait for the silent meter
    sim->command(QString("fault %1 2 noreply").arg(kTcp));
    QElapsedTimer sinceStop;
    // Well into the first round: the serial line is done, the network line waits on meter 2.
    QTimer::singleShot(400, [&] {
        sinceStop.start();
        QFile::remove(user.file("LoggerIsRunning.txt"));
        m.Terminating = true; // as the signal handler has it
    });
    hook.afterRound = [&](int r) {
        if (r > 3) logger.StopLogClick(); // a safety net only
    };
    logger.StartLogClick();
    EXPECT_LT(sinceStop.elapsed(), 500) << "the silent meter's time-out is not waited out";
    EXPECT_TRUE(events.quit);
    const QStringList lines = combined();
    ASSERT_EQ(lines.size(), 2);
    const QStringList f = fields(lines[1]);
    EXPECT_FALSE(f[1].isEmpty()) << "meter 1 was taken before the stop";
    EXPECT_EQ(f[2], "") << "meter 2 was under way";
    EXPECT_EQ(f[3], "") << "meter 3 was not asked";
    EXPECT_FALSE(f[4].isEmpty());
    EXPECT_FALSE(f[5].isEmpty());
}

TEST_F(LoggingRunTest, AStopAfterALostConnectionIsNotHeldUpForItsRound) {
    // Comms tells the run of the loss; the run decides how it stops. The loss is used once:
    // the next run, its connections whole, announces the wait again.
    ASSERT_TRUE(GoOnline(ctx, comms, controls));
    auto waits = [&] {
        return memo.lines.filter("Wait for current logging round to finish...").size();
    };
    logRounds(3, [&](int r) {
        if (r == 1) sim->command(QString("gone %1").arg(kTcp));
    });
    EXPECT_EQ(memo.lines.filter("Connection lost to ").size(), 1);
    EXPECT_EQ(waits(), 0);
    EXPECT_EQ(combined().size(), 4) << "the run went on to its stop";

    ASSERT_EQ(sim->command(QString("back %1").arg(kTcp)), "ok");
    logRounds(4);
    EXPECT_EQ(waits(), 1);
}

TEST_F(LoggingRunTest, WrongFlowUnitsKeepTheProgramOffline) {
    sim->command(QString("set %1 2 4 3 %2").arg(kTcp).arg(0x0105)); // reports NM3Min
    EXPECT_FALSE(GoOnline(ctx, comms, controls));
    EXPECT_EQ(m.UnitsSelection, 1) << "kept with the selection, as the meter reported it";
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_EQ(prompts.messages[0], "Error - Meter Flow2 is reporting flow units of: NM3Min\n\r"
                                   " Corvane is logging flows in: scfm\n\r"
                                   "Please change the units the meter is sending to scfm");
    EXPECT_EQ(m.OnlineFailure, "Flow units to change on meter Flow2");
    EXPECT_FALSE(user.exists(CombinedLogName));

    // Every meter in error is named at once, not the next one after each mend.
    sim->command(QString("set %1 1 4 3 %2").arg(kTcp).arg(0x0205)); // NM3Hr
    sim->command(QString("set COM1 5 4 3 %1").arg(0x0105));
    prompts.messages.clear();
    memo.lines.clear();
    EXPECT_FALSE(GoOnline(ctx, comms, controls));
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_EQ(prompts.messages[0], "Error - Meter Flow1 is reporting flow units of: NM3Hr\n\r"
                                   " Corvane is logging flows in: scfm\n\r"
                                   "Error - Meter Flow2 is reporting flow units of: NM3Min\n\r"
                                   " Corvane is logging flows in: scfm\n\r"
                                   "Error - Meter Flow5 is reporting flow units of: NM3Min\n\r"
                                   " Corvane is logging flows in: scfm\n\r"
                                   "Please change the units the meters are sending to scfm");
    EXPECT_EQ(m.OnlineFailure, "Flow units to change on meters Flow1, Flow2, Flow5");
    EXPECT_TRUE(memo.lines.last().endsWith(
        " Not online: Flow units to change on meters Flow1, Flow2, Flow5"))
        << memo.lines.join('\n').toStdString();
    EXPECT_EQ(memo.lines.filter("is reporting flow units of").size(), 3);
    EXPECT_FALSE(user.exists(CombinedLogName));
}

TEST_F(LoggingRunTest, NoAdapterAnsweringLeavesTheLogsAlone) {
    sim->command(QString("gone %1").arg(kTcp));
    sim->command("gone COM1");
    EXPECT_FALSE(GoOnline(ctx, comms, controls));
    EXPECT_TRUE(memo.lines.last().endsWith(" No Adapters connected!"));
    EXPECT_FALSE(user.exists(CombinedLogName));
}
TEST_F(LoggingRunTest, AConfigurationWithNothingToLogSaysSo) {
    user.write("AdConfig.txt", {"Ad2.nn", "-300", "0", "200", "200", "0"});
    EXPECT_FALSE(GoOnline(ctx, comms, controls));
    const QString told = "Nothing to log: AdConfig.txt has no meters";
    EXPECT_TRUE(memo.lines.last().contains(told)) << memo.lines.join('\n').toStdString();
    EXPECT_EQ(user.lines("PLDiagnostic.txt").filter(told).size(), 1);
    EXPECT_EQ(m.OnlineFailure, told);
}

TEST_F(LoggingRunTest, AnAdapterLostBeforeTheMeterCheckStillGoesOnlineNotOk) {
    sim->command("gone COM1");
    ASSERT_TRUE(GoOnline(ctx, comms, controls));
    const QString shown = memo.lines.join('\n');
    EXPECT_TRUE(shown.contains(" Could not connect to  B : COM1"));
    EXPECT_TRUE(shown.contains(" Could Not connect to  B : COM1"));
    EXPECT_TRUE(shown.contains(
        " Meters NOT OK!  Either: Go offline and sort out the meters, or carry on regardless!"));
    EXPECT_TRUE(memo.lines.last().endsWith("  Corvane Online"));
    EXPECT_TRUE(user.exists(CombinedLogName));
}

TEST_F(LoggingRunTest, SpotChecksShowEveryMeterOnceWithoutLogging) {
    ASSERT_TRUE(GoOnline(ctx, comms, controls));
    sim->command(QString("fault %1 2 noreply").arg(kTcp));
    SpotChecks spot(ctx, comms, controls);
    EXPECT_TRUE(spot.SpotCheckSetup()); // usage is logged: "Cumulative" shows
    memo.lines.clear();
    // Its meters are asked on the event loop: the click returns before the silent one fails.
    QElapsedTimer clicked;
    clicked.start();
    spot.SpotCheck0Click();
    EXPECT_LT(clicked.elapsed(), 100) << "the click waited for a meter";
    EXPECT_TRUE(spot.running());
    waitForSpotChecks(spot);
    const QStringList shown = memo.lines;
    ASSERT_GE(shown.size(), 3);
    EXPECT_EQ(shown[shown.size() - 6], "Spot Checks (Instantaneous)");
    const QString all = shown.join('\n');
    EXPECT_TRUE(all.contains("  Meter Flow1  Flow {scfm} = "));
    EXPECT_TRUE(all.contains("  No value returned from meter Flow2"));
    EXPECT_TRUE(all.contains("  Meter Flow5  Flow {scfm} = "));
    EXPECT_TRUE(all.contains("  Meter Press3  Pressure {barg} = "));
    EXPECT_TRUE(all.contains("  Meter Temp6  Temperature {degC} = "));

    memo.lines.clear();
    spot.SpotCheckUsageClick();
    waitForSpotChecks(spot);
    EXPECT_EQ(memo.lines.filter("  Meter ").size(), 2); // Flow1 and Flow5 have totals
    EXPECT_EQ(memo.lines.filter("No value returned from meter Flow2").size(), 1);
    EXPECT_EQ(user.lines(CombinedLogName).size(), 1); // nothing logged

    // Going offline stops one under way, with what was left unread said once.
    memo.lines.clear();
    spot.SpotCheck0Click();
    spot.stop();
    EXPECT_FALSE(spot.running());
    QElapsedTimer quiet;
    quiet.start();
    while (quiet.elapsed() < 500)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(memo.lines.filter(" Spot check stopped before every meter was read").size(), 1);
    EXPECT_TRUE(memo.lines.filter("  Meter ").isEmpty()) << memo.lines.join('\n').toStdString();
}

// A spot check beside a logging run, giving way to each round and going on in the waits
// between them, as the main window has it.
struct SpotCheckBesideLogging : LoggerControls {
    SpotCheckBesideLogging(AppContext& ctx, TZLMLoggerCoreForm& comms, TestEventLoop& events)
        : spot(ctx, comms, *this), logger(ctx, comms, *this) {
        // The wait between rounds lets the spot check's events run, as the program's does.
        events.runsEvents = true;
    }
    void roundStarting() override {
        cutShort += spot.running();
        spot.giveWay();
    }
    void roundFinished() override { spot.resume(); }
    SpotChecks spot;
    DataLogger logger;
    int cutShort = 0; // rounds that came while the spot check was under way
};

// Clicked as logging starts: the first round has the lines to itself, and the spot check
// reads every meter in the wait after it, the serial port free again by then.
TEST_F(LoggingRunTest, ASpotCheckGivesWayToTheRoundAndGoesOnInTheWait) {
    writeConfig("0", "-1500");
    ASSERT_TRUE(GoOnline(ctx, comms, controls));
    SpotCheckBesideLogging run(ctx, comms, events);
    memo.lines.clear();
    run.spot.SpotCheck0Click();
    hook.afterRound = [&](int r) {
        if (r >= 2) run.logger.StopLogClick();
    };
    run.logger.StartLogClick();
    waitForSpotChecks(run.spot);
    EXPECT_EQ(run.cutShort, 1);
    const QStringList shown = memo.lines;
    EXPECT_EQ(shown.filter(QRegularExpression("  Meter \\w+  .* = +[-\\d]")).size(), 5)
        << shown.join('\n').toStdString();
    EXPECT_TRUE(shown.filter(QRegularExpression("No value|Invalid|already open")).isEmpty())
        << shown.join('\n').toStdString();
    ASSERT_EQ(combined().size(), 3);
    for (const QString& line : combined().mid(1))
        EXPECT_FALSE(line.contains("\t\t")) << "a meter without a value: " << line.toStdString();
}

// Silent network meters make each round last its whole interval: a meter cut short by two
// rounds is shown without a value, so the spot check still ends, each meter shown once.
TEST_F(LoggingRunTest, ASpotCheckEndsWhenTheRoundsLeaveNoTimeBetweenThem) {
    ASSERT_TRUE(GoOnline(ctx, comms, controls));
    for (int meter : {1, 2, 3})
        sim->command(QString("fault %1 %2 noreply").arg(kTcp).arg(meter));
    SpotCheckBesideLogging run(ctx, comms, events);
    memo.lines.clear();
    run.spot.SpotCheck0Click();
    int rounds = 0;
    hook.afterRound = [&](int) {
        if (++rounds >= 30 || !run.spot.running()) run.logger.StopLogClick();
    };
    run.logger.StartLogClick();
    EXPECT_FALSE(run.spot.running()) << "still running after " << rounds << " rounds";
    for (const char* meter : {"Flow1", "Flow2", "Press3", "Flow5", "Temp6"})
        EXPECT_EQ(memo.lines.filter(QRegularExpression(QString("(Meter|meter) %1( |$)").arg(meter)))
                      .size(),
                  1)
            << meter << '\n'
            << memo.lines.join('\n').toStdString();
}

TEST_F(LoggingRunTest, AScanBeforeLoggingLeavesNoOutagesOfNumbersNotConfigured) {
    // Number 4 on the network adapter is no configured meter, and answers every request
    // with an exception.
    sim.reset(); // its pty link goes before the next one is made
    sim = std::make_unique<MeterSimProcess>(
        QStringList{"--library", sourceFile("data/CVML.txt"), "--config", user.file("AdConfig.txt"),
                    "--meter", kTcp + ":4:1", "--fault", kTcp + ":4:exception:2", "--tcp-port", "0",
                    "--pty-link", links.file("COM"), "--telnet-port", "-1", "--step-ms", "0"});
    ASSERT_TRUE(sim->ready()) << sim->diagnostics().toStdString();
    progData.write("Corvane.ini", {"[SerialPorts]", "COM1=" + links.file("COM1"), "[ModbusTcp]",
                                   "Port=" + QString::number(sim->tcpPort(kTcp))});
    ctx.site = SiteSettings::load(progData.path());
    std::vector<ScanFind> found;
    ASSERT_TRUE(scanAdapter(
        ctx, comms, comms.where(kTcp), {1, 4}, [](int) { return true; }, found));
    ASSERT_EQ(found, (std::vector<ScanFind>{{1, "1"}}));

    ASSERT_TRUE(GoOnline(ctx, comms, controls)) << prompts.messages.join('\n').toStdString();
    logRounds(2);
    const QStringList diag = user.lines("PLDiagnostic.txt");
    EXPECT_TRUE(diag.filter("meter 4: ").isEmpty()) << diag.join('\n').toStdString();
}

TEST_F(LoggingRunTest, FailuresBeforeGoingOnlineAreNoOutagesOfTheRun) {
    // A tool asked meter 1 twice while it failed, and number 4, which is no configured
    // meter; then meter 1 is healthy again before going online.
    sim->command(QString("fault %1 1 exception 11").arg(kTcp));
    m.ConnectTO = 2000;
    m.RTOLI = 300;
    {
        const std::unique_ptr<MeterLink> link = comms.open(kTcp);
        for (int number : {1, 1, 4, 4}) {
            EXPECT_EQ(link->ask(slotRequest(m.P, 0, number)).reading, NoValue) << number;
        }
    }
    sim->command(QString("fault %1 1 none").arg(kTcp));
    const qsizetype before = user.lines("PLDiagnostic.txt").size();

    ASSERT_TRUE(GoOnline(ctx, comms, controls)) << prompts.messages.join('\n').toStdString();
    logRounds(2);
    const QStringList diag = user.lines("PLDiagnostic.txt").mid(before);
    EXPECT_TRUE(diag.filter("repeated").isEmpty()) << diag.join('\n').toStdString();
    EXPECT_TRUE(diag.filter("meter 4").isEmpty()) << diag.join('\n').toStdString();
    EXPECT_TRUE(diag.filter("meter 1").isEmpty()) << diag.join('\n').toStdString();
}
} // namespace
