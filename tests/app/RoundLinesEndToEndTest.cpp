// The real corvane logging unattended (/StartLog) a serial adapter on a pty and a network
// adapter of meter-sim, each with a dead meter among live ones: every round is logged on time
// and whole, with the adapters polled side by side (the default) and in turn.
#include "sim/support/MeterSimProcess.h"
#include "support/LogStamps.h"
#include "support/ProgramProcess.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cmath>

namespace {
// Long enough for today's polling in turn, with the retries a round affords its dead
// meters, to end each round before the next is due.
constexpr int IntervalMs = 2000;
constexpr int Rounds = 7;
const QStringList Labels{"S1", "S2", "S3", "N1", "N2", "N3"};
const QStringList Dead{"S2", "N1"};

class RoundLinesEndToEnd : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        // Flow meters with totalisers, the usage log written.
        user.write("CVMLConfig.txt", {"V2.25", "TRUE", "FALSE", "1", "1", "20", "0", "L"});
        QStringList config{"Ad2.nn", QString::number(-IntervalMs), "0", "200", "200", "2"};
        struct Adapter {
            QString kind, entry, prefix;
        };
        for (const Adapter& a :
             {Adapter{"COM", " A : COM1", "S"}, Adapter{"TCP", " B : " + tcp, "N"}}) {
            config << a.kind << "Local"
                   << "TRUE" << a.entry << "3";
            for (int k = 1; k <= 3; ++k)
                config << "1" << QString::number(k) << "-10000"
                       << "10000" << a.prefix + QString::number(k);
        }
        user.write("AdConfig.txt", config);
        // The clock stands still: every round reads the same values.
        sim = std::make_unique<MeterSimProcess>(QStringList{
            "--library", sourceFile("data/CVML.txt"), "--config", user.file("AdConfig.txt"),
            "--tcp-port", "0", "--one-request-at-a-time", "--pty-link", home.file("COM"),
            "--telnet-port", "-1", "--step-ms", "0", "--start-step", "50", "--fault",
            "COM1:2:noreply", "--fault", tcp + ":1:noreply"});
        ASSERT_TRUE(sim->ready()) << sim->diagnostics().toStdString();
        QStringList site{"[SerialPorts]", "COM1=" + home.file("COM1"), "[ModbusTcp]",
                         "Port=" + QString::number(sim->tcpPort(tcp))};
        if (GetParam())
            site << "[Logging]"
                 << "AdaptersInTurn=true";
        setProgramData(home, user.path(), site);
        setUnattended(corvane, home);
    }
    void TearDown() override {
        if (corvane.state() != QProcess::NotRunning) {
            corvane.kill();
            corvane.waitForFinished();
        }
    }
    // The meter's register as meter-sim holds it.
    int simRegister(const QString& label, int reg) {
        const QString adapter = label[0] == 'S' ? QString("COM1") : tcp;
        return sim->command(QString("get %1 %2 4 %3").arg(adapter, label.mid(1)).arg(reg))
            .section(' ', 1)
            .toInt();
    }

    const QString tcp = loopbackForThisTest();
    TempDir home, user;
    std::unique_ptr<MeterSimProcess> sim;
    QProcess corvane;
};

