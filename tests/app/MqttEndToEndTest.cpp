// The real corvane, started with /StartLog against meter-sim, publishing to a real mosquitto
// broker that goes away in the middle of the run and again over a restart of the program:
// a subscriber gets every line of the log once, in order. A login, certificate or broker that
// fails is named in the diagnostics log while the rounds keep their schedule.
#include "publish/MqttMessages.h"
#include "publish/support/MosquittoBroker.h"
#include "publish/support/MqttSubscriber.h"
#include "sim/support/MeterSimProcess.h"
#include "support/ProgramProcess.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <algorithm>

#include <csignal>
#include <map>

namespace {
const QString kTopic = "corvane/e2e";

class MqttEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        tcp = loopbackForThisTest();
        user.write("CVMLConfig.txt", {"V2.25", "FALSE", "FALSE", "1", "1", "20", "0", "L"});
        // One network adapter with two flow meters, logged every second, every round written.
        user.write("AdConfig.txt",
                   {"Ad2.nn", "-1000", "0",           "200", "200",    "1",     "TCP",
                    "Local",  "TRUE",  " A : " + tcp, "2",   "1",      "1",     "-10000",
                    "10000",  "F1",    "1",           "2",   "-10000", "10000", "F2"});
        sim = std::make_unique<MeterSimProcess>(
            QStringList{"--library", sourceFile("data/CVML.txt"), "--config",
                        user.file("AdConfig.txt"), "--tcp-port", "0", "--telnet-port", "-1"});
        ASSERT_TRUE(sim->ready()) << sim->diagnostics().toStdString();
        home.write("all/Zelmark/Corvane/CVDirectory.txt", {user.path() + '/'});
    }
    void TearDown() override { end(corvane, true); }

    void settings(const QStringList& mqtt) {
        home.write(
            "all/Zelmark/Corvane/Corvane.ini",
            QStringList{"[ModbusTcp]", "Port=" + QString::number(sim->tcpPort(tcp)), "[Mqtt]"} +
                mqtt);
    }
    QStringList settingsFor(const MosquittoBroker& b) const {
        return {"Host=" + b.options().address, "Port=" + QString::number(b.port()),
                "Topic=" + kTopic, "UserName=" + b.options().user,
                "Password=" + b.options().password};
    }
    void start(QProcess& p) {
        setUnattended(p, home);
        p.start(buildBinary("corvane"), {"/StartLog"});
        ASSERT_TRUE(p.waitForStarted());
    }
    static void end(QProcess& p, bool kill = false) {
        if (p.state() == QProcess::NotRunning) return;
        if (kill) p.kill();
        p.waitForFinished(20000);
    }
    // The stamps of the combined log's lines, in order.
    QStringList stamps() const {
        QStringList out;
        const QStringList lines = user.lines("ZLMCD2009.txt");
        for (qsizetype i = 1; i < lines.size(); ++i)
            out << lines[i].section('\t', 0, 0);
        return out;
    }
    bool waitForLines(QProcess& p, int lines, int ms = 30000) {
        const QDeadlineTimer deadline(ms);
        while (stamps().size() < lines) {
            if (deadline.hasExpired() || p.state() == QProcess::NotRunning) return false;
            p.waitForFinished(50);
        }
        return true;
    }
    void stopLogging(QProcess& p) {
        ASSERT_TRUE(QFile::remove(user.file("LoggerIsRunning.txt")));
        ASSERT_TRUE(p.waitForFinished(15000)) << "the program did not end";
        EXPECT_EQ(p.exitCode(), 0);
    }
    QStringList diagnostics() const { return user.lines("PLDiagnostic.txt"); }

    TempDir home, user;
    QString tcp;
    std::unique_ptr<MeterSimProcess> sim;
    QProcess corvane;
};

QString stampOf(const QByteArray& payload) {
    return QJsonDocument::fromJson(payload).object().value("stamp").toString();
}

// The distinct stamps of the rounds among the messages, in arrival order.
QStringList arrivedStamps(const std::vector<MqttSubscriber::Message>& messages) {
    QStringList out;
    for (const MqttSubscriber::Message& m : messages) {
        const QString stamp = m.topic == kTopic + "/round" ? stampOf(m.payload) : QString();
        if (!stamp.isEmpty() && !out.contains(stamp)) out << stamp;
    }
    return out;
}

