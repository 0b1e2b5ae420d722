/*
 * Keeps rounds in numbered segment files and a head position that marks the first unacknowledged
 * entry. append writes whole lines to the newest segment, and read walks whole lines forward
 * across segments, returning each entry with the position just past it. deliveredUpTo only ever
 * moves head_ forward and deletes segments that lie wholly behind it. savePosition stores head_ in
 * Delivered.txt, and the constructor reads it back, so a restart resumes at the last saved point.
 */
#include "publish/MqttQueue.h"

#include "base/TextFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {
const QString kPositionFile = QStringLiteral("Delivered.txt");

// One entry line (without its line end); false for a line a crash left damaged.
bool parseEntry(const QByteArray& line, MqttQueue::Entry& e) {
    const qsizetype tab1 = line.indexOf('\t');
    const qsizetype tab2 = tab1 < 0 ? -1 : line.indexOf('\t', tab1 + 1);
    if (tab2 < 0) return false;
    bool ok = false;
    e.takenMs = line.left(tab1).toLongLong(&ok);
    e.topic = QString::fromUtf8(line.mid(tab1 + 1, tab2 - tab1 - 1));
    e.payload = line.mid(tab2 + 1);
    // Payloads are JSON objects: a torn one lacks its closing brace.
    return ok && !e.topic.isEmpty() && e.payload.startsWith('{') && e.payload.endsWith('}');
}
} // namespace

MqttQueue::MqttQueue(const QString& dir) : dir_(dir) {
    const QDir d(dir_);
    for (const QString& name : d.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name)) {
        bool ok = false;
        // Delivered.txt matches the filter too, but its base name is no number, so ok stays false
        // and it is skipped.
        const qint64 n = QFileInfo(name).completeBaseName().toLongLong(&ok);
        if (ok && n > 0) segments_.push_back(n);
    }
    std::sort(segments_.begin(), segments_.end());
    const QStringList saved = TextFile::readLines(positionPath()).value_or(QStringList());
    const QStringList parts = saved.value(0).split(QChar(' '));
    // Anything but "segment offset" on the first line leaves head_ at {0, 0}; a part that is not a
    // number becomes 0.
    if (parts.size() == 2) {
        head_ = {parts[0].toLongLong(), parts[1].toLongLong()};
    }
    // A position in a segment that is gone (or none saved) starts at the oldest one kept.
    if (!segments_.empty() &&
        std::find(segments_.begin(), segments_.end(), head_.segment) == segments_.end())
        head_ = {segments_.front(), 0};
    saved_ = head_;
}

QString MqttQueue::segmentPath(qint64 segment) const {
    // Segment 1 becomes 00000001.txt.
    return QDir(dir_).filePath(QStringLiteral("%1.txt").arg(segment, 8, 10, QChar('0')));
}

bool MqttQueue::append(const std::vector<Entry>& entries, QString* error) {
    if (entries.empty()) return true;
    if (!QDir().mkpath(dir_)) {
        if (error) *error = QStringLiteral("cannot create ") + dir_;
        return false;
    }
    // The size check comes before writing, so a segment may grow past SegmentBytes; e.g. segment 3
    // holding 4 MiB sends the lines to segment 4 at offset 0.
    qint64 segment = segments_.empty() ? 1 : segments_.back();
    qint64 size = segments_.empty() ? 0 : QFileInfo(segmentPath(segment)).size();
    if (size >= SegmentBytes) {
        ++segment;
        size = 0;
    }
    // Nothing acknowledged can lie beyond what is on disk: such a position is stale.
    const Position end{segment, size};
    // Positions compare segment first, then offset.
    if (head_ > end) {
        staleMark_ = head_;
        head_ = end;
    }
    QStringList lines;
    for (const Entry& e : entries)
        lines << QString::number(e.takenMs) + QChar('\t') + e.topic + QChar('\t') +
                     QString::fromUtf8(e.payload);
    if (!TextFile::appendLines(segmentPath(segment), lines, true, error)) return false;
    if (segments_.empty() || segments_.back() != segment) segments_.push_back(segment);
    // Segment 0 means no position was ever set, so head and saved both start at this segment and
    // savePosition has nothing new to write.
    if (head_.segment == 0) head_ = saved_ = {segment, 0};
    return true;
}

MqttQueue::Batch MqttQueue::read(Position from, int max) const {
    Batch batch;
    Position pos = from;
    if (segments_.empty()) {
        batch.next = pos;
        return batch;
    }
    // Segments before the oldest one kept were deleted, so reading resumes at the start of the
    // oldest.
    if (pos.segment < segments_.front()) pos = {segments_.front(), 0};
    for (;;) {
        QFile f(segmentPath(pos.segment));
        // A segment that cannot be opened or sought counts as having no lines, and reading moves
        // on to the next one.
        if (f.open(QIODevice::ReadOnly) && f.seek(pos.offset)) {
            while (int(batch.entries.size()) < max) {
                const QByteArray line = f.readLine();
                // Only whole lines count: a last one without its end was torn by a crash.
                if (line.isEmpty() || !line.endsWith('\n')) break;
                // The offset also advances over damaged lines, so batch.next passes them while
                // each stored entry records the point just after its own line.
                pos.offset += line.size();
                Entry e;
                if (parseEntry(line.trimmed(), e)) batch.entries.push_back({std::move(e), pos});
            }
        }
        if (int(batch.entries.size()) >= max) break;
        // This segment has no more whole lines: the next one goes on.
        const auto later = std::upper_bound(segments_.begin(), segments_.end(), pos.segment);
        if (later == segments_.end()) break;
        pos = {*later, 0};
    }
    batch.next = pos;
    return batch;
}

void MqttQueue::deliveredUpTo(Position next) {
    // A repeated or older acknowledgement changes nothing.
    if (next <= head_) return;
    head_ = next;
    // The head's own segment stays even when it has been read to its end.
    removeSegmentsBefore(head_.segment);
}

void MqttQueue::removeSegmentsBefore(qint64 segment) {
    while (!segments_.empty() && segments_.front() < segment) {
        QFile::remove(segmentPath(segments_.front()));
        segments_.erase(segments_.begin());
    }
}

QString MqttQueue::positionPath() const {
    return QDir(dir_).filePath(kPositionFile);
}

bool MqttQueue::savePosition() {
    // Unchanged positions cost no disk write.
    if (saved_ == head_) return true;
    if (!QDir().mkpath(dir_)) return false;
    if (!TextFile::writeLines(positionPath(),
                              {QStringLiteral("%1 %2").arg(head_.segment).arg(head_.offset)}))
        return false;
    saved_ = head_;
    return true;
}

MqttQueue::Dropped MqttQueue::dropOlderThan(qint64 cutoffMs) {
    Dropped dropped;
    for (;;) {
        // Works in batches of 256 until it meets an entry at or after the cutoff, or the end of
        // the queue.
        const Batch batch = read(head_, 256);
        Position upTo = head_;
        bool done = batch.entries.empty();
        for (const Stored& s : batch.entries) {
            if (s.entry.takenMs >= cutoffMs) {
                done = true;
                break;
            }
            // For entries taken at 100, 200 and 300 with cutoff 250, count is 2, firstMs is 100,
            // lastMs is 200, and the head moves past the 200 entry.
            if (dropped.count++ == 0) dropped.firstMs = s.entry.takenMs;
            dropped.lastMs = s.entry.takenMs;
            upTo = s.next;
        }
        // This moves only head_ and deletes segments; Delivered.txt is written only by
        // savePosition.
        deliveredUpTo(upTo);
        if (done) break;
    }
    return dropped;
}
