// Our readings against independent Modbus servers: libmodbus and pymodbus, over TCP and
// over a socat pty pair.

#include "CommsFixture.h"

#include "comms/SerialLibrary.h"
#include "sim/support/PeerProcess.h"
#include "sim/support/SocatPair.h"
#include "support/TestPaths.h"

namespace {
constexpr int Unit = 5;

struct Peer {
    const char* name;
    bool tcp;
};

void PrintTo(const Peer& p, std::ostream* os) {
    *os << p.name << (p.tcp ? " tcp" : " rtu");
}

class PeerServerTest : public CommsFixture, public ::testing::WithParamInterface<Peer> {
protected:
    void SetUp() override {
        app.m.COMRTO = 500;
        app.m.ConnectTO = 1000;
        app.m.RTOLI = 1000;
    }
    // Reads and returns Value (or ValSingle for "E").
    double read(int unit, int fn, int reg, int count, const QString& format) {
        ask(unit, fn, reg, count, format);
        if (GetParam().tcp)
            core.getValuesIP(core.Device_Value);
        else
            core.getValue(core.Device_Value);
        const TDevice_Value& dv = core.Device_Value[0];
        return format == "E" ? dv.ValSingle : dv.Value;
    }
    // Last in a test: after a request for another unit, a libmodbus RTU server takes the
    // next frame on the line for that unit's reply and ignores it.
    void askAnAbsentUnit() {
        // A libmodbus TCP server answers whatever unit is asked for.
        if (GetParam().tcp && QString(GetParam().name) == "libmodbus") return;
        EXPECT_EQ(read(Unit + 1, 4, 0, 1, "F"), NoValue) << "a unit the server does not have";
    }
    void readTheRegisters() {
        EXPECT_EQ(read(Unit, 4, 0, 1, "F"), 1234);
        EXPECT_EQ(read(Unit, 4, 1, 2, "F"), 0x00015678);
        EXPECT_EQ(read(Unit, 3, 10, 2, "E"), 1.5);
        app.m.COMTCP = GetParam().tcp ? "TCP" : "COM";
        EXPECT_EQ(core.CheckForUS(Unit), 1);
    }
};

TEST_P(PeerServerTest, ReadsAndWritesTheServersRegisters) {
    const Peer& peer = GetParam();
    if (peer.tcp) {
        PeerProcess server(peer.name, true, "127.0.0.43", QString::number(Unit));
        ASSERT_TRUE(server.ready) << server.errors().toStdString();
        site({"[ModbusTcp]", QString("Port=%1").arg(server.port)});
        ASSERT_TRUE(core.ConnectToIP("127.0.0.43"));
        readTheRegisters();
        TDevice_Value& write = ask(Unit, 6, 124, 1);
        write.Value = 2;
        core.getValuesIP(core.Device_Value);
        EXPECT_EQ(core.Device_Value[0].Value, 2);
        EXPECT_EQ(read(Unit, 3, 124, 1, "F"), 2);
        askAnAbsentUnit();
        core.DisConnectIP();
        return;
    }
    SocatPair pair;
    ASSERT_TRUE(pair.ready());
    PeerProcess server(peer.name, false, pair.b(), QString::number(Unit));
    ASSERT_TRUE(server.ready) << server.errors().toStdString();
    site({"[SerialPorts]", "COM1=" + pair.a()});
    app.m.Port = 0;
    ASSERT_TRUE(core.ConnectToPort(0));
    readTheRegisters();
    EXPECT_EQ(core.SetRegister1(Unit, 124, 2), 2);
    SioDone(0);
    ASSERT_TRUE(core.ConnectToPort(0));
    EXPECT_EQ(read(Unit, 3, 124, 1, "F"), 2);
    askAnAbsentUnit();
    SioDone(0);
}

INSTANTIATE_TEST_SUITE_P(Peers, PeerServerTest,
                         ::testing::Values(Peer{"libmodbus", true}, Peer{"libmodbus", false},
                                           Peer{"pymodbus", true}, Peer{"pymodbus", false}),
                         [](const auto& info) {
                             return std::string(info.param.name) + (info.param.tcp ? "Tcp" : "Rtu");
                         });
} // namespace