TEST_P(RoundLinesEndToEnd, EveryRoundIsLoggedOnTimeAndWhole) {
    corvane.start(buildBinary("corvane"), {"/StartLog"});
    ASSERT_TRUE(waitWhileRunning(
        corvane, [&] { return user.lines("ZLMCD2009.txt").size() > Rounds; },
        (Rounds + 5) * IntervalMs))
        << user.lines("ZLMCD2009.txt").join('\n').toStdString() << corvane.readAll().toStdString();
    ASSERT_TRUE(QFile::remove(user.file("LoggerIsRunning.txt")));
    ASSERT_TRUE(corvane.waitForFinished(3 * IntervalMs + 5000));
    EXPECT_EQ(corvane.exitCode(), 0);
    EXPECT_TRUE(home.lines("prompts.log").isEmpty())
        << home.lines("prompts.log").join('\n').toStdString();

    const QStringList combined = user.lines("ZLMCD2009.txt");
    const QStringList usage = user.lines("ZLMUD2009.txt");
    ASSERT_GT(combined.size(), Rounds);
    EXPECT_EQ(combined[0], "CombDateTime\t" + Labels.join('\t') + "\t{scfm}\t");
    EXPECT_TRUE(usage[0].startsWith("UsageDateTime\t" + Labels.join('\t') + '\t'))
        << usage[0].toStdString();
    ASSERT_EQ(usage.size(), combined.size()) << "a usage line with every round's line";

    // Each round's stamp is its due time: the first one's and a whole number of intervals,
    // so no round is missing, none is there twice and none slipped (a stamp is a millionth
    // of a day, 86.4 ms).
    const double first = combined[1].section('\t', 0, 0).toDouble();
    for (qsizetype n = 1; n < combined.size(); ++n) {
        SCOPED_TRACE(combined[n].toStdString());
        const double late = (combined[n].section('\t', 0, 0).toDouble() - first) * 86400.0 -
                            double(n - 1) * IntervalMs / 1000.0;
        EXPECT_LT(std::fabs(late), 0.1);
        EXPECT_EQ(usage[n].section('\t', 0, 0), combined[n].section('\t', 0, 0));
        const QStringList values = combined[n].split('\t');
        const QStringList totals = usage[n].split('\t');
        ASSERT_EQ(values.size(), Labels.size() + 2); // the stamp, the meters, the TAB at the end
        ASSERT_EQ(totals.size(), Labels.size() + 2);
        for (int i = 0; i < Labels.size(); ++i) {
            const QString& label = Labels[i];
            if (Dead.contains(label)) {
                EXPECT_EQ(values[i + 1], "") << label.toStdString();
                EXPECT_EQ(totals[i + 1], "") << label.toStdString();
                continue;
            }
            EXPECT_NEAR(values[i + 1].toDouble(), simRegister(label, 0) / 10.0, 0.005)
                << label.toStdString();
            EXPECT_NEAR(totals[i + 1].toDouble(),
                        simRegister(label, 1) + 65536.0 * simRegister(label, 2), 0.5)
                << label.toStdString();
        }
    }

    // The run's outages are the dead meters', each lasting the whole run, and nothing else.
    const QStringList comms = user.lines("CommsDiagnostic.txt");
    const qsizetype start = comms.lastIndexOf("New Logging Start");
    ASSERT_GE(start, 0) << comms.join('\n').toStdString();
    const QStringList records = comms.mid(start + 1);
    ASSERT_EQ(records.size(), Dead.size() + 1) << comms.join('\n').toStdString();
    const QStringList period = records.last().split('\t');
    ASSERT_EQ(period.size(), 4);
    EXPECT_TRUE(period[0].startsWith("Logging Period"));
    const int rounds = int(combined.size()) - 1;
    // The run lasts its rounds and the wait after the last one.
    EXPECT_NEAR(period[3].toInt(), (rounds + 1) * IntervalMs / 1000, 1)
        << records.last().toStdString();
    for (const QString& label : Dead) {
        const QStringList outage =
            records.filter(QRegularExpression("^" + label + " +\t")).value(0).split('\t');
        ASSERT_EQ(outage.size(), 4) << label.toStdString() << "\n"
                                    << comms.join('\n').toStdString();
        EXPECT_EQ(outage[2].trimmed(), "") << "still out when logging stopped";
        EXPECT_NEAR(outage[3].toInt(), period[3].toInt(), 1);
    }
    const QStringList diag = user.lines("PLDiagnostic.txt");
    EXPECT_EQ(diag.filter("\tNot OK\t").size(), Dead.size()) << diag.join('\n').toStdString();
    for (const QString& label : Dead)
        EXPECT_EQ(diag.filter("\tNot OK\t" + label).size(), 1) << label.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Adapters, RoundLinesEndToEnd, ::testing::Values(false, true),
                         [](const auto& info) {
                             return std::string(info.param ? "InTurn" : "SideBySide");
                         });
} // namespace