TEST_F(MqttEndToEnd, EveryLineArrivesOnceInOrderThroughAnOutageAndARestart) {
    MosquittoBroker broker({"127.0.0.85", "plant", "pl4nt-pw", false});
    ASSERT_TRUE(broker.start()) << broker.log().toStdString();
    MqttSubscriber sub(broker.options().address, broker.port(), broker.options().user,
                       broker.options().password, kTopic + "/#", "e2e-dashboard");
    ASSERT_TRUE(sub.waitSubscribed());
    settings(settingsFor(broker));

    start(corvane);
    ASSERT_TRUE(waitForLines(corvane, 6)) << corvane.readAll().toStdString();
    broker.stop(); // ten seconds in the middle of the run
    const int beforeOutage = int(stamps().size());
    ASSERT_TRUE(waitForLines(corvane, beforeOutage + 10));
    ASSERT_TRUE(broker.start()) << broker.log().toStdString();
    ASSERT_TRUE(waitForLines(corvane, int(stamps().size()) + 2));
    // The program tries again within eight seconds and catches up with what waited.
    const int caughtUp = int(stamps().size());
    ASSERT_TRUE(
        sub.waitFor([&](const auto& m) { return arrivedStamps(m).size() >= caughtUp; }, 20000))
        << arrivedStamps(sub.messages()).size() << " of " << caughtUp;

    broker.stop(); // and away over a restart of the program
    ASSERT_TRUE(waitForLines(corvane, int(stamps().size()) + 3));
    stopLogging(corvane);
    QProcess again;
    start(again);
    ASSERT_TRUE(waitForLines(again, int(stamps().size()) + 3)) << again.readAll().toStdString();
    ASSERT_TRUE(broker.start()) << broker.log().toStdString();
    ASSERT_TRUE(waitForLines(again, int(stamps().size()) + 4));
    stopLogging(again);

    const QStringList logged = stamps();
    ASSERT_GE(logged.size(), 28);
    ASSERT_TRUE(
        sub.waitFor([&](const auto& m) { return arrivedStamps(m).size() >= logged.size(); }, 30000))
        << arrivedStamps(sub.messages()).size() << " of " << logged.size();
    ASSERT_TRUE(sub.waitFor([](const auto& m) { return m.back().payload == "offline"; }));

    // QoS 1 may bring a round twice, on either leg: the program sends again a round whose
    // acknowledgement was lost with the connection, and the broker, back from a stop, sends
    // again to this persistent session what the subscriber had not confirmed. A copy is byte
    // for byte the message before, stamp and all.
    std::map<QString, QByteArray> first;
    QStringList arrived;
    QStringList copies;
    for (const QByteArray& payload : sub.payloads(kTopic + "/round")) {
        const QString stamp = stampOf(payload);
        ASSERT_FALSE(stamp.isEmpty()) << payload.toStdString();
        if (first.count(stamp)) {
            EXPECT_EQ(payload, first[stamp]) << "a copy is the same message";
            copies << stamp;
            continue;
        }
        first[stamp] = payload;
        arrived << stamp;
    }
    EXPECT_EQ(arrived, logged) << "every line once, in order";
    RecordProperty("copies", int(copies.size()));
    std::printf("rounds: %d logged, %d delivered again (%s)\n", int(logged.size()),
                int(copies.size()), qPrintable(copies.join(' ')));

    const QStringList diag = diagnostics();
    // Lost twice by the first program, not reached by the second, back after each.
    const QString named =
        "\tMQTT broker " + broker.options().address + ":" + QString::number(broker.port());
    const QString kept = ") - rounds are kept on disk until it is back\t";
    const QStringList lost = diag.filter(named + " lost (");
    EXPECT_EQ(lost.size(), 2) << diag.join('\n').toStdString();
    EXPECT_EQ(lost.filter(kept).size(), 2) << diag.join('\n').toStdString();
    EXPECT_EQ(diag.filter(named + " not reached (Connection refused" + kept).size(), 1)
        << diag.join('\n').toStdString();
    EXPECT_EQ(diag.filter("\tMQTT broker connection back").size(), 2)
        << diag.join('\n').toStdString();
    EXPECT_TRUE(diag.filter(broker.options().password).isEmpty()) << "no password in any log";
    EXPECT_TRUE(user.lines("ZLMCD2009.txt")[0].startsWith("CombDateTime\tF1\tF2\t"));
}

