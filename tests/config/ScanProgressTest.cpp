// What the configuration window shows of a running scan: the number asked, the last number to
// ask, and the time left at the pace so far.
#include "config/ScanProgress.h"

#include <gtest/gtest.h>

#include <numeric>

namespace {
std::vector<int> range(int first, int last) {
    std::vector<int> v(size_t(last - first + 1));
    std::iota(v.begin(), v.end(), first);
    return v;
}

TEST(ScanProgress, TellsTheNumberAskedOfTheLastAndTheTimeLeftAtThePaceSoFar) {
    struct Row {
        std::vector<int> numbers;
        size_t place;
        qint64 elapsedMs;
        QString text;
    };
    const Row rows[] = {
        // Nothing asked yet: no pace to go by.
        {range(1, 246), 0, 0, "number 1 of 246"},
        // One number in 9 s: 245 more take 36 min 45 s.
        {range(1, 246), 1, 9000, "number 2 of 246, 36:45 left"},
        // From an hour on, the hours too.
        {range(1, 246), 1, 30000, "number 2 of 246, 2:02:30 left"},
        // A part left over is a second more, so the last second does not read 0:00.
        {range(1, 3), 2, 201, "number 3 of 3, 0:01 left"},
        // A range, and the configured numbers of "Find in Config": the last one asked.
        {range(100, 150), 10, 5000, "number 110 of 150, 0:21 left"},
        {{3, 12, 40}, 1, 200, "number 12 of 40, 0:01 left"},
    };
    for (const Row& r : rows) {
        ScanProgress p(r.numbers, 5000);
        p.asking(r.place, 5000 + r.elapsedMs);
        EXPECT_EQ(p.text(), r.text);
        EXPECT_EQ(p.done(), int(r.place));
        EXPECT_EQ(p.count(), int(r.numbers.size()));
    }
    EXPECT_EQ(ScanProgress({}, 0).text(), "");
}
} // namespace
