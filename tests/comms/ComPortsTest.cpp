#include "comms/ComPorts.h"

#include "sim/support/SocatPair.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {
TEST(ComPorts, TheSerialLinesThatOpenUnderTheirComNumbersAndStableNames) {
    SocatPair mapped, usb, held, dflt, usb2;
    ASSERT_TRUE(mapped.ready() && usb.ready() && held.ready() && dflt.ready() && usb2.ready());
    auto line = [](const SocatPair& p) { return QFileInfo(p.a()).canonicalFilePath(); };
    TempDir dev;
    // A device folder of this test's own: a USB adapter, a default-mapped ttyS2 (COM3), one
    // that another program holds, a name that is no serial line, and the stable names udev
    // gives USB adapters, one of them for the line Corvane.ini maps to COM5.
    ASSERT_TRUE(QFile::link(line(usb), dev.file("ttyUSB0")));
    ASSERT_TRUE(QFile::link(line(dflt), dev.file("ttyS2")));
    ASSERT_TRUE(QFile::link(line(held), dev.file("ttyACM0")));
    dev.write("ttyS9", {"not a line"});
    ASSERT_TRUE(QDir().mkpath(dev.file("serial/by-id")));
    const QString stableUsb = dev.file("serial/by-id/usb-FTDI_FT232R_USB_UART_A1-if00-port0");
    const QString stableUsb2 = dev.file("serial/by-id/usb-Prolific_PL2303-if00-port0");
    const QString stableMapped = dev.file("serial/by-id/usb-FTDI_FT232R_USB_UART_B2-if00-port0");
    ASSERT_TRUE(QFile::link(line(usb), stableUsb));
    ASSERT_TRUE(QFile::link(line(usb2), stableUsb2)); // no kernel name in this folder
    ASSERT_TRUE(QFile::link(line(mapped), stableMapped));
    const int other = ::open(QFile::encodeName(held.a()).constData(), O_RDWR | O_NOCTTY);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);

    TempDir ini;
    ini.write("Corvane.ini",
              {"[SerialPorts]", "COM5=" + mapped.a(), "COM7=" + dev.file("nothing")});
    const std::vector<FoundPort> found = detectComPorts(SiteSettings::load(ini.path()), dev.path());
    ::close(other);

    // In COM order, then the lines with a stable name, each known by it, then the rest.
    ASSERT_EQ(found.size(), 4u);
    EXPECT_EQ(found[0].comNumber, 3);
    EXPECT_EQ(found[0].device, dev.file("ttyS2"));
    EXPECT_EQ(found[0].stableName, "");
    EXPECT_EQ(found[1].comNumber, 5);
    EXPECT_EQ(found[1].device, mapped.a()) << "the name COM5 uses";
    EXPECT_EQ(found[1].stableName, stableMapped);
    EXPECT_EQ(found[1].line, line(mapped));
    // ttyUSB0 is listed once, by its stable name.
    EXPECT_EQ(found[2].device, stableUsb);
    EXPECT_EQ(found[2].line, line(usb));
    EXPECT_EQ(found[3].device, stableUsb2);
    EXPECT_EQ(found[3].line, line(usb2));
    EXPECT_EQ(found[2].comNumber + found[3].comNumber, 0);
    EXPECT_EQ(comPortsMessage(found),
              "Found these COM ports in use: COM3, COM5\n\r(These MAY have meters attached!)\n\r"
              "Serial lines without a COM number - to use one, choose it and assign it to a COM "
              "number:\n\r" +
                  stableUsb + "\n\r" + stableUsb2);
    EXPECT_EQ(comPortsMessage({}), "No COM ports in use detected");
}
// The device number the kernel gave a line, as sysfs names its folder under dev/char.
QString charDevice(const QString& line) {
    struct stat st {};
    if (::stat(QFile::encodeName(line).constData(), &st) != 0) return {};
    return QStringLiteral("%1:%2").arg(major(st.st_rdev)).arg(minor(st.st_rdev));
}

TEST(ComPorts, ASerialPortWithNoUartBehindItIsLeftOut) {
    // Two lines that open; sysfs (a folder of this test's own, laid out as /sys is) reports
    // the serial port of the first as of no known type, the kernel's ttyS without a UART,
    // and the second as a 16550A. A pty, with no serial port type at all, is still offered.
    SocatPair phantom, uart, pty;
    ASSERT_TRUE(phantom.ready() && uart.ready() && pty.ready());
    auto line = [](const SocatPair& p) { return QFileInfo(p.a()).canonicalFilePath(); };
    TempDir dev, sys;
    ASSERT_TRUE(QFile::link(line(phantom), dev.file("ttyS1")));
    ASSERT_TRUE(QFile::link(line(uart), dev.file("ttyS2")));
    sys.write("dev/char/" + charDevice(line(phantom)) + "/type", {"0"});
    sys.write("dev/char/" + charDevice(line(uart)) + "/type", {"4"});
    TempDir ini;
    ini.write("Corvane.ini", {"[SerialPorts]", "COM7=" + pty.a()});

    const std::vector<FoundPort> found =
        detectComPorts(SiteSettings::load(ini.path()), dev.path(), sys.path());
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].device, dev.file("ttyS2"));
    EXPECT_EQ(found[0].comNumber, 3);
    EXPECT_EQ(found[1].device, pty.a());
    EXPECT_EQ(found[1].comNumber, 7);
    EXPECT_EQ(comPortsMessage(found),
              "Found these COM ports in use: COM3, COM7\n\r(These MAY have meters attached!)");
}
} // namespace