TEST_F(MqttEndToEnd, TheStatusIsOnlineWhileLoggingAndTheWillSaysOfflineWhenTheProgramVanishes) {
    MosquittoBroker broker({"127.0.0.86", "plant", "pl4nt-pw", false});
    ASSERT_TRUE(broker.start()) << broker.log().toStdString();
    MqttSubscriber sub(broker.options().address, broker.port(), broker.options().user,
                       broker.options().password, kTopic + "/#", "status-watcher");
    ASSERT_TRUE(sub.waitSubscribed());
    settings(settingsFor(broker));
    start(corvane);
    // Rounds may follow at once: "online" is looked for among all that came, not only last.
    ASSERT_TRUE(sub.waitFor([](const auto& m) {
        return std::any_of(m.begin(), m.end(), [](const auto& x) {
            return x.topic.endsWith("/status") && x.payload == "online";
        });
    })) << corvane.readAll().toStdString();
    ASSERT_TRUE(sub.waitFor([](const auto& m) {
        int meters = 0;
        for (const auto& x : m)
            meters += x.topic == kTopic + "/meter/F1";
        return meters >= 2;
    }));
    const QJsonObject meter =
        QJsonDocument::fromJson(sub.payloads(kTopic + "/meter/F1").back()).object();
    EXPECT_EQ(meter.keys(), QStringList({"state", "time", "unit", "value"}));
    EXPECT_EQ(meter.value("unit").toString(), "scfm");
    EXPECT_EQ(meter.value("state").toString(), "ok");
    EXPECT_TRUE(meter.value("value").isDouble());

    ::kill(static_cast<pid_t>(corvane.processId()), SIGKILL);
    corvane.waitForFinished();
    ASSERT_TRUE(sub.waitFor([](const auto& m) {
        return m.back().topic == kTopic + "/status" && m.back().payload == "offline";
    })) << "the broker's will";
}

TEST_F(MqttEndToEnd, ALoginCertificateOrBrokerThatFailsIsNamedAndNeitherRoundsNorStopWait) {
    MosquittoBroker plain({"127.0.0.87", "plant", "pl4nt-pw", false});
    MosquittoBroker tls({"127.0.0.88", "plant", "pl4nt-pw", true});
    ASSERT_TRUE(plain.start()) << plain.log().toStdString();
    ASSERT_TRUE(tls.start()) << tls.log().toStdString();
    QTcpServer silent; // takes the connection and never answers: a broker that hangs
    ASSERT_TRUE(silent.listen(QHostAddress("127.0.0.89"), 0));
    struct Row {
        const char* what;
        QStringList mqtt;
        QString named;
    };
    QStringList badPassword = settingsFor(plain);
    badPassword.last() = "Password=not-the-one";
    QStringList wrongCa = settingsFor(tls);
    wrongCa << "CaFile=" + tls.otherCaFile();
    QStringList nobody = settingsFor(plain);
    nobody[1] = "Port=" + QString::number(MosquittoBroker::freePort("127.0.0.87"));
    QStringList hanging = settingsFor(plain);
    hanging[0] = "Host=127.0.0.89";
    hanging[1] = "Port=" + QString::number(silent.serverPort());
    const Row rows[] = {
        {"bad password", badPassword,
         "the broker refused the login: Connection Refused: not authorised."},
        {"wrong CA", wrongCa, "TLS: certificate verify failed"},
        {"broker never there", nobody, "Connection refused"},
        {"broker that never answers", hanging, "no answer within 10 s"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        QFile::remove(user.file("ZLMCD2009.txt"));
        QFile::remove(user.file("PLDiagnostic.txt"));
        settings(r.mqtt);
        QProcess p;
        start(p);
        auto named = [&] {
            return diagnostics().filter(QRegularExpression(
                "\tMQTT broker [0-9.]+:[0-9]+ not reached \\(.+\\) - rounds are kept on disk "
                "until it is back\t"));
        };
        const QDeadlineTimer deadline(30000);
        while ((stamps().size() < 4 || named().isEmpty()) && !deadline.hasExpired() &&
               p.state() == QProcess::Running)
            p.waitForFinished(50);
        ASSERT_EQ(named().size(), 1) << diagnostics().join('\n').toStdString();
        EXPECT_TRUE(named()[0].contains(r.named)) << named()[0].toStdString();
        QElapsedTimer stopping;
        stopping.start();
        stopLogging(p);
        EXPECT_LT(stopping.elapsed(), 9000) << "the round in hand, then the end";
        EXPECT_TRUE(diagnostics().filter("not-the-one").isEmpty()) << "no password in any log";
        // On schedule: one line a second (a stamp step of 1e-6 day is 86.4 ms).
        const QStringList s = stamps();
        for (qsizetype i = 1; i < s.size(); ++i) {
            const double gapMs = (s[i].toDouble() - s[i - 1].toDouble()) * 86400000.0;
            EXPECT_NEAR(gapMs, 1000.0, 500.0)
                << s[i - 1].toStdString() << " " << s[i].toStdString();
        }
    }
}
} // namespace
