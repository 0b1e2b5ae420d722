// The real corvane binary, offscreen, started with /StartLog in a prepared user directory
// against meter-sim (a network adapter on loopback and a serial adapter on a pty), stopped
// from outside by deleting LoggerIsRunning.txt or by a signal, with meters failing and the
// disk filling up underneath it.
#include "app/DirectorySelection.h"
#include "base/DaySerial.h"
#include "base/Version.h"
#include "sim/support/MeterSimProcess.h"
#include "support/LogStamps.h"
#include "support/NotifySocket.h"
#include "support/PrivateMount.h"
#include "support/ProgramProcess.h"
#include "support/SoundServer.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"
#include "support/TestPlatform.h"
#include "warnings/SmsSettings.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {
const QString kTcp = "127.0.0.24";

class StartLogEndToEnd : public ::testing::Test {
protected:
    void SetUp() override { start("0", {}); }
    // economy: the log economy in percent; simArgs: more meter-sim options; interval: the
    // log interval as stored (negative: milliseconds).
    void start(const QString& economy, const QStringList& simArgs,
               const QString& interval = "-300") {
        user.write("CVMLConfig.txt",
                   {"V2.25", "TRUE", "FALSE", "2", "1", "31", "20", "0", "L", "R"});
        user.write("AdConfig.txt", {"Ad2.nn", interval, economy, "200",    "200",
                                    "2",      "TCP",    "Local", "TRUE",   " A : " + kTcp,
                                    "2",      "1",      "1",     "-10000", "10000",
                                    "F1",     "1",      "2",     "-10000", "10000",
                                    "F2",     "COM",    "Local", "TRUE",   " B : COM1",
                                    "1",      "31",     "7",     "-10000", "10000",
                                    "T7"});
        sim = std::make_unique<MeterSimProcess>(
            QStringList{"--library", sourceFile("data/CVML.txt"), "--config",
                        user.file("AdConfig.txt"), "--tcp-port", "0", "--pty-link",
                        home.file("COM"), "--telnet-port", "-1"} +
            simArgs);
        ASSERT_TRUE(sim->ready()) << sim->diagnostics().toStdString();
        setProgramData(home, user.path(),
                       {"[SerialPorts]", "COM1=" + home.file("COM1"), "[ModbusTcp]",
                        "Port=" + QString::number(sim->tcpPort(kTcp))});

        setUnattended(corvane, home);
    }
    void TearDown() override {
        if (corvane.state() != QProcess::NotRunning) {
            corvane.kill();
            corvane.waitForFinished();
        }
    }
    // Waits (while watching the program) until the combined log holds `lines` lines.
    bool waitForLines(int lines, const QString& log = "ZLMCD2009.txt", int ms = 20000) {
        return waitFor([&] { return user.lines(log).size() >= lines; }, ms);
    }
    template <typename Condition> bool waitFor(Condition done, int ms = 20000) {
        return waitWhileRunning(corvane, done, ms);
    }
    void signal(int sig) { ::kill(static_cast<pid_t>(corvane.processId()), sig); }
    // Warnings go to meter-sim's gateway stand-in (started with --sms-port) as the
    // program's own account.
    void useGateway() {
        home.write("all/Zelmark/Corvane/Corvane.ini",
                   {"[SerialPorts]", "COM1=" + home.file("COM1"), "[ModbusTcp]",
                    "Port=" + QString::number(sim->tcpPort(kTcp)), "[SmsGateway]",
                    QString("Url=http://127.0.0.1:%1/eapi/submission/send_sms/2/2.0")
                        .arg(sim->smsPort())});
    }
    // The messages the gateway stand-in logged (--sms-log gateway.txt), in order.
    QStringList gatewayMessages() const {
        QStringList m;
        for (const QString& body : home.lines("gateway.txt"))
            m << QUrl::fromPercentEncoding(
                body.section("&message=", 1).section('&', 0, 0).toLatin1());
        return m;
    }
    // Ends with code 0 by itself, not killed by the signal.
    void expectCleanEnd(int ms = 15000) {
        ASSERT_TRUE(corvane.waitForFinished(ms)) << "still running";
        EXPECT_EQ(corvane.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(corvane.exitCode(), 0);
    }
    // Each line ends with CR LF, and no other CR or LF is anywhere in the file.
    static void expectCrLfLines(const QByteArray& bytes, const char* name) {
        qsizetype start = 0;
        int line = 1;
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            if (bytes[i] != '\r' && bytes[i] != '\n') continue;
            ASSERT_TRUE(bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
                << name << " line " << line << ": "
                << bytes.mid(start, i - start + 2).toStdString();
            ++i;
            start = i + 1;
            ++line;
        }
        EXPECT_EQ(start, bytes.size()) << name << " ends in the middle of a line";
    }

    TempDir home, user;
    std::unique_ptr<MeterSimProcess> sim;
    QProcess corvane;
};

TEST_F(StartLogEndToEnd, LogsUnattendedThroughAnOutageAndEndsWhenTheFlagFileGoes) {
    corvane.start(buildBinary("corvane"), {"/StartLog"});
    ASSERT_TRUE(corvane.waitForStarted());
    ASSERT_TRUE(waitForLines(4)) << corvane.readAll().toStdString();
    EXPECT_EQ(user.lines("ZLMCD2009.txt")[0], "CombDateTime\tF1\tF2\tT7\t{scfm}\t");

    sim->command("fault " + kTcp + " 2 noreply");
    const int before = static_cast<int>(user.lines("ZLMCD2009.txt").size());
    ASSERT_TRUE(waitForLines(before + 3));
    sim->command("fault " + kTcp + " 2 none");
    ASSERT_TRUE(waitForLines(before + 6));

    ASSERT_TRUE(QFile::remove(user.file("LoggerIsRunning.txt")));
    ASSERT_TRUE(corvane.waitForFinished(15000));
    EXPECT_EQ(corvane.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(corvane.exitCode(), 0);

    // No dialog on the unattended path.
    EXPECT_TRUE(home.lines("prompts.log").isEmpty())
        << home.lines("prompts.log").join('\n').toStdString();

    const QStringList lines = user.lines("ZLMCD2009.txt");
    int emptyF2 = 0;
    for (int i = 1; i < lines.size(); ++i) {
        const QStringList f = lines[i].split('\t');
        ASSERT_EQ(f.size(), 5) << lines[i].toStdString();
        EXPECT_FALSE(f[1].isEmpty());
        EXPECT_FALSE(f[3].isEmpty()); // the serial meter answers throughout
        if (f[2].isEmpty()) ++emptyF2;
    }
    EXPECT_GE(emptyF2, 2);
    EXPECT_LE(emptyF2, 5);
    EXPECT_FALSE(lines.last().split('\t')[2].isEmpty()) << "F2 came back";

    const QStringList comms = user.lines("CommsDiagnostic.txt");
    EXPECT_EQ(comms.filter(QRegularExpression("^F2 ")).size(), 1);
    EXPECT_TRUE(comms.last().startsWith("Logging Period"));
    const QStringList diag = user.lines("PLDiagnostic.txt");
    EXPECT_EQ(diag.filter(" " + VersionText() + " initiated").size(), 1);
    EXPECT_TRUE(diag.filter(" " + VersionText() + " terminated").isEmpty()); // an external stop
    EXPECT_EQ(diag.filter("\tNot OK\tF2").size(), 1);
    EXPECT_FALSE(user.exists("LoggerIsRunning.txt"));
    EXPECT_EQ(user.lines("ZLMUD2009.txt").size(), lines.size());
}

TEST_F(StartLogEndToEnd, TheStopScriptOfAMovedDirectoryStopsTheLoggerWorkingThere) {
    // The user moves the directory, with its files, to a folder with a hostile name.
    const QString name = "-moved 'it''s' \"q\" $(touch pwned) `touch pwned`";
    const QString moved = home.file(name);
    ASSERT_TRUE(QDir().mkpath(moved));
    {
        TestApp app(user.path());
        app.m.ProgDataDir = home.file("all/Zelmark/Corvane/");
        app.prompts.directoryAnswer = moved;
        app.prompts.answers = {true};
        DirectorySelectionClick(app.ctx);
        ASSERT_TRUE(app.events.quit) << app.prompts.messages.join('|').toStdString();
    } // the program that moved it has ended

    corvane.start(buildBinary("corvane"), {"/StartLog"});
    ASSERT_TRUE(waitFor([&] { return home.lines(name + "/ZLMCD2009.txt").size() >= 3; }))
        << corvane.readAll().toStdString();
    QProcess script;
    script.setWorkingDirectory(user.path());
    script.start(moved + "/Stoplog.sh", {});
    ASSERT_TRUE(script.waitForFinished(10000));
    EXPECT_EQ(script.exitCode(), 0) << script.readAllStandardError().toStdString();
    expectCleanEnd();

    EXPECT_EQ(home.lines(name + "/ZLMCD2009.txt")[0], "CombDateTime\tF1\tF2\tT7\t{scfm}\t");
    EXPECT_FALSE(user.exists("ZLMCD2009.txt")) << "nothing logged in the old directory";
    for (const QString& where : {user.file("pwned"), home.file("pwned"), moved + "/pwned"})
        EXPECT_FALSE(QFile::exists(where)) << where.toStdString();
}

TEST_F(StartLogEndToEnd, OneProgramPerUserDirectoryAndALockLeftByACrashIsTakenOver) {
    corvane.start(buildBinary("corvane"), {"/StartLog"});
    ASSERT_TRUE(waitForLines(2)) << corvane.readAll().toStdString();
    const QString running =
        QString("Corvane is already running for this user directory (process %1)")
            .arg(corvane.processId());
    const QStringList files = QDir(user.path()).entryList(QDir::Files);
    for (const QStringList& args : {QStringList{"/StartLog"}, QStringList{}}) {
        SCOPED_TRACE(args.join(' ').toStdString());
        QProcess second;
        setUnattended(second, home);
        second.start(buildBinary("corvane"), args);
        ASSERT_TRUE(second.waitForFinished(10000));
        EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second.exitCode(), 3);
        EXPECT_TRUE(second.readAll().contains(running.toUtf8()));
    }
    // Unattended it is told in the running program's diagnostics log; from the menu, in a box.
    EXPECT_EQ(user.lines("PLDiagnostic.txt").filter("\t" + running).size(), 1);
    EXPECT_EQ(home.lines("prompts.log").filter(running).size(), 1);
    EXPECT_EQ(QDir(user.path()).entryList(QDir::Files), files) << "no file of its own";
    // Neither logged: each round is there once, a round's length after the last.
    const int lines = static_cast<int>(user.lines("ZLMCD2009.txt").size());
    ASSERT_TRUE(waitForLines(lines + 3));
    const QStringList log = user.lines("ZLMCD2009.txt");
    for (int i = 2; i < log.size(); ++i)
        EXPECT_GT(
            (log[i].section('\t', 0, 0).toDouble() - log[i - 1].section('\t', 0, 0).toDouble()) *
                86400,
            0.2)
            << log[i - 1].toStdString() << " / " << log[i].toStdString();

    // A crash leaves the lock behind: the next start takes it over and logs.
    corvane.kill();
    ASSERT_TRUE(corvane.waitForFinished());
    ASSERT_TRUE(user.exists("Corvane.lock"));
    corvane.start(buildBinary("corvane"), {"/StartLog"});
    ASSERT_TRUE(waitForLines(static_cast<int>(user.lines("ZLMCD2009.txt").size()) + 2))
        << corvane.readAll().toStdString();
    QFile::remove(user.file("LoggerIsRunning.txt"));
    expectCleanEnd();
    EXPECT_FALSE(user.exists("Corvane.lock")) << "let go at the end";
}

TEST_F(StartLogEndToEnd, MetersSendingOtherFlowUnitsAreAllNamedAtOnce) {
    for (int meter : {1, 2})
        ASSERT_EQ(sim->command(QString("set %1 %2 4 3 %3").arg(kTcp).arg(meter).arg(0x0105)), "ok");
    corvane.start(buildBinary("corvane"), {"/StartLog"});
    auto refusals = [&] {
        return user.lines("PLDiagnostic.txt").filter("Unattended start could not go online");
    };
    ASSERT_TRUE(waitFor([&] { return !refusals().isEmpty(); })) << corvane.readAll().toStdString();
    EXPECT_TRUE(refusals()[0].endsWith("\tFlow units to change on meters F1, F2"))
        << refusals()[0].toStdString();
    const QStringList boxes = home.lines("prompts.log").filter("is reporting flow units of");
    ASSERT_FALSE(boxes.isEmpty());
    EXPECT_TRUE(boxes[0].contains("Meter F1 is reporting flow units of: NM3Min"));
    EXPECT_TRUE(boxes[0].contains("Meter F2 is reporting flow units of: NM3Min"));
    signal(SIGTERM);
    expectCleanEnd();
    EXPECT_FALSE(user.exists("ZLMCD2009.txt"));
}

TEST_F(StartLogEndToEnd, AwayFromTheComputerTheGatewayHearsOfTheStartTheLimitsAndTheStop) {
    sim.reset(); // its pty link goes before the next one is made
    start("0", {"--sms-port", "0", "--sms-log", home.file("gateway.txt")});
    // F1 above an upper limit of 1 from the first round on.
    QStringList config = user.lines("AdConfig.txt");
    config[14] = "1";
    user.write("AdConfig.txt", config);
    SmsSettings sms;
    sms.MyNumber = "441234123434";
    sms.Away = sms.CVSS = sms.MOOL = sms.NDFM = "true";
    ASSERT_TRUE(writeSmsFile(user.file("SMS.txt"), SiteSettings(), sms));
    useGateway();
    corvane.start(buildBinary("corvane"), {"/StartLog"});
    ASSERT_TRUE(corvane.waitForStarted());
    ASSERT_TRUE(waitFor([&] { return gatewayMessages().size() >= 2; }))
        << corvane.readAll().toStdString();
    ASSERT_TRUE(QFile::remove(user.file("LoggerIsRunning.txt")));
    expectCleanEnd();
    const QString prefix = "Zelmark Meters Corvane:   Message ";
    EXPECT_EQ(gatewayMessages(),
              (QStringList{prefix + "1 of 10:  logging started",
                           prefix + "2 of 10:  Meters out of limits  UP  to 1   Meters not "
                                    "returning data same at 0",
                           prefix + "3 of 10:  logging stopped"}));
    EXPECT_FALSE(home.readRaw("gateway.txt").contains("Vrandolk37"));
    EXPECT_FALSE(user.readRaw("PLDiagnostic.txt").contains("Vrandolk37"));
}

TEST_F(StartLogEndToEnd, AValueEqualToItsLimitIsWithinIt) {
    sim.reset();
    start("0", {"--sms-port", "0", "--sms-log", home.file("gateway.txt")}, "-1000");
    // F1 reads 800 tenths, logged as 80.00; its upper limit is 80.
    QStringList config = user.lines("AdConfig.txt");
    config[14] = "80";
    user.write("AdConfig.txt", config);
    ASSERT_EQ(sim->command("flap " + kTcp + " 1 800 800"), "ok");
    SmsSettings sms;
    sms.MyNumber = "441234123434";
    sms.Away = sms.CVSS = sms.MOOL = "true";
    ASSERT_TRUE(writeSmsFile(user.file("SMS.txt"), SiteSettings(), sms));
    useGateway();
    corvane.start(buildBinary("corvane"), {"/StartLog"});
    ASSERT_TRUE(waitForLines(4)) << corvane.readAll().toStdString();
    ASSERT_TRUE(QFile::remove(user.file("LoggerIsRunning.txt")));
    expectCleanEnd();
    for (const QString& line : user.lines("ZLMCD2009.txt").mid(1))
        EXPECT_EQ(line.section('\t', 1, 1), "80.00");
    const QString prefix = "Zelmark Meters Corvane:   Message ";
    EXPECT_EQ(gatewayMessages(), (QStringList{prefix + "1 of 10:  logging started",
                                              prefix + "2 of 10:  logging stopped"}));
}

TEST_F(StartLogEndToEnd, UnchangedValuesAreHeldBackAndTheLastOneWrittenAtTheEnd) {
    sim.reset(); // again, with values that stay put and an economy of 50 %
    start("50", {"--step-ms", "0"});
    corvane.start(buildBinary("corvane"), {"/StartLog"});
    ASSERT_TRUE(waitForLines(2));
    // Let several rounds pass, counted by the usage log, which gets a line every round.
    const QDeadlineTimer deadline(20000);
    while (user.lines("ZLMUD2009.txt").size() < 6 && !deadline.hasExpired())
        corvane.waitForFinished(50);
    EXPECT_EQ(user.lines("ZLMCD2009.txt").size(), 2); // only the first round so far
    QFile::remove(user.file("LoggerIsRunning.txt"));
    ASSERT_TRUE(corvane.waitForFinished(15000));
    const QStringList lines = user.lines("ZLMCD2009.txt");
    ASSERT_EQ(lines.size(), 3); // the first round and the last, held-back one
    EXPECT_EQ(lines[1].section('\t', 1), lines[2].section('\t', 1));
    EXPECT_EQ(lines[2].section('\t', 0, 0), user.lines("ZLMUD2009.txt").last().section('\t', 0, 0));
}

TEST_F(StartLogEndToEnd, ATornLastLineIsEndedBeforeTheNextRoundIsAppended) {
    // A previous run was killed in the middle of writing a line.
    user.writeRaw("ZLMCD2009.txt", "CombDateTime\tF1\tF2\tT7\t{scfm}\t\r\n46000.5\t1.00\t2.");
    corvane.start(buildBinary("corvane"), {"/StartLog"});
    ASSERT_TRUE(waitForLines(4)) << corvane.readAll().toStdString();
    QFile::remove(user.file("LoggerIsRunning.txt"));
    ASSERT_TRUE(corvane.waitForFinished(15000));
    const QStringList lines = user.lines("ZLMCD2009.txt");
    EXPECT_EQ(lines[1], "46000.5\t1.00\t2.");
    for (int i = 2; i < lines.size(); ++i)
        EXPECT_EQ(lines[i].split('\t').size(), 5) << i;
}

TEST_F(StartLogEndToEnd, SigtermStopsLoggingAsTheFlagFileDoesAndEndsCleanly) {
    sim.reset(); // values that stay put and an economy of 50 %: the last line is held back
    start("50", {"--step-ms", "0"});
    corvane.start(buildBinary("corvane"), {"/StartLog"});
    ASSERT_TRUE(waitForLines(2));
    ASSERT_TRUE(waitForLines(5, "ZLMUD2009.txt"));
    signal(SIGTERM);
    expectCleanEnd();
    const QStringList lines = user.lines("ZLMCD2009.txt");
    ASSERT_EQ(lines.size(), 3) << "the first round and the held-back last one";
    EXPECT_EQ(lines[2].section('\t', 0, 0), user.lines("ZLMUD2009.txt").last().section('\t', 0, 0));
    EXPECT_TRUE(user.lines("CommsDiagnostic.txt").last().startsWith("Logging Period"));
    EXPECT_FALSE(user.exists("LoggerIsRunning.txt"));
}

TEST_F(StartLogEndToEnd, SigtermEndsTheProgramWithinSecondsInEachStateItsCommandLineReaches) {
    // (The states only a user's clicks reach are driven in-process: TerminationTest.)
    struct Case {
        const char* state;
        QStringList args;
        bool simRunning;
        std::function<bool()> reached;
        bool terminatedLine; // the main window closed the normal way
    };
    auto diagnostics = [&] { return user.lines("PLDiagnostic.txt"); };
    const Case cases[] = {
        {"idle, offline",
         {},
         true,
         [&] { return diagnostics().filter(" " + VersionText() + " initiated").size() == 1; },
         true},
        {"logging",
         {"/StartLog"},
         true,
         [&] { return user.lines("ZLMCD2009.txt").size() >= 3; },
         false},
        {"an unattended start that cannot go online yet",
         {"/StartLog"},
         false,
         [&] { return !diagnostics().filter("Unattended start could not go online").isEmpty(); },
         true},
    };
    const QByteArray adConfig = user.readRaw("AdConfig.txt");
    const QByteArray selection = user.readRaw("CVMLConfig.txt");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        for (const char* name : {"PLDiagnostic.txt", "ZLMCD2009.txt", "ZLMUD2009.txt"})
            QFile::remove(user.file(name));
        if (!c.simRunning) sim->terminate(); // the adapters do not answer yet
        corvane.start(buildBinary("corvane"), c.args);
        ASSERT_TRUE(waitFor(c.reached)) << corvane.readAll().toStdString();
        QElapsedTimer sinceSignal;
        sinceSignal.start();
        signal(SIGTERM);
        expectCleanEnd(5000);
        EXPECT_LT(sinceSignal.elapsed(), 5000);

        EXPECT_EQ(user.readRaw("AdConfig.txt"), adConfig);
        EXPECT_EQ(user.readRaw("CVMLConfig.txt"), selection);
        EXPECT_FALSE(user.exists("LoggerIsRunning.txt"));
        for (const char* name : {"PLDiagnostic.txt", "ZLMCD2009.txt", "ZLMUD2009.txt"}) {
            if (user.exists(name)) expectCrLfLines(user.readRaw(name), name);
        }
        EXPECT_EQ(diagnostics().filter(" " + VersionText() + " terminated").size(),
                  c.terminatedLine ? 1 : 0);
    }
}

