/*
 * Exercises the serial-port layer against a pseudo-terminal pair. It covers the open result codes,
 * exclusive use of a device across names and processes, bit rate and frame format, byte transfer,
 * non-blocking reads and hang-up detection. Each test writes a settings file mapping COM names to
 * device paths and loads it. It then opens port index n through reset, which looks up COM(n+1), so
 * index 2 is the COM3 entry the fixture points at one end of the pair. attributesOf reads the
 * line's termios through a second descriptor, so tests see what the library actually set on the
 * device.
 */
#include "comms/SerialLibrary.h"
#include "base/SiteSettings.h"

#include "sim/support/SocatPair.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <poll.h>

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <ctime>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {
// Writes the given lines under a [SerialPorts] heading and loads settings from the same directory,
// so a second call's lines are the ones a later load sees, as BaudComesFromCorvaneIni relies on.
SiteSettings siteWith(const TempDir& dir, const QStringList& lines) {
    dir.write("Corvane.ini", QStringList{"[SerialPorts]"} + lines);
    return SiteSettings::load(dir.path());
}

// Opens port n on the device Corvane.ini names for it, with its bit rate for code 5.
int reset(const SiteSettings& s, int n) {
    // Index n maps to the (n+1)th COM entry: n = 2 gives COM3, n = 0 gives COM1.
    return SioReset(s.serialDevice(n + 1), n, 1024, 1024, s.baud);
}

// Reads the attributes through a fresh read-only descriptor; O_NOCTTY keeps the pty from becoming
// the test's controlling terminal, and O_NONBLOCK keeps open from waiting on the line. tio starts
// zeroed so every field is defined.
termios attributesOf(const QString& path) {
    termios tio{};
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    ::tcgetattr(fd, &tio);
    ::close(fd);
    return tio;
}

class SerialLibraryTest : public ::testing::Test {
protected:
    TempDir dir;
    SocatPair pair;
    SiteSettings site;
    // Without a ready pair no test in this suite can run, so SetUp stops here.
    void SetUp() override {
        ASSERT_TRUE(pair.ready());
        site = siteWith(dir, {"COM3=" + pair.a()});
    }
    // Closes every index the tests use; closing one that is not open just returns SioNotOpen, as
    // the first test shows.
    void TearDown() override {
        for (int port : {0, 1, 2, 3})
            SioDone(port);
    }
};

TEST_F(SerialLibraryTest, OpeningReportsTheKnownCodes) {
    dir.write("plain.txt", {"not a tty"});
    const SiteSettings s =
        siteWith(dir, {"COM1=" + dir.file("missing"), "COM2=" + dir.file("plain.txt"),
                       "COM3=" + pair.a(), "COM4=" + pair.a()});
    // A path that does not exist, a regular file that is not a tty and a pty give three different
    // results.
    EXPECT_EQ(reset(s, 0), SioNoSuchPort);
    EXPECT_EQ(reset(s, 1), SioOpenFailed);
    EXPECT_EQ(reset(s, 2), 0);
    EXPECT_EQ(reset(s, 2), SioAlreadyOpen) << "the same port twice";
    // COM4 names the same device as COM3, so exclusivity follows the device, not the port index.
    EXPECT_EQ(reset(s, 3), SioAlreadyOpen) << "another name for a device in use";
    EXPECT_EQ(SioDone(2), 0);
    EXPECT_EQ(reset(s, 3), 0) << "free again once closed";
    EXPECT_EQ(SioDone(0), SioNotOpen);
}

TEST_F(SerialLibraryTest, AnotherProgramHoldingTheLineIsAlreadyOpen) {
    QProcess holder; // takes the lock and keeps it until it is killed
    // The child takes an exclusive flock on the device and blocks reading stdin, so the lock lasts
    // until it is killed.
    holder.start("/usr/bin/python3", {"-c",
                                      "import fcntl, os, sys\n"
                                      "fd = os.open(sys.argv[1], os.O_RDWR | os.O_NOCTTY)\n"
                                      "fcntl.flock(fd, fcntl.LOCK_EX)\n"
                                      "print('locked', flush=True)\n"
                                      "sys.stdin.read()\n",
                                      pair.a()});
    // Waits for the child's printed line so the open below runs only after the lock is held.
    ASSERT_TRUE(holder.waitForReadyRead(10000));
    EXPECT_EQ(reset(site, 2), SioAlreadyOpen);
    // The kernel drops the flock when the killed process's descriptor closes, so the same open
    // then succeeds.
    holder.kill();
    holder.waitForFinished();
    EXPECT_EQ(reset(site, 2), 0);
}

TEST_F(SerialLibraryTest, FrameFormatFollowsParityAndStopBitCodes) {
    ASSERT_EQ(reset(site, 2), 0);
    // Code 5 applies the bit rate loaded from settings, 9600 by default.
    EXPECT_EQ(SioBaud(2, 5), 0);
    const termios slow = attributesOf(pair.a());
    EXPECT_EQ(cfgetospeed(&slow), B9600);
    struct Case {
        int parity, stopBits;
        tcflag_t expected;
    };
    // A pty keeps every frame bit but the parity enable, which the kernel clears.
    for (const Case& c : {Case{0, 0, CS8}, Case{2, 2, CS8 | CSTOPB}, Case{1, 0, CS8 | PARODD}}) {
        ASSERT_EQ(SioParms(2, c.parity, c.stopBits, 8), 0);
        EXPECT_EQ(attributesOf(pair.a()).c_cflag & (CSIZE | PARODD | CSTOPB), c.expected)
            << c.parity << " " << c.stopBits;
    }
    // Parity code 3, stop-bit code 1 and baud code 4 are all outside what these calls accept.
    EXPECT_EQ(SioParms(2, 3, 0, 8), SioBadArgument);
    EXPECT_EQ(SioParms(2, 0, 1, 8), SioBadArgument);
    EXPECT_EQ(SioBaud(2, 4), SioBadArgument);
}

TEST_F(SerialLibraryTest, BaudComesFromCorvaneIni) {
    const SiteSettings fast = siteWith(dir, {"COM3=" + pair.a(), "Baud=19200"});
    ASSERT_EQ(reset(fast, 2), 0);
    EXPECT_EQ(SioBaud(2, 5), 0);
    const termios quick = attributesOf(pair.a());
    EXPECT_EQ(cfgetospeed(&quick), B19200);
    SioDone(2);
    // A rate no port can be set to is refused when Corvane.ini is read: the default is used.
    const SiteSettings odd = siteWith(dir, {"COM3=" + pair.a(), "Baud=12345"});
    // 12345 is rejected at load time, so baud holds the 9600 default before any port is opened.
    EXPECT_EQ(odd.baud, 9600);
    ASSERT_EQ(reset(odd, 2), 0);
    EXPECT_EQ(SioBaud(2, 5), 0);
    const termios usual = attributesOf(pair.a());
    EXPECT_EQ(cfgetospeed(&usual), B9600);
}

// Waits up to ms for bytes on port 2, as the exchange engine waits on the port's descriptor.
int waitReadable(int ms) {
    // poll also reports POLLHUP without it being requested, which the hang-up test relies on.
    pollfd pfd{SioHandle(2), POLLIN, 0};
    return ::poll(&pfd, 1, ms);
}

TEST_F(SerialLibraryTest, BytesTravelAndReadingNeverBlocks) {
    ASSERT_EQ(reset(site, 2), 0);
    RawLine peer(pair.b());
    EXPECT_EQ(SioRTS(2, 'S'), 0) << "a pty has no RTS line: nothing switched, no error";
    EXPECT_EQ(SioPuts(2, QByteArray::fromHex("010400030001C1CA")), 8);
    EXPECT_EQ(SioEvent(2, SioTxEmpty), SioTxEmpty);
    EXPECT_EQ(SioRTS(2, 'C'), 0);
    EXPECT_EQ(peer.read(8, 5000), QByteArray::fromHex("010400030001C1CA"));

    // With nothing queued, SioGetc returns SioNoData at once instead of blocking.
    EXPECT_EQ(SioGetc(2), SioNoData);
    peer.write(QByteArray::fromHex("0A0BFF"));
    ASSERT_EQ(waitReadable(5000), 1);
    QByteArray got;
    while (got.size() < 3) {
        const int c = SioGetc(2);
        // Bytes may arrive in pieces. A negative result means none yet, so the loop waits again
        // rather than spinning. 0xFF must come back as 255 to pass the c >= 0 check.
        if (c >= 0)
            got.append(static_cast<char>(c));
        else
            ASSERT_EQ(waitReadable(5000), 1);
    }
    EXPECT_EQ(got, QByteArray::fromHex("0A0BFF"));

    peer.write("stale");
    ASSERT_EQ(waitReadable(5000), 1);
    // SioRxClear drops the five pending bytes, so the next read finds none.
    EXPECT_EQ(SioRxClear(2), 0);
    EXPECT_EQ(SioGetc(2), SioNoData);
}

TEST_F(SerialLibraryTest, AHangUpIsToldAndEndsAWaitAtOnce) {
    ASSERT_EQ(reset(site, 2), 0);
    EXPECT_EQ(SioHungUp(2), 0);
    EXPECT_EQ(SioHandle(3), SioNotOpen);
    // Stopping the pair closes the far side, which raises a hang-up on port 2's descriptor.
    pair.stop();
    QElapsedTimer wall;
    wall.start();
    EXPECT_EQ(waitReadable(3000), 1) << "a hung-up line wakes the wait";
    // The wake must come from the hang-up itself, well under the 3000 ms poll limit.
    EXPECT_LT(wall.elapsed(), 1000);
    EXPECT_EQ(SioHungUp(2), 1);
}
} // namespace
