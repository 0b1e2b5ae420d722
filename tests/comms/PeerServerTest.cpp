// Our readings against independent Modbus servers: libmodbus and pymodbus, over TCP, over
// a socat pty pair, and RTU frames over TCP (pymodbus as a gateway passing RTU through).

#include "CommsFixture.h"

#include "comms/MeterLink.h"
#include "sim/support/PeerProcess.h"
#include "sim/support/SocatPair.h"
#include "support/TestPaths.h"

#include <optional>

namespace {
constexpr int Unit = 5;

struct Peer {
    const char* name;
    const char* kind; // as PeerProcess takes it
    bool tcp() const { return QString(kind) != "rtu"; }
};

void PrintTo(const Peer& p, std::ostream* os) {
    *os << p.name << ' ' << p.kind;
}

class PeerServerTest : public CommsFixture, public ::testing::WithParamInterface<Peer> {
protected:
    void SetUp() override {
        app.m.COMRTO = 500;
        app.m.ConnectTO = 1000;
        app.m.RTOLI = 1000;
    }
    // A link to the server as the program opens any adapter, whatever its kind.
    void open(const QString& address) {
        link.reset();
        link = core.open(address);
        ASSERT_TRUE(link->isOpen()) << toString(link->error()).toStdString();
    }
    // The model's configuration holds one adapter of this type at address.
    void configureAdapter(const QString& type, const QString& address) {
        Ad ad;
        ad.AdType = type;
        ad.AddressEntry = " A : " + address;
        app.m.Ads = {ad};
        app.m.AdCount = 1;
    }
    double read(int unit, int fn, int reg, int count, const QString& format) {
        return link->ask(readingRequest(unit, reg, count, format, fn)).reading;
    }
    std::unique_ptr<MeterLink> link;
};

TEST_P(PeerServerTest, ReadsAndWritesTheServersRegisters) {
    const Peer& peer = GetParam();
    std::optional<PeerProcess> server;
    std::optional<SocatPair> pair;
    QString address;
    if (peer.tcp()) {
        server.emplace(peer.name, peer.kind, "127.0.0.43", QString::number(Unit));
        ASSERT_TRUE(server->ready) << server->errors().toStdString();
        site({"[ModbusTcp]", QString("Port=%1").arg(server->port)});
        address = "127.0.0.43";
        // A gateway passing RTU through is configured as adapter type RTU.
        if (QString(peer.kind) == "rtu-tcp") configureAdapter("RTU", address);
    } else {
        pair.emplace();
        ASSERT_TRUE(pair->ready());
        server.emplace(peer.name, peer.kind, pair->b(), QString::number(Unit));
        ASSERT_TRUE(server->ready) << server->errors().toStdString();
        site({"[SerialPorts]", "COM1=" + pair->a()});
        address = "COM1";
    }
    open(address);
    EXPECT_EQ(read(Unit, 4, 0, 1, "F"), 1234);
    EXPECT_EQ(read(Unit, 4, 1, 2, "F"), 0x00015678);
    EXPECT_EQ(read(Unit, 3, 10, 2, "E"), 1.5);
    EXPECT_EQ(core.CheckForUS(*link, Unit), 1);
    EXPECT_EQ(link->writeRegister(Unit, 124, 2), 2);
    open(address);
    EXPECT_EQ(read(Unit, 3, 124, 1, "F"), 2);
    // Last: after a request for another unit, a libmodbus RTU server takes the next frame on
    // the line for that unit's reply and ignores it. A libmodbus TCP server answers whatever
    // unit is asked for.
    if (QString(peer.kind) != "tcp" || QString(peer.name) != "libmodbus") {
        EXPECT_EQ(read(Unit + 1, 4, 0, 1, "F"), NoValue) << "a unit the server does not have";
        EXPECT_NE(link->error(), CommsError::None);
    }
}

INSTANTIATE_TEST_SUITE_P(Peers, PeerServerTest,
                         ::testing::Values(Peer{"libmodbus", "tcp"}, Peer{"libmodbus", "rtu"},
                                           Peer{"pymodbus", "tcp"}, Peer{"pymodbus", "rtu"},
                                           Peer{"pymodbus", "rtu-tcp"}),
                         [](const auto& info) {
                             const QString kind = info.param.kind;
                             return std::string(info.param.name) + (kind == "tcp"   ? "Tcp"
                                                                    : kind == "rtu" ? "Rtu"
                                                                                    : "RtuOverTcp");
                         });
} // namespace
