// Adapter addresses as the connection test reads them, and this computer's own address.
#include "config/IpAddress.h"

#include "support/QtPrint.h"

#include <gtest/gtest.h>

TEST(IpAddress, DottedAddressesAreSplitAndTheMalformedOnesMarked) {
    struct Case {
        const char* text;
        std::array<int, 4> parts;
        bool valid;
    };
    const Case cases[] = {
        {"192.168.1.55", {192, 168, 1, 55}, true},
        {"10.0.0.255", {10, 0, 0, 255}, true},
        {"192.168.1", {0, 0, 0, 0}, false},       // not a dotted address
        {"COM4", {0, 0, 0, 0}, false},            // nor this
        {"adapter.plant.local", {0}, false},      // nor a host name with two dots
        {"192.168.1.300", {999, 0, 0, 0}, false}, // out of range
        {"0.1.2.3", {0, 1, 2, 3}, false},         // first number 0
        {"1.2.3.4.5", {999, 0, 0, 0}, false},     // a fourth "." in the last part
        {"192.168..1", {999, 0, 0, 0}, false},    // an empty part
        {"-1.2.3.4", {999, 0, 0, 0}, false},
        {"1.2.3.+4", {999, 0, 0, 0}, false},
        {"1.2.3.0004", {999, 0, 0, 0}, false},
        {"a.b.c.d", {999, 0, 0, 0}, false},
    };
    for (const Case& c : cases) {
        std::array<int, 4> parts{7, 7, 7, 7};
        ParseIP(c.text, parts);
        EXPECT_EQ(parts[0], c.parts[0]) << c.text;
        if (c.valid) {
            EXPECT_EQ(parts, c.parts) << c.text;
        }
        EXPECT_EQ(isValidAdapterAddress(c.text), c.valid) << c.text;
    }
}

TEST(IpAddress, ThisComputerIsItsFirstNetworkAddressElseLoopbackElseNone) {
    const QHostAddress lo("127.0.0.1"), lo6("::1"), lan("10.1.2.3"), lan2("192.168.0.9"),
        v6("fe80::1");
    EXPECT_EQ(FindPCIP({lo, lo6, v6, lan, lan2}), "10.1.2.3");
    EXPECT_EQ(FindPCIP({lo, lo6}), "127.0.0.1");
    EXPECT_EQ(FindPCIP({lo6, v6}), "No TCP/IP Connection");
    EXPECT_EQ(FindPCIP({}), "No TCP/IP Connection");
}
