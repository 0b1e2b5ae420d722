// The publisher against real mosquitto brokers: every round delivered once and in order with
// its status and meters, rounds kept on disk while the broker is away and over a restart of
// the publisher, the oldest dropped past BufferDays, a stale Delivered.txt taken back to the
// queue's end, and a login, certificate or broker that fails told once in plain words while
// handing rounds over never waits.
#include "publish/MqttPublisher.h"

#include "publish/MqttMessages.h"
#include "publish/MqttQueue.h"
#include "publish/support/MosquittoBroker.h"
#include "publish/support/MqttSubscriber.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <thread>

namespace {
// Base topic for every test; subscribers take kTopic + "/#" or a single subtopic below it.
const QString kTopic = "corvane/test";

// What the publisher told, as "text | detail".
struct Told {
    // The publisher is the connection's context object, so the lambda is dropped with it; the
    // error level is ignored.
    explicit Told(MqttPublisher& p) {
        QObject::connect(&p, &MqttPublisher::told, &p,
                         [this](const QString& text, const QString& detail, ErrorLevel) {
                             lines << text + " | " + detail;
                         });
    }
    QStringList lines;
    // Lines containing part, matched case-sensitively.
    QStringList matching(const QString& part) const { return lines.filter(part); }
};

// Runs the event loop (where told arrives) until done holds.
template <typename Done> bool pumpUntil(Done done, int ms = 20000) {
    const QDeadlineTimer deadline(ms);
    // Returns false once ms have passed so callers can assert on it; the 5 ms sleep keeps the loop
    // from spinning at full speed.
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

QByteArray round(int n) {
    // A minimal round payload whose stamp is n, so stamps() turns it back into "n".
    return "{\"time\":\"t\",\"stamp\":\"" + QByteArray::number(n) + "\",\"values\":{}}";
}

// A round taken now, n ms on.
qint64 at(int n) {
    // Fixed on the first call in the process, so times rise with n across all tests: at(5) is 4 ms
    // after at(1).
    static const qint64 start = QDateTime::currentMSecsSinceEpoch();
    return start + n;
}

// How an outage reads: "lost" or "not reached", with the cause the library gave.
QString outage(const MqttSettings& s, const QString& what, const QString& cause) {
    // With an empty cause this holds "()", which the restart test cuts at "(" to match a line
    // whatever its cause.
    return "MQTT broker " + s.broker() + " " + what + " (" + cause +
           ") - rounds are kept on disk until it is back";
}

// The rounds from..to as their stamps.
QStringList rounds(int from, int to) {
    QStringList out;
    // Both ends are included: rounds(4, 10) is seven stamps.
    for (int n = from; n <= to; ++n)
        out << QString::number(n);
    return out;
}

// The stamps of round payloads (anything else as it is).
QStringList stamps(const std::vector<QByteArray>& payloads) {
    QStringList out;
    for (const QByteArray& p : payloads) {
        // A payload that is not a JSON object with a string stamp, such as the status text online,
        // gives an empty stamp and is kept as its text.
        const QString stamp = QJsonDocument::fromJson(p).object().value("stamp").toString();
        out << (stamp.isEmpty() ? QString::fromUtf8(p) : stamp);
    }
    return out;
}

// The rounds as a subscriber that drops what it already has sees them. QoS 1 may bring a
// round again when its acknowledgement was lost with the connection: such a copy must be the
// same message, byte for byte.
QStringList firstArrivals(const std::vector<QByteArray>& payloads, int* copies = nullptr) {
    QStringList seen;
    std::map<QString, QByteArray> first;
    for (const QByteArray& p : payloads) {
        const QString stamp = stamps({p}).value(0);
        // A stamp seen before counts as a redelivery: it is compared with the first copy and left
        // out, so the order is that of first arrivals.
        if (first.count(stamp)) {
            EXPECT_EQ(QString(p), QString(first[stamp])) << "a copy is the same message";
            if (copies) ++*copies;
            continue;
        }
        first[stamp] = p;
        seen << stamp;
    }
    return seen;
}

// The queue a publisher left, read to its end.
QStringList leftInQueue(const QString& dir) {
    MqttQueue q(dir);
    std::vector<QByteArray> out;
    // Reads up to 100000 entries from the head onward; the tests expect only rounds not yet
    // acknowledged there.
    for (const MqttQueue::Stored& s : q.read(q.head(), 100000).entries)
        out.push_back(s.entry.payload);
    return stamps(out);
}
} // namespace

TEST(MqttPublisher, DeliversEveryRoundInOrderWithItsStatusAndMeters) {
    MosquittoBroker broker;
    ASSERT_TRUE(broker.start()) << broker.log().toStdString();
    MqttSubscriber sub(broker.options().address, broker.port(), broker.options().user,
                       broker.options().password, kTopic + "/#");
    ASSERT_TRUE(sub.waitSubscribed());
    TempDir dir;
    {
        // The publisher lives in this block so it is destroyed before its queue is checked.
        MqttPublisher publisher(settingsFor(broker, kTopic), dir.file("queue"), LocaleFormat());
        Told told(publisher);
        // Going online publishes online on the status topic, which the check below expects exactly
        // once.
        publisher.setOnline(true);
        for (int n = 1; n <= 200; ++n)
            publisher.publishRound(at(n), round(n));
        // Two states for one meter; the label's slash becomes an underscore in the topic read
        // below.
        publisher.publishMeters({{"Comp 3/F1", R"({"value":1})"}});
        publisher.publishMeters({{"Comp 3/F1", R"({"value":2})"}});
        // 202 is the 200 rounds, the online status and at least one meter message.
        ASSERT_TRUE(sub.waitFor([](const auto& m) { return m.size() >= 202; }));
        EXPECT_EQ(stamps(sub.payloads(kTopic + "/round")), rounds(1, 200));
        EXPECT_EQ(stamps(sub.payloads(kTopic + "/status")), QStringList{"online"});
        // The run's last rounds and its end at once: "offline" comes after the last of them.
        for (int n = 201; n <= 205; ++n)
            publisher.publishRound(at(n), round(n));
        // Called right after rounds 201 to 205 are handed over, with none of them waited for.
        publisher.setOnline(false);
        // Waiting for offline as the very last message shows it was not sent ahead of the queued
        // rounds.
        ASSERT_TRUE(sub.waitFor([](const auto& m) { return m.back().payload == "offline"; }));
        EXPECT_EQ(stamps(sub.payloads(kTopic + "/round")), rounds(1, 205));
        const std::vector<QByteArray> meter = sub.payloads(kTopic + "/meter/Comp 3_F1");
        ASSERT_FALSE(meter.empty());
        EXPECT_EQ(QString(meter.back()), R"({"value":2})") << "the latest state wins";
        // told arrives through the event loop, so it is pumped; the only line expected is the
        // connect notice naming broker and topic.
        EXPECT_TRUE(pumpUntil([&] { return !told.lines.isEmpty(); }));
        EXPECT_EQ(told.lines,
                  QStringList{"MQTT publishing to the broker | " +
                              settingsFor(broker, kTopic).broker() + ", topic " + kTopic});
    }
    // Once the publisher is gone its queue holds nothing, as every round was acknowledged.
    EXPECT_TRUE(leftInQueue(dir.file("queue")).empty()) << "all acknowledged";

    // A newcomer finds the states retained.
    MqttSubscriber late(broker.options().address, broker.port(), broker.options().user,
                        broker.options().password, kTopic + "/#", "late-subscriber");
    // Every message a newcomer gets must be retained, and the retained status is the final
    // offline.
    ASSERT_TRUE(late.waitFor([](const auto& m) { return m.size() >= 2; }));
    for (const MqttSubscriber::Message& m : late.messages()) {
        EXPECT_TRUE(m.retained) << m.topic.toStdString();
        if (m.topic.endsWith("/status")) {
            EXPECT_EQ(m.payload, "offline");
        }
    }
}

TEST(MqttPublisher, RoundsWaitOnDiskForTheBrokerAlsoOverARestart) {
    MosquittoBroker broker;
    ASSERT_TRUE(broker.start()) << broker.log().toStdString();
    MqttSubscriber sub(broker.options().address, broker.port(), broker.options().user,
                       broker.options().password, kTopic + "/round");
    ASSERT_TRUE(sub.waitSubscribed());
    TempDir dir;
    // Only the text of each told line is kept here, from both publishers.
    QStringList told;
    auto collect = [&](MqttPublisher& p) {
        QObject::connect(&p, &MqttPublisher::told, &p,
                         [&](const QString& text, const QString&, ErrorLevel) { told << text; });
    };
    {
        MqttPublisher first(settingsFor(broker, kTopic), dir.file("queue"), LocaleFormat());
        collect(first);
        first.setOnline(true);
        for (int n = 1; n <= 5; ++n)
            first.publishRound(at(n), round(n));
        ASSERT_TRUE(sub.waitFor([](const auto& m) { return m.size() >= 5; }))
            << broker.log().toStdString();
        // Rounds 6 to 10 are handed over with the broker down.
        broker.stop();
        for (int n = 6; n <= 10; ++n)
            first.publishRound(at(n), round(n));
        // Two lines: the connect notice and the lost-connection notice.
        ASSERT_TRUE(pumpUntil([&] { return told.size() >= 2; })) << told.join('\n').toStdString();
    } // the program ends while the broker is away
    // The first publisher's destructor has run, leaving exactly the undelivered rounds 6 to 10 on
    // disk.
    EXPECT_EQ(leftInQueue(dir.file("queue")), rounds(6, 10));
    // A second publisher on the same queue, never set online, still sends what it finds there plus
    // rounds 11 to 15.
    MqttPublisher second(settingsFor(broker, kTopic), dir.file("queue"), LocaleFormat());
    collect(second);
    for (int n = 11; n <= 15; ++n)
        second.publishRound(at(n), round(n));
    // The third line is the second publisher's own not reached notice.
    ASSERT_TRUE(pumpUntil([&] { return told.size() >= 3; })) << "the second is told too";
    ASSERT_TRUE(broker.start()) << broker.log().toStdString();
    ASSERT_TRUE(sub.waitFor([](const auto& m) { return m.size() >= 15; }))
        << sub.messages().size() << "\n"
        << told.join('\n').toStdString() << "\n"
        << broker.log().toStdString();
    // connection back must be told once, by the second publisher, the only one left.
    EXPECT_TRUE(pumpUntil([&] { return told.filter("connection back").size() == 1; }));
    // Rounds kept by the first publisher reach the broker before those the second queued, all in
    // order.
    EXPECT_EQ(firstArrivals(sub.payloads(kTopic + "/round")), rounds(1, 15));
    const QString lost = outage(settingsFor(broker, kTopic), "lost", "");
    // The text up to and including "(" matches a lost line whatever cause the library gave.
    const QStringList lostLines = told.filter(lost.left(lost.indexOf('(') + 1));
    ASSERT_EQ(lostLines.size(), 1) << told.join('\n').toStdString();
    EXPECT_TRUE(lostLines[0].endsWith(") - rounds are kept on disk until it is back"));
    // Longer than the text with an empty cause, so some cause was named.
    EXPECT_GT(lostLines[0].size(), lost.size()) << "the cause is named";
    EXPECT_EQ(told.filter(outage(settingsFor(broker, kTopic), "not reached", "Connection refused"))
                  .size(),
              1)
        << told.join('\n').toStdString();
    EXPECT_EQ(told.filter("MQTT broker connection back").size(), 1);
}

TEST(MqttPublisher, RoundsOlderThanBufferDaysAreDroppedOldestFirst) {
    MosquittoBroker broker;
    ASSERT_TRUE(broker.start()) << broker.log().toStdString();
    MqttSubscriber sub(broker.options().address, broker.port(), broker.options().user,
                       broker.options().password, kTopic + "/round");
    ASSERT_TRUE(sub.waitSubscribed());
    // Stopped before the publisher starts, so nothing can be delivered before old rounds are
    // dropped.
    broker.stop();
    TempDir dir;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const qint64 day = 86400000;
    {
        // What an earlier run left while the broker was away: round n taken 10.5 - n days ago.
        MqttQueue q(dir.file("queue"));
        std::vector<MqttQueue::Entry> left;
        for (int n = 1; n <= 10; ++n)
            left.push_back({now - (21 - 2 * n) * day / 2, kTopic + "/round", round(n)});
        ASSERT_TRUE(q.append(left));
    }
    MqttSettings s = settingsFor(broker, kTopic);
    s.bufferDays = 7;
    // The drop is told before the broker is back and without setOnline.
    MqttPublisher publisher(s, dir.file("queue"), LocaleFormat());
    Told told(publisher);
    ASSERT_TRUE(pumpUntil([&] { return !told.matching("older than 7 days").isEmpty(); }))
        << told.lines.join('\n').toStdString();
    ASSERT_TRUE(broker.start()) << broker.log().toStdString();
    ASSERT_TRUE(sub.waitFor([](const auto& m) { return m.size() >= 7; }))
        << broker.log().toStdString();
    EXPECT_EQ(firstArrivals(sub.payloads(kTopic + "/round")), rounds(4, 10))
        << "6.5 days old and newer stay";
    ASSERT_TRUE(pumpUntil([&] { return !told.matching("connection back").isEmpty(); }));
    // The count of dropped rounds, 3, is repeated in the connection back line.
    EXPECT_TRUE(
        told.matching("connection back")[0].contains("3 rounds older than 7 days were dropped"))
        << told.lines.join('\n').toStdString();
}

TEST(MqttPublisher, AFailedLoginCertificateOrBrokerIsToldOnceAndNothingWaits) {
    // Each broker listens on its own loopback address, one of them with TLS, with the same user
    // and password.
    MosquittoBroker plain({"127.0.0.82", "corvane", "right", false});
    MosquittoBroker tls({"127.0.0.83", "corvane", "right", true});
    ASSERT_TRUE(plain.start()) << plain.log().toStdString();
    ASSERT_TRUE(tls.start()) << tls.log().toStdString();
    // Port 0 lets the system pick a free port; the server accepts the TCP connection but sends
    // nothing, so only a timeout can end the attempt.
    QTcpServer silent; // takes the connection and never answers
    ASSERT_TRUE(silent.listen(QHostAddress("127.0.0.84"), 0));
    struct Row {
        const char* what;
        MqttSettings settings;
        QString told; // empty: it connects
    };
    MqttSettings badPassword = settingsFor(plain, kTopic);
    badPassword.password = "wrong";
    MqttSettings goodCa = settingsFor(tls, kTopic);
    goodCa.caFile = tls.caFile();
    MqttSettings wrongCa = goodCa;
    wrongCa.caFile = tls.otherCaFile();
    MqttSettings plainToTls = settingsFor(tls, kTopic);
    MqttSettings nobody = settingsFor(plain, kTopic);
    // A port with nothing listening, which gives Connection refused.
    nobody.port = MosquittoBroker::freePort(nobody.host);
    MqttSettings mute = settingsFor(plain, kTopic);
    mute.host = "127.0.0.84";
    mute.port = silent.serverPort();
    auto notReached = [](const MqttSettings& s, const QString& cause) {
        return outage(s, "not reached", cause) + " | ";
    };
    // The no TLS row matches only up to the opening bracket, leaving the cause as the library
    // words it.
    const Row rows[] = {
        {"bad password", badPassword,
         notReached(badPassword,
                    "the broker refused the login: Connection Refused: not authorised.")},
        {"right CA", goodCa, ""},
        {"wrong CA", wrongCa,
         notReached(wrongCa, "TLS: certificate verify failed (CaFile " + tls.otherCaFile() + ")")},
        {"no TLS to a TLS port", plainToTls,
         "MQTT broker " + plainToTls.broker() + " not reached ("},
        {"nobody there", nobody, notReached(nobody, "Connection refused")},
        {"silent", mute, notReached(mute, "no answer within 10 s")},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        TempDir dir;
        {
            MqttPublisher publisher(r.settings, dir.file("queue"), LocaleFormat());
            Told told(publisher);
            publisher.setOnline(true);
            for (int n = 1; n <= 50; ++n)
                publisher.publishRound(at(n), round(n));
            // 30 s leaves room for the silent row's 10 s wait for an answer.
            ASSERT_TRUE(pumpUntil([&] { return !told.lines.isEmpty(); }, 30000));
            // continue also skips the queue check after the block, so the connecting row is not
            // expected to keep its rounds.
            if (r.told.isEmpty()) {
                EXPECT_TRUE(told.lines[0].startsWith("MQTT publishing to the broker"))
                    << told.lines[0].toStdString();
                continue;
            }
            // Every expected line ends with " | ", so the outage notice is told with an empty
            // detail.
            EXPECT_TRUE(told.lines[0].startsWith(r.told)) << told.lines[0].toStdString();
            EXPECT_TRUE(told.lines[0].endsWith(") - rounds are kept on disk until it is back | "))
                << told.lines[0].toStdString();
            // Retries go on without telling the same again.
            const int before = int(told.lines.size());
            for (int n = 51; n <= 60; ++n)
                publisher.publishRound(at(n), round(n));
            // A predicate that never holds just runs the event loop for 2.5 s, so any repeated
            // notice would have arrived.
            pumpUntil([] { return false; }, 2500);
            EXPECT_EQ(told.lines.size(), before) << told.lines.join('\n').toStdString();
        }
        // With no broker accepting, all 60 rounds are still on disk after the publisher is
        // destroyed.
        EXPECT_EQ(leftInQueue(dir.file("queue")), rounds(1, 60)) << "kept for the broker";
    }
}

// Delivered.txt pointing past what the queue holds (its numbered files deleted by hand, before
// a start or while running, or one replaced by a shorter file) is taken back to the queue's
// end once, with a line naming it, and the rounds queued after it reach the broker.
TEST(MqttPublisher, AStaleDeliveredMarkIsTakenBackAndTheRoundsAfterItAreSent) {
    MosquittoBroker broker({"127.0.0.101", "corvane", "s3cret-Pw", false});
    ASSERT_TRUE(broker.start()) << broker.log().toStdString();
    // Only files starting with 0 and ending in .txt go, the numbered segments; Delivered.txt is
    // left in place.
    auto deleteSegments = [](const QString& queue) {
        for (const QString& f : QDir(queue).entryList({"0*.txt"}, QDir::Files))
            ASSERT_TRUE(QFile::remove(queue + '/' + f));
    };
    const struct {
        const char* what;
        std::function<void(const QString& queue)> before;
        int roundsFirst; // delivered before the numbered files go while running
        QString mark;    // what Delivered.txt said, when known
    } rows[] = {
        {"files deleted before the start",
         [&](const QString& queue) { TempDir().write(queue + "/Delivered.txt", {"3 5120"}); }, 0,
         "3 5120"},
        {"a segment shorter than the mark",
         [&](const QString& queue) {
             MqttQueue q(queue);
             // One round, 901, is queued before the mark, so taking the mark back to the end means
             // 901 is never sent and the subscriber sees only 1 to 40.
             ASSERT_TRUE(q.append({{at(0), kTopic + "/round", round(901)}}));
             TempDir().write(queue + "/Delivered.txt", {"1 99999"});
         },
         0, "1 99999"},
        {"files deleted while running", [](const QString&) {}, 5, ""},
    };
    // Counts subscribers so each row's gets a client id of its own.
    int clients = 0;
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        MqttSubscriber sub(broker.options().address, broker.port(), broker.options().user,
                           broker.options().password, kTopic + "/round",
                           "stale-mark-" + QString::number(++clients));
        ASSERT_TRUE(sub.waitSubscribed());
        TempDir dir;
        const QString queue = dir.file("queue");
        // The queue directory must exist before a row writes Delivered.txt into it.
        ASSERT_TRUE(QDir().mkpath(queue));
        // ASSERT_NO_FATAL_FAILURE stops this row when an assertion inside the lambda failed.
        ASSERT_NO_FATAL_FAILURE(r.before(queue));
        MqttPublisher publisher(settingsFor(broker, kTopic), queue, LocaleFormat());
        Told told(publisher);
        publisher.setOnline(true);
        for (int n = 1; n <= r.roundsFirst; ++n)
            publisher.publishRound(at(n), round(n));
        if (r.roundsFirst > 0) {
            // The first rounds must be delivered before the segments go, so the mark points into
            // files that no longer exist.
            ASSERT_TRUE(sub.waitFor([&](const auto& m) { return int(m.size()) >= r.roundsFirst; }));
            ASSERT_NO_FATAL_FAILURE(deleteSegments(queue));
        }
        for (int n = r.roundsFirst + 1; n <= 40; ++n)
            publisher.publishRound(at(n), round(n));
        // Round 40 arriving last means the rounds queued after the stale mark went out.
        ASSERT_TRUE(sub.waitFor(
            [](const auto& m) { return !m.empty() && stamps({m.back().payload})[0] == "40"; },
            15000))
            << stamps(sub.payloads(kTopic + "/round")).join(' ').toStdString();
        EXPECT_EQ(firstArrivals(sub.payloads(kTopic + "/round")), rounds(1, 40));
        ASSERT_TRUE(pumpUntil([&] { return !told.matching("Delivered.txt").isEmpty(); }));
        const QStringList named = told.matching("Delivered.txt");
        ASSERT_EQ(named.size(), 1) << named.join('\n').toStdString();
        // The detail gives the file and what it said; the third row's mark is empty since its
        // content is not known, so the check stops after the colon and space.
        EXPECT_TRUE(named[0].startsWith(
            "MQTT queue: Delivered.txt pointed past the end of the queue - it is taken back to "
            "the end and the rounds after it are sent | " +
            queue + "/Delivered.txt: " + r.mark))
            << named[0].toStdString();
    }
}