TEST_F(StartLogEndToEnd, SigtermWhileTheFirstStartBoxIsOpenEndsTheProgram) {
    // No prompt log: the real box opens, as on a first start without a parameter selection.
    QProcessEnvironment env = corvane.processEnvironment();
    env.remove("CORVANE_PROMPT_LOG");
    corvane.setProcessEnvironment(env);
    for (const QStringList& args : {QStringList{}, QStringList{"/StartLog"}}) {
        QFile::remove(user.file("CVMLConfig.txt"));
        const qsizetype before = user.lines("PLDiagnostic.txt").size();
        corvane.start(buildBinary("corvane"), args);
        ASSERT_TRUE(waitFor([&] { return user.lines("PLDiagnostic.txt").size() >= before + 3; }))
            << args.join(' ').toStdString();
        signal(SIGTERM);
        expectCleanEnd(5000);
        EXPECT_FALSE(user.exists("LoggerIsRunning.txt"));
    }
}

TEST_F(StartLogEndToEnd, InstantFailuresAreNotRetriedBackToBackNorLoggedAtEachTry) {
    sim.reset();
    start("0", {}, "-1000");
    corvane.start(buildBinary("corvane"), {"/StartLog"});
    ASSERT_TRUE(waitForLines(2));
    // A meter that does not answer: the TCP read failure, whose text carries line breaks.
    sim->command("fault " + kTcp + " 1 noreply");
    ASSERT_TRUE(waitForLines(5));
    sim->command("fault " + kTcp + " 1 none");
    // What a gateway sends for an unplugged meter, at once, for ten rounds of a second.
    auto requests = [&] { return sim->command("count " + kTcp + " 2").section(' ', 1, 1).toInt(); };
    sim->command("fault " + kTcp + " 2 exception 11");
    const int rounds0 = static_cast<int>(user.lines("ZLMUD2009.txt").size());
    const int requests0 = requests();
    const qint64 diag0 = QFileInfo(user.file("PLDiagnostic.txt")).size();
    ASSERT_TRUE(waitForLines(rounds0 + 10, "ZLMUD2009.txt", 30000));
    const int rounds = static_cast<int>(user.lines("ZLMUD2009.txt").size()) - rounds0;
    const int perRound = (requests() - requests0) / rounds;
    const qint64 grown = QFileInfo(user.file("PLDiagnostic.txt")).size() - diag0;
    QFile::remove(user.file("LoggerIsRunning.txt"));
    expectCleanEnd();

    // Meter 2's totaliser and value: two tries and one, a retry only where a whole time-out
    // (303 ms) still leaves the round's share for the meter after it.
    EXPECT_LE(perRound, 4) << "requests per round";
    EXPECT_LT(grown, 1000) << "bytes of diagnostics in " << rounds << " rounds";
    const QStringList diag = user.lines("PLDiagnostic.txt");
    EXPECT_EQ(diag.filter("No response from Meter 2").size(), 1);
    EXPECT_EQ(diag.filter("\tIO Error reading device values").size(), 1);
    EXPECT_EQ(diag.filter(QRegularExpression("meter 1: IO Error reading.*until it answered again"))
                  .size(),
              1);
    EXPECT_EQ(diag.filter(QRegularExpression("meter 2: No response.*so far; still failing")).size(),
              1);
    for (const char* name : {"PLDiagnostic.txt", "CommsDiagnostic.txt"})
        expectCrLfLines(user.readRaw(name), name);
}

