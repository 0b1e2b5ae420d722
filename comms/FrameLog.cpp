/*
 * Holds frames in a deque used as a ring. add appends and drops the oldest beyond Capacity; latest
 * and text pick frames through a filter; line formats one frame for both.
 */
#include "comms/FrameLog.h"

#include <algorithm>

QString Frame::line() const {
    const QString hex = bytes.isEmpty() ? QStringLiteral("(nothing)")
                                        : QString::fromLatin1(bytes.toHex(' ').toUpper());
    QStringList fields{at.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")),
                       received ? QStringLiteral("RX") : QStringLiteral("TX"), adapter,
                       QString::number(meter), hex};
    if (!judgement.isEmpty()) fields << judgement;
    if (!value.isEmpty()) fields << value;
    return fields.join(QStringLiteral("  "));
}

void FrameLog::add(Frame frame) {
    frames_.push_back(std::move(frame));
    // Only one frame can be over, so one pop holds the ring at Capacity; added_ keeps counting
    // past drops, and clear leaves it unchanged.
    if (frames_.size() > size_t(Capacity)) frames_.pop_front();
    ++added_;
}

void FrameLog::clear() {
    frames_.clear();
}

std::vector<const Frame*> FrameLog::latest(const FrameFilter& filter, int count) const {
    std::vector<const Frame*> out;
    // Walks newest first and stops at count matches, then reverses so the result is oldest first;
    // a count of 0 or less gives none.
    for (auto it = frames_.rbegin(); it != frames_.rend() && int(out.size()) < count; ++it) {
        if (filter.matches(*it)) out.push_back(&*it);
    }
    std::reverse(out.begin(), out.end());
    return out;
}

QString FrameLog::text(const FrameFilter& filter) const {
    QString out = QStringLiteral("Time  Dir  Adapter  Meter  Bytes  Judgement  Value\n");
    for (const Frame& f : frames_) {
        if (filter.matches(f)) out += f.line() + QChar('\n');
    }
    return out;
}
