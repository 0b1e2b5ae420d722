// The real corvane binary, offscreen, started with /StartLog in a prepared user directory
// against meter-sim (a network adapter on loopback and a serial adapter on a pty), stopped
// from outside by deleting LoggerIsRunning.txt.
#include "sim/support/MeterSimProcess.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {
const QString kTcp = "127.0.0.24";

class StartLogEndToEnd : public ::testing::Test {
protected:
    void SetUp() override { start("0", {}); }
    // economy: the log economy in percent; simArgs: more meter-sim options.
    void start(const QString& economy, const QStringList& simArgs) {
        user.write("CVMLConfig.txt", {"V2.25", "TRUE", "FALSE", "2", "1", "31", "20", "0", "L", "R"});
        user.write("AdConfig.txt", {"Ad2.nn", "-300", economy, "200", "200", "2",
                                    "TCP", "Local", "TRUE", " A : " + kTcp, "2",
                                    "1", "1", "-10000", "10000", "F1",
                                    "1", "2", "-10000", "10000", "F2",
                                    "COM", "Local", "TRUE", " B : COM1", "1",
                                    "31", "7", "-10000", "10000", "T7"});
        sim = std::make_unique<MeterSimProcess>(QStringList{
            "--library", sourceFile("data/CVML.txt"), "--config", user.file("AdConfig.txt"),
            "--tcp-port", "0", "--pty-link", home.file("COM"), "--telnet-port", "-1"} + simArgs);
        ASSERT_TRUE(sim->ready()) << sim->diagnostics().toStdString();
        home.write("all/Zelmark/Corvane/CVDirectory.txt", {user.path() + '/'});
        home.write("all/Zelmark/Corvane/Corvane.ini",
                   {"[SerialPorts]", "COM1=" + home.file("COM1"), "[ModbusTcp]",
                    "Port=" + QString::number(sim->tcpPort(kTcp))});

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home.path());
        env.insert("ALLUSERSPROFILE", home.file("all"));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("CORVANE_PROMPT_LOG", home.file("prompts.log"));
        corvane.setProcessEnvironment(env);
        corvane.setProcessChannelMode(QProcess::MergedChannels);
    }
    void TearDown() override {
        if (corvane.state() != QProcess::NotRunning) {
            corvane.kill();
            corvane.waitForFinished();
        }
    }
    // Waits (while watching the program) until the combined log holds `lines` lines.
    bool waitForLines(int lines) {
        const QDeadlineTimer deadline(20000);
        while (user.lines("ZLMCD2009.txt").size() < lines) {
            if (deadline.hasExpired() || corvane.state() == QProcess::NotRunning) return false;
            corvane.waitForFinished(50);
        }
        return true;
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
    EXPECT_TRUE(home.lines("prompts.log").isEmpty()) << home.lines("prompts.log").join('\n').toStdString();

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
    EXPECT_EQ(diag.filter(" Version 2.32 initiated").size(), 1);
    EXPECT_TRUE(diag.filter(" Version 2.32 terminated").isEmpty()); // an external stop
    EXPECT_EQ(diag.filter("\tNot OK\tF2").size(), 1);
    EXPECT_FALSE(user.exists("LoggerIsRunning.txt"));
    EXPECT_EQ(user.lines("ZLMUD2009.txt").size(), lines.size());
}

TEST_F(StartLogEndToEnd, UnchangedValuesAreHeldBackAndTheLastOneWrittenAtTheEnd) {
    sim.reset(); // again, with values that stay put and an economy of 50 %
    start("50", {"--step-ms", "0"});
    corvane.start(buildBinary("corvane"), {"/StartLog"});
    ASSERT_TRUE(waitForLines(2));
    // Let several rounds pass, counted by the usage log, which gets a line every round.
    const QDeadlineTimer deadline(20000);
    while (user.lines("ZLMUD2009.txt").size() < 6 && !deadline.hasExpired()) corvane.waitForFinished(50);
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
    for (int i = 2; i < lines.size(); ++i) EXPECT_EQ(lines[i].split('\t').size(), 5) << i;
}
} // namespace