TEST_F(StartLogEndToEnd, AFullDiskLeavesOnlyWholeLinesNamesTheCauseAndLoggingResumes) {
    // Months of readings already logged, so the combined log is by far the largest file.
    QStringList history{"CombDateTime\tF1\tF2\tT7\t{scfm}\t"};
    for (int i = 0; i < 2000; ++i)
        history << QString("45000.%1\t1.00\t2.00\t20.00\t").arg(i, 6, 10, QChar('0'));
    user.write("ZLMCD2009.txt", history);
    corvane.start(buildBinary("corvane"), {"/StartLog"});
    ASSERT_TRUE(waitForLines(history.size() + 2));
    // The disk fills: room for part of the next line only (a file size limit stands in).
    const auto size = QFileInfo(user.file("ZLMCD2009.txt")).size();
    rlimit full{static_cast<rlim_t>(size + 20), RLIM_INFINITY};
    ASSERT_EQ(::prlimit(static_cast<pid_t>(corvane.processId()), RLIMIT_FSIZE, &full, nullptr), 0);
    const int usage0 = static_cast<int>(user.lines("ZLMUD2009.txt").size());
    ASSERT_TRUE(waitForLines(usage0 + 4, "ZLMUD2009.txt"));
    EXPECT_LE(QFileInfo(user.file("ZLMCD2009.txt")).size(), size + 20);
    rlimit freed{RLIM_INFINITY, RLIM_INFINITY};
    ASSERT_EQ(::prlimit(static_cast<pid_t>(corvane.processId()), RLIMIT_FSIZE, &freed, nullptr), 0);
    const int combined = static_cast<int>(user.lines("ZLMCD2009.txt").size());
    ASSERT_TRUE(waitForLines(combined + 3));
    QFile::remove(user.file("LoggerIsRunning.txt"));
    expectCleanEnd();

    const QStringList lines = user.lines("ZLMCD2009.txt");
    for (int i = 1; i < lines.size(); ++i)
        ASSERT_EQ(lines[i].split('\t').size(), 5) << i << " " << lines[i].toStdString();
    expectCrLfLines(user.readRaw("ZLMCD2009.txt"), "ZLMCD2009.txt");
    const QStringList diag = user.lines("PLDiagnostic.txt");
    EXPECT_FALSE(
        diag.filter(QRegularExpression("\tFile error writing current values\tMCV: File too large$"))
            .isEmpty())
        << diag.join('\n').toStdString();
}

