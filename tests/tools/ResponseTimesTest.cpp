// The meters the response-time tool counts and the recommended minimum log interval.
#include "tools/ResponseTimes.h"

#include "support/ModelBuilder.h"

#include <gtest/gtest.h>

namespace {
// The second argument of addAdapter sets the kind. Only parameter 1 carries a totaliser ("Usage"),
// so of the two meters on the COM line just F1 adds to COMFCount. The OTH meter is counted in
// OTHMeters, and its address goes into neither list. Each listed address is the text after " : "
// in the adapter's name, as " A : COM2" gives "COM2".
TEST(ResponseTimes, MetersAreCountedByAdapterKindAndTotalisers) {
    Model m;
    selectParams(m, {{"1", "Usage"}, {"31", ""}}); // flow with a totaliser, temperature
    const int com = addAdapter(m, "COM", " A : COM2");
    addMeter(m, com, "F1", "1", 1);
    addMeter(m, com, "T1", "31", 2);
    const int tcp = addAdapter(m, "TCP", " B : 10.0.0.5");
    addMeter(m, tcp, "F2", "1", 3);
    const int oth = addAdapter(m, "OTH", " C : OTHERMETERS");
    addMeter(m, oth, "X", "31", 4);
    const MeterCounts c = countMeters(m.Ads, m);
    EXPECT_EQ(c.COMMeters, 2);
    EXPECT_EQ(c.COMFCount, 1);
    EXPECT_EQ(c.TCPMeters, 1);
    EXPECT_EQ(c.TCPFCount, 1);
    EXPECT_EQ(c.OTHMeters, 1);
    EXPECT_EQ(c.comAddresses, QStringList{"COM2"});
    EXPECT_EQ(c.tcpAddresses, QStringList{"10.0.0.5"});
}

// Each row's comment is the sum before rounding. 937 rounds down to 900 and gains 100, giving
// 1000, and 625 gives 700. With no meters, or only meters read from a file, the result is still
// 100. In the fifth row COM gives 10 × 250 × 1.25 = 3125 and TCP gives 4 × 450 × 1.25 = 2250,
// which fits a time per meter of the time-out plus 50; the total 5375 becomes 5400.
TEST(ResponseTimes, TheRecommendedIntervalRoundsDownToHundredsPlusOneHundred) {
    struct Case {
        MeterCounts counts;
        int COMRTO, TCPRTO;
        bool usage;
        qint64 ms;
    };
    auto counts = [](int com, int comF, int tcp, int tcpF, int oth) {
        MeterCounts c;
        c.COMMeters = com;
        c.COMFCount = comF;
        c.TCPMeters = tcp;
        c.TCPFCount = tcpF;
        c.OTHMeters = oth;
        return c;
    };
    const Case cases[] = {
        {counts(2, 1, 0, 0, 0), 200, 200, true, 1000},  // (2 + 1) × 250 × 1.25 = 937
        {counts(2, 1, 0, 0, 0), 200, 200, false, 700},  // without usage: 625
        {counts(0, 0, 0, 0, 0), 200, 200, true, 100},   // no meters
        {counts(0, 0, 0, 0, 7), 200, 200, true, 100},   // meters read from a file
        {counts(10, 0, 4, 0, 0), 200, 400, true, 5400}, // 3125 + 2250
        {counts(1, 1, 2, 2, 0), 350, 1000, true, 6300}, // 1000 + 5250
    };
    for (const Case& c : cases)
        EXPECT_EQ(recommendedMinLogInt(c.counts, c.COMRTO, c.TCPRTO, c.usage), c.ms) << c.ms;
}
} // namespace
