#pragma once
// Where a running scan has got to, as the configuration window shows it: "number n of N"
// (the number being asked, and the last one the scan will ask) and the time left.

#include <QString>

#include <vector>

class ScanProgress {
public:
    // The numbers the scan asks, in order, when it starts (steady milliseconds), and how
    // long a number nobody has takes: every selected slot waits its reply time-out.
    ScanProgress(const std::vector<int>& numbers, qint64 startMs, qint64 emptyNumberMs);

    // The scan is about to ask the number at this place of the list, at this time.
    void asking(size_t place, qint64 nowMs);
    // Numbers already asked, and all there are to ask.
    int done() const { return int(place_); }
    int count() const { return int(numbers_.size()); }
    // "number 17 of 246, 12:30 left"; the time left once a number has been asked.
    QString text() const;

private:
    std::vector<int> numbers_;
    qint64 startMs_;
    qint64 nowMs_;
    qint64 emptyNumberMs_;
    size_t place_ = 0;
};