TEST_F(StartLogEndToEnd, ADiskFullForLongerThanTheErrorLimitLastsCostsOnlyItsRounds) {
    sim.reset(); // rounds as fast as they go
    start("0", {}, "-100");
    corvane.start(buildBinary("corvane"), {"/StartLog"});
    ASSERT_TRUE(waitForLines(3)) << corvane.readAllStandardError().toStdString();
    // Nothing can be written any more: a file size limit of one byte stands in for a full
    // disk (the diagnostics logs fail too).
    const auto pid = static_cast<pid_t>(corvane.processId());
    rlimit full{1, RLIM_INFINITY};
    ASSERT_EQ(::prlimit(pid, RLIMIT_FSIZE, &full, nullptr), 0);
    // Two failing logs a round reached the error limit of 500 within 250 rounds; meter-sim
    // counts the rounds (F1's value and total each round).
    auto asked = [&] { return sim->command("count " + kTcp + " 1").section(' ', 1, 1).toInt(); };
    const int before = asked();
    ASSERT_TRUE(waitFor([&] { return asked() >= before + 2 * 300; }, 120000))
        << "ended with " << corvane.exitCode() << ": "
        << corvane.readAllStandardError().toStdString();
    rlimit freed{RLIM_INFINITY, RLIM_INFINITY};
    ASSERT_EQ(::prlimit(pid, RLIMIT_FSIZE, &freed, nullptr), 0);
    const int logged = static_cast<int>(user.lines("ZLMCD2009.txt").size());
    ASSERT_TRUE(waitForLines(logged + 3));
    QFile::remove(user.file("LoggerIsRunning.txt"));
    expectCleanEnd();

    // Each log's outage is recorded once, with its length, when the disk has room again.
    const QStringList outages = user.lines("CommsDiagnostic.txt");
    for (const char* log : {"ZLMCD2009.txt", "ZLMUD2009.txt"}) {
        const QStringList lines = outages.filter(QRegularExpression(QString("^%1\\s").arg(log)));
        ASSERT_EQ(lines.size(), 1) << outages.join('\n').toStdString();
        EXPECT_GE(lines[0].section('\t', 3).toInt(), 25) << lines[0].toStdString();
    }
    expectCrLfLines(user.readRaw("ZLMCD2009.txt"), "ZLMCD2009.txt");
}

