// What the configuration window shows of a running scan: the number asked, the last number to
// ask, and the time left.
#include "config/ScanProgress.h"

#include <gtest/gtest.h>

#include <numeric>

namespace {
std::vector<int> range(int first, int last) {
    std::vector<int> v(size_t(last - first + 1));
    std::iota(v.begin(), v.end(), first);
    return v;
}

TEST(ScanProgress, TellsTheNumberAskedOfTheLastAndTheTimeLeft) {
    struct Row {
        std::vector<int> numbers;
        size_t place;
        qint64 elapsedMs;
        qint64 emptyNumberMs; // a number nobody has: every slot waits its time-out
        QString text;
    };
    const Row rows[] = {
        // Nothing asked yet: no pace to go by, and no wait known.
        {range(1, 246), 0, 0, 0, "number 1 of 246"},
        // One number in 9 s: 245 more take 36 min 45 s.
        {range(1, 246), 1, 9000, 0, "number 2 of 246, 36:45 left"},
        // From an hour on, the hours too.
        {range(1, 246), 1, 30000, 0, "number 2 of 246, 2:02:30 left"},
        // A part left over is a second more, so the last second does not read 0:00.
        {range(1, 3), 2, 201, 0, "number 3 of 3, 0:01 left"},
        // A range, and the configured numbers of "Find in Config": the last one asked.
        {range(100, 150), 10, 5000, 0, "number 110 of 150, 0:21 left"},
        {{3, 12, 40}, 1, 200, 0, "number 12 of 40, 0:01 left"},
        // Six slots of 1 s each: a meter found at once leaves eleven numbers that may each
        // wait 6 s, not eleven as quick as it was.
        {range(1, 12), 1, 200, 6000, "number 2 of 12, 1:06 left"},
        {range(1, 12), 0, 0, 6000, "number 1 of 12, 1:12 left"},
        // Slower than the waits (a connection made again, identification requests): the
        // pace so far.
        {range(1, 12), 2, 20000, 6000, "number 3 of 12, 1:40 left"},
    };
    for (const Row& r : rows) {
        ScanProgress p(r.numbers, 5000, r.emptyNumberMs);
        p.asking(r.place, 5000 + r.elapsedMs);
        EXPECT_EQ(p.text(), r.text);
        EXPECT_EQ(p.done(), int(r.place));
        EXPECT_EQ(p.count(), int(r.numbers.size()));
    }
    EXPECT_EQ(ScanProgress({}, 0, 6000).text(), "");
}
} // namespace
