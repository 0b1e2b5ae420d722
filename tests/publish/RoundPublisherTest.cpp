// The publisher as the logging run drives it (a round's readings, then its line), with the
// MQTT settings saved to Corvane.ini in the middle of the run: the next rounds go to the new
// broker and so does what was still queued, none is lost, the call never waits, and turning
// publishing off and on again takes effect at once too. Real mosquitto brokers on loopback.
#include "publish/RoundPublisher.h"

#include "base/DaySerial.h"
#include "publish/MqttSettings.h"
#include "publish/support/MosquittoBroker.h"
#include "publish/support/MqttSubscriber.h"
#include "support/TempDir.h"
#include "support/TestPlatform.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {
const QString kTopic = "corvane/switch";

// Round n's date-time field: rounds a second apart from now (older ones would be dropped).
QString stampOf(int n) {
    static const double start = toDaySerial(QDateTime::currentDateTime());
    return QString::number(start + n / 86400.0, 'f', 6);
}

QStringList stampsOf(int from, int to) {
    QStringList out;
    for (int n = from; n <= to; ++n)
        out << stampOf(n);
    return out;
}

// The distinct rounds among the messages, in arrival order (QoS 1 may bring one twice).
QStringList arrived(const std::vector<MqttSubscriber::Message>& messages) {
    QStringList out;
    for (const MqttSubscriber::Message& m : messages) {
        if (m.topic != kTopic + "/round") continue;
        const QString stamp = QJsonDocument::fromJson(m.payload).object().value("stamp").toString();
        if (!out.contains(stamp)) out << stamp;
    }
    return out;
}

// The status last published, empty before any.
QByteArray status(const std::vector<MqttSubscriber::Message>& messages) {
    QByteArray last;
    for (const MqttSubscriber::Message& m : messages)
        if (m.topic == kTopic + "/status") last = m.payload;
    return last;
}

class RoundPublisherTest : public ::testing::Test {
protected:
    void SetUp() override { app.m.ProgDataDir = dir.file("all") + '/'; }

    // One round as the logging run hands it over: its readings, then its line.
    void logRounds(int from, int to) {
        for (int n = from; n <= to; ++n) {
            const RoundRecord round{{stampOf(n).toDouble(), 0}, {}};
            publisher.roundTaken(round);
            publisher.lineLogged(round, stampOf(n));
        }
    }
    // OK in the MQTT window; returns how long the call took.
    qint64 save(const MqttSettings& s) {
        EXPECT_TRUE(s.save(app.m.ProgDataDir));
        QElapsedTimer took;
        took.start();
        publisher.settingsChanged();
        return took.elapsed();
    }
    // The diagnostics log once the publisher's news has come in.
    QStringList diagnostics(const QString& part) {
        const QDeadlineTimer deadline(10000);
        QStringList found;
        while ((found = dir.lines("user/PLDiagnostic.txt").filter(part)).isEmpty() &&
               !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return found;
    }

    TempDir dir;
    TestApp app{dir.file("user")};
    RoundPublisher publisher{app.ctx};
};
} // namespace

TEST_F(RoundPublisherTest, SavedSettingsTakeTheNextRoundsToTheNewBrokerWithNoneLost) {
    MosquittoBroker a({"127.0.0.102", "corvane", "a-Pw", false});
    MosquittoBroker b({"127.0.0.103", "logger", "b-Pw", false});
    ASSERT_TRUE(a.start()) << a.log().toStdString();
    ASSERT_TRUE(b.start()) << b.log().toStdString();
    MqttSubscriber subA(a.options().address, a.port(), "corvane", "a-Pw", kTopic + "/#", "sub-a");
    MqttSubscriber subB(b.options().address, b.port(), "logger", "b-Pw", kTopic + "/#", "sub-b");
    ASSERT_TRUE(subA.waitSubscribed());
    ASSERT_TRUE(subB.waitSubscribed());
    ASSERT_TRUE(settingsFor(a, kTopic).save(app.m.ProgDataDir));

    publisher.runStarted();
    logRounds(1, 5);
    ASSERT_TRUE(subA.waitFor([](const auto& m) { return arrived(m).size() >= 5; }));

    EXPECT_LT(save(settingsFor(b, kTopic)), 250) << "the logging run's thread does not wait";
    logRounds(6, 15);
    ASSERT_TRUE(subB.waitFor([](const auto& m) { return arrived(m).endsWith(stampOf(15)); }))
        << arrived(subB.messages()).join(' ').toStdString();
    EXPECT_EQ(arrived(subB.messages()).mid(arrived(subB.messages()).size() - 10), stampsOf(6, 15));
    EXPECT_EQ(status(subB.messages()), "online") << "online at the new broker";
    EXPECT_TRUE(subA.waitFor([](const auto& m) { return status(m) == "offline"; }))
        << "the old broker says the logger is gone from it";
    EXPECT_EQ(
        diagnostics("MQTT publishing to the broker\t" + settingsFor(b, kTopic).broker()).size(), 1);

    // The new broker goes away: what is logged meanwhile waits on disk and goes to the
    // broker the settings name next.
    b.stop();
    logRounds(16, 20);
    EXPECT_LT(save(settingsFor(a, kTopic)), 250);
    logRounds(21, 25);
    ASSERT_TRUE(subA.waitFor([](const auto& m) { return arrived(m).endsWith(stampOf(25)); }))
        << arrived(subA.messages()).join(' ').toStdString();
    EXPECT_EQ(arrived(subA.messages()).mid(arrived(subA.messages()).size() - 10), stampsOf(16, 25));

    QStringList all = arrived(subA.messages()) + arrived(subB.messages());
    all.removeDuplicates();
    all.sort();
    EXPECT_EQ(all, stampsOf(1, 25)) << "none lost";
    EXPECT_EQ(status(subA.messages()), "online");
    publisher.runStopped();
    EXPECT_TRUE(subA.waitFor([](const auto& m) { return status(m) == "offline"; }));
}

TEST_F(RoundPublisherTest, PublishingTurnedOnAndOffWhileLoggingTakesEffectAtOnce) {
    MosquittoBroker a({"127.0.0.104", "corvane", "a-Pw", false});
    ASSERT_TRUE(a.start()) << a.log().toStdString();
    MqttSubscriber sub(a.options().address, a.port(), "corvane", "a-Pw", kTopic + "/#", "sub-on");
    ASSERT_TRUE(sub.waitSubscribed());
    MqttSettings off;
    ASSERT_TRUE(off.save(app.m.ProgDataDir));

    publisher.runStarted();
    logRounds(1, 3); // off: nothing goes anywhere
    save(settingsFor(a, kTopic));
    logRounds(4, 8);
    ASSERT_TRUE(sub.waitFor([](const auto& m) { return arrived(m).size() >= 5; }));
    EXPECT_EQ(status(sub.messages()), "online");

    save(off);
    EXPECT_TRUE(sub.waitFor([](const auto& m) { return status(m) == "offline"; }));
    logRounds(9, 10);
    save(settingsFor(a, kTopic));
    logRounds(11, 12);
    ASSERT_TRUE(sub.waitFor([](const auto& m) { return arrived(m).size() >= 7; }));
    EXPECT_TRUE(sub.waitFor([](const auto& m) { return status(m) == "online"; })) << "online again";
    EXPECT_EQ(arrived(sub.messages()), stampsOf(4, 8) + stampsOf(11, 12));
}