TEST_F(StartLogEndToEnd, AnUnattendedStartOnAFullDiskTriesEachIntervalAndLogsOnceThereIsRoom) {
    // The user directory on a small file system of this test's own, in a mount namespace of
    // its own (the programs it starts see the same).
    sim.reset();
    const PrivateMount small(user.path(), 0, "size=256k");
    if (!small.mounted()) GTEST_SKIP() << "no mount namespace here";
    start("0", {}, "-1000");
    // An installation that has run before; the diagnostics log's page still has room.
    user.write("PLDiagnostic.txt", {"an earlier run"});
    user.write("ParityFile.txt", {"None", "2"});
    {
        QFile filler(user.file("filler"));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
    }
    corvane.start(buildBinary("corvane"), {"/StartLog"});
    auto tries = [&] { return user.lines("PLDiagnostic.txt").filter("OnLine: ConnectTO").size(); };
    ASSERT_TRUE(waitFor([&] { return tries() >= 3; }))
        << user.lines("PLDiagnostic.txt").join('\n').toStdString();
    const QStringList diag = user.lines("PLDiagnostic.txt");
    EXPECT_EQ(diag.filter("\tUnknown Error in File Initialisation\tNo space left on device").size(),
              1)
        << diag.join('\n').toStdString();
    EXPECT_EQ(diag.filter("Unattended start could not go online").size(), 1);
    EXPECT_FALSE(user.exists("ZLMCD2009.txt")) << "no empty log is left behind";

    QFile::remove(user.file("filler"));
    ASSERT_TRUE(waitForLines(3));
    QFile::remove(user.file("LoggerIsRunning.txt"));
    expectCleanEnd();
    EXPECT_EQ(user.lines("ZLMCD2009.txt")[0], "CombDateTime\tF1\tF2\tT7\t{scfm}\t");
    EXPECT_TRUE(home.lines("prompts.log").isEmpty())
        << home.lines("prompts.log").join('\n').toStdString();
}

TEST_F(StartLogEndToEnd, ADamagedFileIsToldInTheDiagnosticsLogAndLoggingBeginsWhenItIsMended) {
    // No prompt log: a message box that waited for OK would wait for good.
    QProcessEnvironment env = corvane.processEnvironment();
    env.remove("CORVANE_PROMPT_LOG");
    corvane.setProcessEnvironment(env);
    for (const QString& name : {QString("AdConfig.txt"), QString("CVMLConfig.txt")}) {
        SCOPED_TRACE(name.toStdString());
        const QByteArray good = user.readRaw(name);
        const QByteArray cut = good.left(good.size() / 3); // a save cut short
        user.writeRaw(name, cut);
        corvane.start(buildBinary("corvane"), {"/StartLog"});
        const QString told = "\tUnattended start could not go online - trying again every log "
                             "interval: \t" +
                             name + " could not be read";
        auto toldLines = [&] { return user.lines("PLDiagnostic.txt").filter(told).size(); };
        ASSERT_TRUE(waitFor([&] { return toldLines() > 0; }))
            << user.lines("PLDiagnostic.txt").join('\n').toStdString();
        EXPECT_EQ(user.readRaw(name), cut) << "left for mending, not replaced";
        EXPECT_FALSE(user.exists("LoggerIsRunning.txt"));

        // Mended: the next try goes online and logging begins.
        const int logged = static_cast<int>(user.lines("ZLMCD2009.txt").size());
        user.writeRaw(name, good);
        ASSERT_TRUE(waitForLines(std::max(logged, 1) + 2))
            << user.lines("PLDiagnostic.txt").join('\n').toStdString();
        ASSERT_TRUE(QFile::remove(user.file("LoggerIsRunning.txt")));
        expectCleanEnd();
        EXPECT_EQ(toldLines(), 1);
    }
}

