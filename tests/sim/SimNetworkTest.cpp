// The simulated meters without a process: their value curves, their registers and the
// answer every fault gives.

#include "sim/SimNetwork.h"
#include "sim/NetworkLoader.h"

#include "sim/support/SampleNetwork.h"

#include "config/MeterLibrary.h"

#include <gtest/gtest.h>

#include <bit>
#include <vector>

namespace {
MeterModel sampleModel(int row) {
    // Row r is line r+1 of the sample library, as in MeterSimTest.
    return modelFromLibraryRow(MeterLibrary::splitRow(sampleLibraryLines()[row + 1]));
}

TEST(SimMeterTest, FlowMovesSlowlyAndUsageGrowsWithIt) {
    const SimMeter meter(5, sampleModel(1), 123456789u);
    qint64 previousUsage = meter.usageAt(0);
    qint64 summed = 0;
    for (qint64 k = 0; k < 1000; ++k) {
        const qint64 flow = meter.flowAt(k);
        // Flow is in tenths, so a difference of 1 is 0.1.
        EXPECT_LE(std::abs(flow - meter.flowAt(k + 1)), 1)
            << "one step moves the flow by at most 0.1";
        summed += flow;
        // A flow per minute over one-second steps (the flow in tenths).
        EXPECT_EQ(meter.usageAt(k + 1), meter.usageAt(0) + summed / 600) << k;
        EXPECT_GE(meter.usageAt(k + 1), previousUsage);
        previousUsage = meter.usageAt(k + 1);
    }
    const SimMeter same(5, sampleModel(1), 123456789u);
    const SimMeter other(5, sampleModel(1), 987654321u);
    EXPECT_EQ(same.flowAt(77), meter.flowAt(77)) << "a seed gives the same curve every run";
    // Flow and usage are packed into one number, so a change in either makes them differ.
    EXPECT_NE(other.flowAt(77) * 100000 + other.usageAt(77),
              meter.flowAt(77) * 100000 + meter.usageAt(77));
    EXPECT_EQ(
        meter.usageAt(2'592'000), meter.usageAt(0) + [&] {
            qint64 s = 0; // a month of one-second steps, summed the slow way
            for (qint64 k = 0; k < 2'592'000; ++k)
                s += meter.flowAt(k);
            return s / 600;
        }());
}

TEST(SimMeterTest, RegistersFollowTheLibraryRowFormats) {
    const SimMeter flow(5, sampleModel(1), 42);
    const SimMeter pressure(6, sampleModel(2), 42);
    const qint64 k = 17;
    EXPECT_EQ(flow.readRegister(4, 0, k), flow.flowAt(k));
    // The usage spans two registers, 1 low and 2 high.
    EXPECT_EQ(*flow.readRegister(4, 1, k) + 65536 * *flow.readRegister(4, 2, k), flow.usageAt(k))
        << "low half first";
    EXPECT_EQ(flow.readRegister(4, 3, k), 0x0000) << "scfm";
    // Holding register 126 holds the meter's number.
    EXPECT_EQ(flow.readRegister(3, 126, k), 5);
    EXPECT_FALSE(flow.readRegister(3, 10, k).has_value());

    // The pressure meter's value is an IEEE single in registers 10 and 11, high half first.
    const quint32 bits = (static_cast<quint32>(*pressure.readRegister(3, 10, k)) << 16) |
                         *pressure.readRegister(3, 11, k);
    EXPECT_EQ(std::bit_cast<float>(bits), static_cast<float>(pressure.flowAt(k)) / 10.0f)
        << "IEEE single, high half first";
    EXPECT_EQ(pressure.readRegister(3, 100, k), 77) << "identification code";
}

class SimNetworkTest : public ::testing::Test {
protected:
    SimNetwork net{1, 0, 0};
    void SetUp() override {
        net.addMeter("COM1", 5, sampleModel(1));
        net.addMeter("COM1", 6, sampleModel(2));
    }
    SimAnswer ask(int unit, int fn, int address, int countOrValue) {
        return net.answer("COM1", SimRequest{unit, fn, address, countOrValue});
    }
    SimMeter& meter(int n) { return *net.adapter("COM1")->meter(n); }
};

TEST_F(SimNetworkTest, AnswersAndExceptions) {
    // Flow at step 0, to build the expected reply.
    const quint16 flow = *meter(5).readRegister(4, 0, 0);
    struct Case {
        const char* what;
        SimAnswer answer;
        bool silent;
        QByteArray pdu;
    };
    const Case cases[] = {
        {"read", ask(5, 4, 0, 1), false,
         QByteArray::fromHex("0402") + char(flow >> 8) + char(flow & 0xFF)},
        {"write parity", ask(5, 6, 124, 2), false, QByteArray::fromHex("06007C0002")},
        {"no such register", ask(5, 4, 40, 1), false, QByteArray::fromHex("8402")},
        {"no such function", ask(5, 16, 0, 1), false, QByteArray::fromHex("9001")},
        {"126 is read-only without the button", ask(5, 6, 126, 9), false,
         QByteArray::fromHex("8602")},
        {"nobody has number 7", ask(7, 4, 0, 1), true, {}},
        {"nobody holds a button", ask(247, 3, 126, 1), true, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.answer.silent, c.silent) << c.what;
        EXPECT_EQ(c.answer.pdu.toHex(), c.pdu.toHex()) << c.what;
    }
    // The write parity case above stored 2 in register 124.
    EXPECT_EQ(meter(5).readRegister(3, 124, 0), 2);
}

TEST_F(SimNetworkTest, RenumberingWhileTheButtonIsHeld) {
    meter(6).buttonHeld = true;
    // Unit 247 reaches whichever meter's button is held; the write is echoed and meter 6 becomes
    // meter 9.
    const SimAnswer a = ask(247, 6, 126, 9);
    EXPECT_EQ(a.unit, 247);
    EXPECT_EQ(a.pdu.toHex(), "06007e0009");
    EXPECT_EQ(net.adapter("COM1")->meter(6), nullptr);
    ASSERT_NE(net.adapter("COM1")->meter(9), nullptr);
    EXPECT_EQ(ask(247, 3, 126, 1).pdu.toHex(), "03020009");
}

TEST_F(SimNetworkTest, FaultsShapeTheAnswer) {
    struct Case {
        const char* fault;
        int arg;
        int fn, count;
        bool silent;
        int unit;
        const char* pduStart; // hex of the first bytes
        FaultKind framing;
        int delay;
    };
    // exception uses code 4 when arg is 0, else arg; wrongfn answers function 5 for 4; wrongunit
    // answers unit 7 for 6; nan gives the quiet NaN bits 7fc00000; short claims 2 bytes instead of
    // 4; the framing faults keep the PDU and only set framing.
    const Case cases[] = {
        {"noreply", 0, 4, 1, true, 0, "", FaultKind::None, 0},
        {"delay", 250, 4, 1, false, 6, "0402", FaultKind::None, 250},
        {"exception", 0, 4, 1, false, 6, "8404", FaultKind::None, 0},
        {"exception", 3, 4, 1, false, 6, "8403", FaultKind::None, 0},
        {"wrongfn", 0, 4, 1, false, 6, "0502", FaultKind::None, 0},
        {"wrongunit", 0, 4, 1, false, 7, "0402", FaultKind::None, 0},
        {"nan", 0, 3, 2, false, 6, "03047fc00000", FaultKind::None, 0},
        {"short", 0, 3, 2, false, 6, "0302", FaultKind::None, 0},
        {"badcrc", 0, 4, 1, false, 6, "0402", FaultKind::BadCrc, 0},
        {"stale", 0, 4, 1, false, 6, "0402", FaultKind::Stale, 0},
        {"garbage", 0, 4, 1, false, 6, "0402", FaultKind::Garbage, 0},
        {"cut", 0, 4, 1, false, 6, "0402", FaultKind::Cut, 0},
    };
    for (const Case& c : cases) {
        meter(6).fault = Fault{*faultKindFromName(c.fault), c.arg};
        // Function 3 reads the pressure float at register 10, function 4 the flow at register 0.
        const SimAnswer a = ask(6, c.fn, c.fn == 3 ? 10 : 0, c.count);
        EXPECT_EQ(a.silent, c.silent) << c.fault;
        if (c.silent) continue;
        EXPECT_EQ(a.unit, c.unit) << c.fault;
        EXPECT_TRUE(a.pdu.toHex().startsWith(c.pduStart))
            << c.fault << " " << a.pdu.toHex().constData();
        EXPECT_EQ(a.framing, c.framing) << c.fault;
        EXPECT_EQ(a.delayMs, c.delay) << c.fault;
    }
    meter(6).fault = Fault{FaultKind::Short, 0};
    // Function, byte count and one register make 4 bytes instead of 6.
    EXPECT_EQ(ask(6, 3, 10, 2).pdu.size(), 4) << "one register fewer";
}

TEST_F(SimNetworkTest, AFlakyMeterDropsOutEveryOtherWindow) {
    // Windows of 10 steps: it answers at steps 0 to 9, is silent at 10 to 19 and answers again at
    // 20.
    meter(6).fault = Fault{FaultKind::Flaky, 10};
    for (const auto& [step, silent] :
         {std::pair{0, false}, {9, false}, {10, true}, {19, true}, {20, false}}) {
        net.freezeAt(step);
        EXPECT_EQ(ask(6, 4, 0, 1).silent, silent) << step;
    }
}
TEST_F(SimNetworkTest, AFlappingFlowTurnsAtEachReadingOfTheValueThenSettles) {
    const RegisterRequest v = meter(5).model().value;
    // Each request for the model's value register turns the flow between 5 and 50, three times in
    // all; direct reads and requests for other registers do not, so the fifth read stays at 50.
    meter(5).flapFlow(5, 50, 3);
    std::vector<int> seen;
    for (int i = 0; i < 5; ++i) {
        seen.push_back(*meter(5).readRegister(4, SimMeter::FlowRegister, 0));
        ASSERT_FALSE(ask(5, 3, 124, 1).silent); // other registers leave it as it is
        ASSERT_FALSE(ask(5, v.fn, v.reg, v.count).silent);
    }
    EXPECT_EQ(seen, (std::vector<int>{5, 50, 5, 50, 50}));
}
} // namespace
