#pragma once
// The date-time stamps of a log's lines, which have a resolution of a millionth of a day
// (86.4 ms).

#include <QStringList>

#include <vector>

// Seconds between the stamps of consecutive data lines (the header, line 0, left out).
inline std::vector<double> stampGaps(const QStringList& lines) {
    std::vector<double> gaps;
    for (qsizetype i = 2; i < lines.size(); ++i)
        gaps.push_back((lines[i].section('\t', 0, 0).toDouble() -
                        lines[i - 1].section('\t', 0, 0).toDouble()) *
                       86400.0);
    return gaps;
}