TEST_F(StartLogEndToEnd, TheClocksGoingBackNeitherStallsTheRoundsNorTheStop) {
    sim.reset(); // a round a second
    start("0", {}, "-1000");
    // The program's local time zone ends its summer time (an hour ahead) a few seconds into
    // the run: at that moment its clock reads an hour earlier, as at an autumn change.
    const QDateTime change = QDateTime::currentDateTimeUtc().addSecs(3600 + 6);
    const int secs = change.time().msecsSinceStartOfDay() / 1000;
    QProcessEnvironment env = corvane.processEnvironment();
    env.insert("TZ", QString("XST0XDT-1,0/0,%1/%2:%3:%4")
                         .arg(change.date().dayOfYear() - 1)
                         .arg(secs / 3600)
                         .arg(secs % 3600 / 60, 2, 10, QChar('0'))
                         .arg(secs % 60, 2, 10, QChar('0')));
    corvane.setProcessEnvironment(env);
    corvane.start(buildBinary("corvane"), {"/StartLog"});
    auto stepped = [&] {
        const std::vector<double> gaps = stampGaps(user.lines("ZLMCD2009.txt"));
        const auto back = std::find_if(gaps.begin(), gaps.end(), [](double g) { return g < 0; });
        return back != gaps.end() && gaps.end() - back > 5; // five more rounds after it
    };
    ASSERT_TRUE(waitFor(stepped, 30000)) << user.lines("ZLMCD2009.txt").join('\n').toStdString();
    ASSERT_TRUE(QFile::remove(user.file("LoggerIsRunning.txt")));
    expectCleanEnd(5000);

    const QStringList lines = user.lines("ZLMCD2009.txt");
    int backwards = 0;
    for (double gap : stampGaps(lines)) {
        if (gap < 0) {
            ++backwards;
            EXPECT_NEAR(gap, 1 - 3600, 0.5) << "the clock reads an hour back, a round later";
        } else {
            EXPECT_NEAR(gap, 1, 0.5) << lines.join('\n').toStdString();
        }
    }
    EXPECT_EQ(backwards, 1);
    // The run's length is the time that passed, not the wall clock's difference.
    const QStringList period = user.lines("CommsDiagnostic.txt").last().split('\t');
    ASSERT_EQ(period.size(), 4);
    EXPECT_TRUE(period[0].startsWith("Logging Period"));
    EXPECT_GE(period[3].toInt(), lines.size() - 2);
    EXPECT_LE(period[3].toInt(), 60);
}

TEST_F(StartLogEndToEnd, ASilentGatewayNeitherSlowsTheRoundsNorTheStop) {
    sim.reset(); // a round a second, with the gateway stand-in, which takes but never answers
    start("0", {"--sms-port", "0", "--sms-log", home.file("gateway.txt")}, "-1000");
    QStringList config = user.lines("AdConfig.txt");
    config[14] = "1"; // F1's upper limit
    user.write("AdConfig.txt", config);
    SmsSettings sms;
    sms.MyNumber = "441234123434";
    sms.Away = sms.CVSS = sms.MOOL = "true";
    ASSERT_TRUE(writeSmsFile(user.file("SMS.txt"), SiteSettings(), sms));
    useGateway();
    sim->command("sms-silent on");
    corvane.start(buildBinary("corvane"), {"/StartLog"});
    ASSERT_TRUE(waitForLines(2)) << corvane.readAll().toStdString();
    // F1 crosses its limit most rounds: a warning nearly every second, each one a request
    // the gateway never answers (it would take 15 s to give up on each).
    bool high = false;
    const QDeadlineTimer flapping(12000);
    while (!flapping.hasExpired() && corvane.state() == QProcess::Running) {
        sim->command(QString("set %1 1 4 0 %2").arg(kTcp).arg((high = !high) ? 50 : 5));
        corvane.waitForFinished(700);
    }
    ASSERT_EQ(corvane.state(), QProcess::Running);
    QElapsedTimer stopping;
    stopping.start();
    ASSERT_TRUE(QFile::remove(user.file("LoggerIsRunning.txt")));
    expectCleanEnd(15000);
    EXPECT_LT(stopping.elapsed(), 9000) << "a round, then a few seconds for the last message";

    const QStringList lines = user.lines("ZLMCD2009.txt");
    EXPECT_GE(lines.size(), 12) << lines.join('\n').toStdString();
    for (double gap : stampGaps(lines))
        EXPECT_NEAR(gap, 1, 0.5) << lines.join('\n').toStdString();
    // The start went out at once; the rest waited their turn behind it.
    ASSERT_FALSE(home.lines("gateway.txt").isEmpty());
    EXPECT_TRUE(home.lines("gateway.txt")[0].contains("logging%20started"));
}

TEST_F(StartLogEndToEnd, AFlappingLimitWarnsEachRoundUntilTheCapOrOnlyOnceItSettlesWithAHoldOff) {
    sim.reset(); // a round a second, with the gateway stand-in
    start("0", {"--sms-port", "0", "--sms-log", home.file("gateway.txt")}, "-1000");
    QStringList config = user.lines("AdConfig.txt");
    config[14] = "1"; // F1's upper limit: 0.5 is within, 5.0 above
    user.write("AdConfig.txt", config);
    useGateway();
    const QString prefix = "Zelmark Meters Corvane:   Message ";
    const QString rest = "   Meters not returning data same at 0";
    const QString up = "Meters out of limits  UP  to 1" + rest;
    const QString down = "Meters out of limits down to 0" + rest;
    // The rounds logged so far (the usage log has a line every round).
    auto rounds = [&] { return int(user.lines("ZLMUD2009.txt").size()) - 1; };
    auto run = [&](int holdOff, bool startsAndStops, const QString& flap) {
        QFile::remove(home.file("gateway.txt"));
        SmsSettings sms;
        sms.MyNumber = "441234123434";
        sms.Away = sms.MOOL = sms.NDFM = "true";
        sms.CVSS = startsAndStops ? "true" : "false";
        sms.HoldOffRounds = QString::number(holdOff);
        ASSERT_TRUE(writeSmsFile(user.file("SMS.txt"), SiteSettings(), sms));
        ASSERT_EQ(sim->command("flap " + kTcp + " 1 " + flap), "ok");
        corvane.start(buildBinary("corvane"), {"/StartLog"});
        ASSERT_TRUE(corvane.waitForStarted());
    };

    {
        SCOPED_TRACE("every change at once");
        // F1 crosses its limit at every reading, for good.
        ASSERT_NO_FATAL_FAILURE(run(1, false, "5 50"));
        int firstAt = 0;
        ASSERT_TRUE(waitFor([&] {
            if (firstAt == 0 && !gatewayMessages().isEmpty()) firstAt = rounds();
            return gatewayMessages().size() >= 11;
        }));
        const int lastAt = rounds();
        ASSERT_TRUE(waitFor([&] { return rounds() >= lastAt + 3; }));
        ASSERT_TRUE(QFile::remove(user.file("LoggerIsRunning.txt")));
        expectCleanEnd();
        EXPECT_NEAR(lastAt - firstAt, 10, 1) << "one message a round";
        const QStringList messages = gatewayMessages();
        ASSERT_EQ(messages.size(), 11) << "the cap: the limit message is the last one sent";
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(messages[i],
                      prefix + QString("%1 of 10:  ").arg(i + 1) + (i % 2 == 0 ? up : down));
        EXPECT_EQ(messages[10], "Zelmark Meters Corvane: Max messages exceeded - No more messages "
                                "will be sent until the count in the UIF is refreshed");
    }
    {
        SCOPED_TRACE("a change must last five rounds");
        QFile::remove(user.file("ZLMCD2009.txt"));
        QFile::remove(user.file("ZLMUD2009.txt"));
        // Twelve readings flapping, then above the limit for good.
        ASSERT_NO_FATAL_FAILURE(run(5, true, "5 50 12"));
        int warnedAt = 0;
        ASSERT_TRUE(waitFor(
            [&] {
                if (gatewayMessages().size() >= 2) warnedAt = rounds();
                return warnedAt > 0;
            },
            40000));
        // A few more rounds above the limit: nothing more to tell.
        ASSERT_TRUE(waitFor([&] { return rounds() >= warnedAt + 3; }));
        ASSERT_TRUE(QFile::remove(user.file("LoggerIsRunning.txt")));
        expectCleanEnd();
        EXPECT_EQ(gatewayMessages(),
                  (QStringList{prefix + "1 of 10:  logging started", prefix + "2 of 10:  " + up,
                               prefix + "3 of 10:  logging stopped"}));
        // The round from which F1 stayed above its limit; the warning came after its fifth.
        const QStringList lines = user.lines("ZLMCD2009.txt");
        int settled = int(lines.size()) - 1;
        while (settled > 1 && lines[settled - 1].section('\t', 1, 1) == "5.00")
            --settled;
        EXPECT_EQ(lines[settled].section('\t', 1, 1), "5.00") << lines.join('\n').toStdString();
        EXPECT_EQ(lines[settled - 1].section('\t', 1, 1), "0.50") << "it flapped before";
        EXPECT_GE(settled, 5) << "it flapped for several rounds";
        EXPECT_GE(warnedAt, settled + 4) << lines.join('\n').toStdString();
        EXPECT_LE(warnedAt, settled + 5);
    }
}

