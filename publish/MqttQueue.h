#pragma once
// Rounds on their way to the MQTT broker, kept on disk until the broker has acknowledged
// them, so that neither an absent broker nor a restart of the program loses one. Entries
// are appended to numbered segment files (MqttQueue/00000001.txt, …), one line each:
// the round's time in ms since the epoch, TAB, the topic, TAB, the payload. Delivered.txt
// holds the position of the first entry the broker has not acknowledged; segments wholly
// before it are deleted. Used by the publisher's thread alone.

#include <QByteArray>
#include <QString>

#include <compare>
#include <optional>
#include <utility>
#include <vector>

// The queue's folder inside the user directory.
inline const QString MqttQueueFolder = QStringLiteral("MqttQueue");

class MqttQueue {
public:
    struct Position {
        qint64 segment = 0;
        qint64 offset = 0; // bytes into the segment
        auto operator<=>(const Position&) const = default;
    };
    struct Entry {
        qint64 takenMs = 0; // when the round was taken, ms since the epoch
        QString topic;
        QByteArray payload;
    };
    struct Stored {
        Entry entry;
        Position next; // just after this entry
    };
    struct Batch {
        std::vector<Stored> entries;
        Position next; // where the next read goes on (past damaged lines too)
    };
    struct Dropped {
        int count = 0;
        qint64 firstMs = 0, lastMs = 0;
    };

    // A segment is closed for appending once it holds this many bytes.
    static constexpr qint64 SegmentBytes = 4 * 1024 * 1024;

    // Opens the queue a previous run may have left in dir (created when first written).
    explicit MqttQueue(const QString& dir);

    // Appends the entries and waits for them to reach the disk; false (error: why) when they
    // could not be written, in which case none of them is in the queue. An acknowledged
    // position past the end of the queue (its numbered files deleted or replaced by hand)
    // would hold back every entry after it: it is taken back to where these begin.
    bool append(const std::vector<Entry>& entries, QString* error = nullptr);
    // Where the position pointed when an append last took it back, given once.
    std::optional<Position> takeStaleMark() { return std::exchange(staleMark_, std::nullopt); }
    // Up to max entries from `from` on, in the order they were appended. A line a crash
    // left damaged is passed over.
    Batch read(Position from, int max) const;

    // The first entry the broker has not acknowledged.
    Position head() const { return head_; }
    // Everything before `next` is acknowledged: segments wholly before it are deleted.
    void deliveredUpTo(Position next);
    // Writes the acknowledged position to Delivered.txt (after a crash, entries acknowledged
    // since the last write are sent again).
    bool savePosition();
    bool positionSaved() const { return saved_ == head_; }
    // Drops entries taken before cutoffMs from the head on, oldest first.
    Dropped dropOlderThan(qint64 cutoffMs);

    QString dir() const { return dir_; }
    // Delivered.txt in the queue's folder.
    QString positionPath() const;

private:
    QString segmentPath(qint64 segment) const;
    void removeSegmentsBefore(qint64 segment);

    QString dir_;
    std::vector<qint64> segments_; // existing segment numbers, ascending
    Position head_, saved_;
    std::optional<Position> staleMark_;
};
