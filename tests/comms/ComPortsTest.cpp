#include "comms/ComPorts.h"

#include "sim/support/SocatPair.h"
#include "support/TempDir.h"

#include <QFile>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {
TEST(ComPorts, TheSerialLinesThatOpenUnderTheirComNumbers) {
    SocatPair mapped, usb, held, dflt;
    ASSERT_TRUE(mapped.ready() && usb.ready() && held.ready() && dflt.ready());
    TempDir dev;
    // A device folder of this test's own: a USB adapter, a default-mapped ttyS2 (COM3), one
    // that another program holds, and a name that is no serial line.
    ASSERT_TRUE(QFile::link(usb.a(), dev.file("ttyUSB0")));
    ASSERT_TRUE(QFile::link(dflt.a(), dev.file("ttyS2")));
    ASSERT_TRUE(QFile::link(held.a(), dev.file("ttyACM0")));
    dev.write("ttyS9", {"not a line"});
    const int other = ::open(QFile::encodeName(held.a()).constData(), O_RDWR | O_NOCTTY);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);

    TempDir ini;
    ini.write("Corvane.ini",
              {"[SerialPorts]", "COM5=" + mapped.a(), "COM7=" + dev.file("nothing")});
    const std::vector<FoundPort> found = detectComPorts(SiteSettings::load(ini.path()), dev.path());
    ::close(other);

    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].comNumber, 3);
    EXPECT_EQ(found[1].comNumber, 5);
    EXPECT_EQ(found[2].comNumber, 0);
    EXPECT_EQ(found[2].device, dev.file("ttyUSB0"));
    EXPECT_EQ(comPortsMessage(found),
              "Found these COM ports in use: COM3, COM5\n\r(These MAY have meters attached!)\n\r"
              "Serial lines without a COM number - to use one, add its line under [SerialPorts] "
              "in Corvane.ini:\n\rCOM6=" +
                  dev.file("ttyUSB0"));
    EXPECT_EQ(comPortsMessage({}), "No COM ports in use detected");
}
} // namespace