TEST_F(StartLogEndToEnd, WarningSoundsPlayInTurnWithoutHoldingTheRounds) {
    SoundServer sound;
    ASSERT_TRUE(sound.ready()) << sound.output().toStdString();
    sim.reset(); // a round a second
    start("0", {}, "-1000");
    QStringList config = user.lines("AdConfig.txt");
    config[14] = "1"; // F1's upper limit
    user.write("AdConfig.txt", config);
    SmsSettings sms; // near the computer: warnings are logged and spoken
    sms.MOOL = sms.AudibleOn = sms.VoiceOn = "true";
    ASSERT_TRUE(writeSmsFile(user.file("SMS.txt"), SiteSettings(), sms));
    QProcessEnvironment env = corvane.processEnvironment();
    env.insert("PULSE_SERVER", sound.address());
    corvane.setProcessEnvironment(env);
    corvane.start(buildBinary("corvane"), {"/StartLog"});
    ASSERT_TRUE(waitForLines(2)) << corvane.readAll().toStdString();
    // F1 crosses its limit most rounds; each warning speaks for about two seconds.
    QSet<QString> heard;
    qsizetype mostAtOnce = 0;
    bool high = false;
    QElapsedTimer flapping;
    flapping.start();
    for (qint64 flip = 0; flapping.elapsed() < 10000 && corvane.state() == QProcess::Running;) {
        if (flapping.elapsed() >= flip) {
            sim->command(QString("set %1 1 4 0 %2").arg(kTcp).arg((high = !high) ? 50 : 5));
            flip += 700;
        }
        const QStringList now = sound.streams();
        mostAtOnce = std::max(mostAtOnce, now.size());
        for (const QString& id : now)
            heard.insert(id);
        corvane.waitForFinished(20);
    }
    ASSERT_TRUE(QFile::remove(user.file("LoggerIsRunning.txt")));
    expectCleanEnd();
    EXPECT_GE(heard.size(), 3) << "sounds were played, one after another";
    EXPECT_EQ(mostAtOnce, 1) << "one at a time";
    const QStringList lines = user.lines("ZLMCD2009.txt");
    EXPECT_GE(lines.size(), 10);
    for (double gap : stampGaps(lines))
        EXPECT_NEAR(gap, 1, 0.5) << lines.join('\n').toStdString();
}

TEST_F(StartLogEndToEnd, AConfigurationThatCannotBeReadEndsTheUnattendedStartAfterItsTries) {
    // No prompt log: a message box that waited for OK would wait for good.
    QProcessEnvironment env = corvane.processEnvironment();
    env.remove("CORVANE_PROMPT_LOG");
    corvane.setProcessEnvironment(env);
    corvane.setProcessChannelMode(QProcess::SeparateChannels);
    for (const QString& name : {QString("AdConfig.txt"), QString("CVMLConfig.txt")}) {
        SCOPED_TRACE(name.toStdString());
        const QByteArray good = user.readRaw(name);
        user.writeRaw(name, good.left(good.size() / 3)); // a save cut short
        QElapsedTimer run;
        run.start();
        corvane.start(buildBinary("corvane"), {"/StartLog"});
        ASSERT_TRUE(corvane.waitForFinished(30000)) << "still waiting for someone";
        EXPECT_GE(run.elapsed(), 4000) << "tried again, a second apart";
        EXPECT_EQ(corvane.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(corvane.exitCode(), 4);
        const QString ended =
            "Unattended start ended - " + name + " could not be read after 5 tries";
        EXPECT_TRUE(corvane.readAllStandardError().contains(("corvane: " + ended + "\n").toUtf8()));
        EXPECT_EQ(
            user.lines("PLDiagnostic.txt").filter(QRegularExpression("\t" + ended + "$")).size(),
            1);
        EXPECT_FALSE(user.exists("ZLMCD2009.txt"));
        user.writeRaw(name, good);
    }
}

TEST_F(StartLogEndToEnd, AsAServiceItsDiagnosticsGoToTheJournalWithTheirPriorities) {
    // The journal's stream is a file here: JOURNAL_STREAM names a stream by device and inode.
    auto streamId = [](const QString& path) {
        struct stat st {};
        ::stat(QFile::encodeName(path).constData(), &st);
        return QString("%1:%2").arg(qulonglong(st.st_dev)).arg(qulonglong(st.st_ino));
    };
    home.write("stderr.txt", {});
    home.write("other.txt", {});
    const struct {
        const char* what;
        QString journalStream;
        bool journal;
    } cases[] = {
        {"stderr is the journal", streamId(home.file("stderr.txt")), true},
        {"the journal is another stream", streamId(home.file("other.txt")), false},
        {"no journal", QString(), false},
    };
    sim->command("fault " + kTcp + " 2 noreply");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QProcessEnvironment env = corvane.processEnvironment();
        env.remove("JOURNAL_STREAM");
        if (!c.journalStream.isEmpty()) env.insert("JOURNAL_STREAM", c.journalStream);
        corvane.setProcessEnvironment(env);
        corvane.setProcessChannelMode(QProcess::SeparateChannels);
        corvane.setStandardErrorFile(home.file("stderr.txt"));
        QFile::remove(user.file("ZLMCD2009.txt"));
        corvane.start(buildBinary("corvane"), {"/StartLog"});
        ASSERT_TRUE(waitForLines(3));
        sim->command("fault " + kTcp + " 2 none"); // F2 answers again: told, and shown
        ASSERT_TRUE(waitFor(
            [&] { return !user.lines("PLDiagnostic.txt").filter("\tOK: \tF2").isEmpty(); }));
        ASSERT_TRUE(QFile::remove(user.file("LoggerIsRunning.txt")));
        expectCleanEnd();
        sim->command("fault " + kTcp + " 2 noreply");

        const QStringList err = home.lines("stderr.txt");
        const struct {
            QString text;
            const char* prefix;
        } lines[] = {
            {"\tOnLine: ConnectTO\t", "<6>"}, // logged only
            {"\tOK: \tF2", "<4>"},            // shown too
            {"\tNot OK\tF2", "<3>"},          // counted towards the limit
        };
        for (const auto& l : lines) {
            const QStringList found = err.filter(l.text);
            if (!c.journal) {
                EXPECT_TRUE(found.isEmpty()) << found.join('\n').toStdString();
                continue;
            }
            ASSERT_EQ(found.size(), 1) << l.text.toStdString() << "\n"
                                       << err.join('\n').toStdString();
            EXPECT_TRUE(found[0].startsWith(l.prefix)) << found[0].toStdString();
            EXPECT_EQ(user.lines("PLDiagnostic.txt").filter(found[0].mid(3)).size(), 1)
                << "the diagnostics log's own line";
        }
        if (!c.journal) {
            EXPECT_TRUE(err.filter(QRegularExpression("^<\\d>")).isEmpty())
                << err.join('\n').toStdString();
        }
        QFile::remove(user.file("PLDiagnostic.txt"));
    }
}

