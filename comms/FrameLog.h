#pragma once
// The latest frames on every line, requests and replies, with what was made of each: a ring
// of a bounded number, the oldest dropped first, so that watching a line for days costs no
// more memory than watching it for minutes.

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <deque>
#include <vector>

struct Frame {
    QDateTime at;
    bool received = false; // a reply (or the lack of one); else a request
    QString adapter;
    int meter = 0;
    QByteArray bytes;
    QString judgement; // of a reply: "OK", or what was wrong with it
    QString value;     // a request's content; a good reply's decoded value

    // One line of text: time, direction, adapter, meter, bytes in hex, judgement, value.
    QString line() const;
};

// Which frames to show: one adapter's (empty: all), one meter's (0: all).
struct FrameFilter {
    QString adapter;
    int meter = 0;
    bool matches(const Frame& f) const {
        return (adapter.isEmpty() || f.adapter == adapter) && (meter == 0 || f.meter == meter);
    }
};

class FrameLog {
public:
    static constexpr int Capacity = 10000;

    void add(Frame frame);
    void clear();
    const std::deque<Frame>& frames() const { return frames_; }
    // Frames added since the log began: tells a reader how many are new since it looked.
    quint64 added() const { return added_; }
    // The last count frames the filter lets through, oldest first.
    std::vector<const Frame*> latest(const FrameFilter& filter, int count) const;
    // What "Save as text" writes: a header and a line per frame the filter lets through.
    QString text(const FrameFilter& filter) const;

private:
    std::deque<Frame> frames_;
    quint64 added_ = 0;
};
