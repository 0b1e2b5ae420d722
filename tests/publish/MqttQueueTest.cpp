// The on-disk queue on real files: order across segments, the acknowledged position kept over
// a restart, a line torn by a crash passed over, and the oldest rounds dropped first.
#include "publish/MqttQueue.h"

#include "support/TempDir.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {
MqttQueue::Entry entry(qint64 ms) {
    return {ms, "corvane/pc/round", "{\"n\":" + QByteArray::number(ms) + "}"};
}

std::vector<qint64> times(const MqttQueue::Batch& b) {
    std::vector<qint64> out;
    for (const MqttQueue::Stored& s : b.entries)
        out.push_back(s.entry.takenMs);
    return out;
}

QStringList segmentFiles(const TempDir& dir) {
    return QDir(dir.file("q")).entryList({"0*.txt"}, QDir::Files, QDir::Name);
}
} // namespace

TEST(MqttQueue, EntriesComeBackInOrderAcrossSegmentsAndRestarts) {
    TempDir dir;
    const QByteArray big(300 * 1024, 'x'); // a few entries fill a segment
    {
        MqttQueue q(dir.file("q"));
        for (qint64 n = 1; n <= 40; ++n) {
            MqttQueue::Entry e = entry(n);
            e.payload = "{\"n\":" + QByteArray::number(n) + ",\"pad\":\"" + big + "\"}";
            ASSERT_TRUE(q.append({e}));
        }
        EXPECT_GE(segmentFiles(dir).size(), 3) << "the queue moved on to new segments";
        MqttQueue::Batch b = q.read(q.head(), 25);
        ASSERT_EQ(b.entries.size(), 25u);
        EXPECT_EQ(b.entries.front().entry.takenMs, 1);
        EXPECT_EQ(b.entries.back().entry.takenMs, 25);
        EXPECT_EQ(b.entries[3].entry.topic, "corvane/pc/round");
        q.deliveredUpTo(b.entries[19].next); // 1..20 acknowledged
        ASSERT_TRUE(q.savePosition());
        EXPECT_TRUE(q.positionSaved());
    }
    MqttQueue again(dir.file("q"));
    const MqttQueue::Batch rest = again.read(again.head(), 100);
    std::vector<qint64> expected;
    for (qint64 n = 21; n <= 40; ++n)
        expected.push_back(n);
    EXPECT_EQ(times(rest), expected);
    again.deliveredUpTo(rest.entries.back().next);
    EXPECT_EQ(segmentFiles(dir).size(), 1) << "delivered segments are removed";
    EXPECT_TRUE(again.read(again.head(), 10).entries.empty());
}

TEST(MqttQueue, AcknowledgementsNotYetSavedAreSentAgainAfterACrash) {
    TempDir dir;
    {
        MqttQueue q(dir.file("q"));
        ASSERT_TRUE(q.append({entry(1), entry(2), entry(3)}));
        const MqttQueue::Batch b = q.read(q.head(), 10);
        q.deliveredUpTo(b.entries[0].next);
        ASSERT_TRUE(q.savePosition());
        q.deliveredUpTo(b.entries[1].next); // acknowledged, not saved: the program dies here
    }
    MqttQueue again(dir.file("q"));
    EXPECT_EQ(times(again.read(again.head(), 10)), (std::vector<qint64>{2, 3}));
}

TEST(MqttQueue, ALineTornByACrashIsPassedOver) {
    TempDir dir;
    {
        MqttQueue q(dir.file("q"));
        ASSERT_TRUE(q.append({entry(1)}));
    }
    // The program died in the middle of its next write.
    QFile f(dir.file("q/00000001.txt"));
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write("2\tcorvane/pc/round\t{\"n\":");
    f.close();
    MqttQueue q(dir.file("q"));
    EXPECT_EQ(times(q.read(q.head(), 10)), (std::vector<qint64>{1})) << "a torn end waits";
    ASSERT_TRUE(q.append({entry(3)}));
    const MqttQueue::Batch b = q.read(q.head(), 10);
    EXPECT_EQ(times(b), (std::vector<qint64>{1, 3}));
    q.deliveredUpTo(b.next);
    EXPECT_TRUE(q.read(q.head(), 10).entries.empty());
}

TEST(MqttQueue, TheOldestRoundsAreDroppedFirst) {
    TempDir dir;
    MqttQueue q(dir.file("q"));
    std::vector<MqttQueue::Entry> entries;
    for (qint64 n = 1; n <= 10; ++n)
        entries.push_back(entry(n * 1000));
    ASSERT_TRUE(q.append(entries));
    const MqttQueue::Dropped d = q.dropOlderThan(4500);
    EXPECT_EQ(d.count, 4);
    EXPECT_EQ(d.firstMs, 1000);
    EXPECT_EQ(d.lastMs, 4000);
    EXPECT_EQ(times(q.read(q.head(), 3)), (std::vector<qint64>{5000, 6000, 7000}));
    EXPECT_EQ(q.dropOlderThan(4500).count, 0);
    EXPECT_EQ(q.dropOlderThan(99999).count, 6);
    EXPECT_TRUE(q.read(q.head(), 10).entries.empty());
}

TEST(MqttQueue, AQueueThatCannotBeWrittenSaysWhyAndHoldsNothing) {
    TempDir dir;
    dir.write("q", {"a file where the folder should be"});
    MqttQueue q(dir.file("q"));
    QString error;
    EXPECT_FALSE(q.append({entry(1)}, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(q.read(q.head(), 10).entries.empty());
}
