// The real corvane logging unattended (/StartLog) through an adapter of type RTU, a gateway
// that passes RTU frames through a TCP connection, whose meters an independent server serves:
// pymodbus with its RTU framer over TCP. Its meter 5 answers; meter 6 is absent.
#include "sim/support/MeterSimProcess.h"
#include "sim/support/PeerProcess.h"
#include "support/ProgramProcess.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {
constexpr int IntervalMs = 2000;
constexpr int Rounds = 3;

TEST(RtuOverTcpEndToEnd, AGatewayPassingRtuThroughIsLogged) {
    const QString gateway = loopbackForThisTest();
    PeerProcess server("pymodbus", "rtu-tcp", gateway, "5");
    ASSERT_TRUE(server.ready) << server.errors().toStdString();
    TempDir home, user;
    // Flow meters in NM3/min (the units the server's meters report) with totalisers, the
    // usage log written.
    user.write("CVMLConfig.txt", {"V2.25", "TRUE", "FALSE", "1", "2", "20", "0", "L"});
    QStringList config{"Ad2.nn", QString::number(-IntervalMs),
                       "0",      "200",
                       "200",    "1",
                       "RTU",    "Local",
                       "TRUE",   " A : " + gateway,
                       "2"};
    for (int number : {5, 6})
        config << "2" << QString::number(number) << "-10000"
               << "10000" << QString("R%1").arg(number);
    user.write("AdConfig.txt", config);
    setProgramData(home, user.path(), {"[ModbusTcp]", QString("Port=%1").arg(server.port)});
    QProcess corvane;
    setUnattended(corvane, home);
    corvane.start(buildBinary("corvane"), {"/StartLog"});
    const bool logged = waitWhileRunning(
        corvane, [&] { return user.lines("ZLMCD2009.txt").size() > Rounds; },
        (Rounds + 5) * IntervalMs);
    if (logged) QFile::remove(user.file("LoggerIsRunning.txt"));
    const bool ended = corvane.waitForFinished(3 * IntervalMs + 5000);
    if (!ended) corvane.kill();
    ASSERT_TRUE(logged) << corvane.readAll().toStdString()
                        << user.lines("PLDiagnostic.txt").join('\n').toStdString();
    EXPECT_EQ(corvane.exitCode(), 0);

    const QStringList combined = user.lines("ZLMCD2009.txt");
    const QStringList usage = user.lines("ZLMUD2009.txt");
    EXPECT_EQ(combined[0], "CombDateTime\tR5\tR6\t{NM3Min}\t");
    ASSERT_EQ(usage.size(), combined.size());
    for (qsizetype n = 1; n < combined.size(); ++n) {
        SCOPED_TRACE(combined[n].toStdString());
        // The server's input registers: 0 the flow in tenths, 1-2 the usage (low half first).
        EXPECT_EQ(combined[n].section('\t', 1), "123.40\t\t");
        EXPECT_EQ(usage[n].section('\t', 1), "87672.00\t\t");
    }
}
} // namespace