// Started as systemd starts a Type=notify service: the notification socket is the test's.
class StartLogAsAService : public StartLogEndToEnd {
protected:
    // watchdogMs: WATCHDOG_USEC, when not 0; watchdogPid: WATCHDOG_PID, when given.
    void startService(const NotifySocket& socket, int watchdogMs = 0,
                      const QString& watchdogPid = {}) {
        QProcessEnvironment env = corvane.processEnvironment();
        env.insert("NOTIFY_SOCKET", QString::fromUtf8(socket.address()));
        if (watchdogMs != 0) env.insert("WATCHDOG_USEC", QString::number(watchdogMs * 1000));
        if (!watchdogPid.isEmpty()) env.insert("WATCHDOG_PID", watchdogPid);
        corvane.setProcessEnvironment(env);
        corvane.start(buildBinary("corvane"), {"/StartLog"});
        ASSERT_TRUE(corvane.waitForStarted());
    }
    // The process is stopped (SIGSTOP has taken hold).
    bool isStopped() {
        QFile stat(QString("/proc/%1/stat").arg(corvane.processId()));
        return stat.open(QIODevice::ReadOnly) &&
               QString::fromLatin1(stat.readAll()).section(')', 1).trimmed().startsWith('T');
    }
};

TEST_F(StartLogAsAService, TellsItsManagerWhenReadyHowTheRoundsGoThatItLivesAndThatItStops) {
    NotifySocket socket(home.file("notify").toUtf8());
    ASSERT_TRUE(socket.bound());
    sim->command("fault " + kTcp + " 2 noreply"); // F2 gives no data
    ASSERT_NO_FATAL_FAILURE(startService(socket, 2000));

    // Ready once the first round is in the log.
    ASSERT_TRUE(waitFor([&] { return !socket.with("READY=1").empty(); }))
        << corvane.readAll().toStdString();
    EXPECT_GE(user.lines("ZLMCD2009.txt").size(), 2) << "ready before a round was logged";

    // Alive every half watchdog interval while logging.
    ASSERT_TRUE(waitFor([&] { return socket.with("WATCHDOG=1").size() >= 5; }));
    std::vector<NotifySocket::Message> alive = socket.with("WATCHDOG=1");
    for (size_t i = 1; i < alive.size(); ++i)
        EXPECT_NEAR(alive[i].ms - alive[i - 1].ms, 1000, 300);

    // A process that does not run sends nothing: held for two watchdog intervals.
    signal(SIGSTOP);
    ASSERT_TRUE(waitFor([&] { return isStopped(); }, 5000));
    const size_t before = socket.messages().size();
    const qint64 heldAt = socket.elapsed();
    EXPECT_FALSE(corvane.waitForFinished(4000));
    EXPECT_EQ(socket.messages().size(), before) << "sent while held";
    signal(SIGCONT);
    const qint64 resumedAt = socket.elapsed();
    EXPECT_GE(resumedAt - heldAt, 4000);
    ASSERT_TRUE(waitFor([&] { return socket.with("WATCHDOG=1").back().ms > resumedAt; }, 3000));

    // Each round's status names its time and the meter without data.
    const QRegularExpression form("^Last round logged (\\d{4}-\\d\\d-\\d\\d "
                                  "\\d\\d:\\d\\d:\\d\\d); meters with no data: F2$");
    QByteArray status;
    auto matchesLog = [&] {
        const auto statuses = socket.with("STATUS=");
        if (statuses.empty()) return false;
        status = statuses.back().value("STATUS");
        const QRegularExpressionMatch m = form.match(QString::fromUtf8(status));
        const double stamp = user.lines("ZLMCD2009.txt").last().section('\t', 0, 0).toDouble();
        const QDateTime told = QDateTime::fromString(m.captured(1), "yyyy-MM-dd hh:mm:ss");
        return m.hasMatch() && std::abs(told.secsTo(fromDaySerial(stamp))) <= 1;
    };
    ASSERT_TRUE(waitFor(matchesLog, 5000)) << status.toStdString() << "\n"
                                           << user.lines("ZLMCD2009.txt").last().toStdString();

    ASSERT_TRUE(QFile::remove(user.file("LoggerIsRunning.txt")));
    expectCleanEnd();
    EXPECT_EQ(socket.with("READY=1").size(), 1);
    EXPECT_EQ(socket.with("STOPPING=1").size(), 1);
}

TEST_F(StartLogAsAService,
       OnAnAbstractSocketASignalIsToldAsAStopAndAnotherProcesssWatchdogIsNotKept) {
    NotifySocket socket("@corvane-test-" + QByteArray::number(QCoreApplication::applicationPid()));
    ASSERT_TRUE(socket.bound());
    // The watchdog is for another process (this test's): the program keeps out of it.
    ASSERT_NO_FATAL_FAILURE(
        startService(socket, 500, QString::number(QCoreApplication::applicationPid())));
    ASSERT_TRUE(waitFor([&] { return !socket.with("READY=1").empty(); }))
        << corvane.readAll().toStdString();
    ASSERT_TRUE(waitForLines(int(user.lines("ZLMCD2009.txt").size()) + 3));
    signal(SIGTERM);
    expectCleanEnd();
    EXPECT_EQ(socket.with("STOPPING=1").size(), 1);
    EXPECT_TRUE(socket.with("WATCHDOG=1").empty());
    EXPECT_TRUE(
        socket.with("STATUS=").back().value("STATUS").endsWith("; meters with no data: none"));
}
} // namespace
