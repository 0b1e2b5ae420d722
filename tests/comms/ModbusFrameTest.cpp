/*
 * Checks the Modbus frame helpers against fixed byte vectors: the CRC, serial and TCP requests for
 * reads and writes, the hex and float parsers, register decoding, and the checks of serial and TCP
 * replies. Each test runs a table of cases through one helper and names the failing case in its
 * message. The CRC and request tests agree with each other: the CRC 0x0A84 of 010300000001 appears
 * on the wire as 840A, low byte first.
 */
#include "comms/ModbusFrame.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace ModbusFrame;

namespace {
QByteArray hex(const char* digits) {
    return QByteArray::fromHex(digits);
}

TEST(ModbusFrameTest, CrcOfKnownVectors) {
    struct Case {
        QByteArray bytes;
        quint16 crc; // the Modbus CRC itself, before the bytes are exchanged
    };
    const Case cases[] = {
        {QByteArray("123456789"), 0x4B37},
        {hex("010300000001"), 0x0A84},
        {hex("010400030001"), 0xCAC1},
        {QByteArray(), 0xFFFF},
    };
    for (const Case& c : cases) {
        quint16 expected = c.crc;
        // CRCArray16 returns the CRC with its bytes exchanged, so the expected value is swapped to
        // match. Its second argument is the highest index, size minus one, which for the empty
        // array is -1 and leaves the starting 0xFFFF, unchanged by the swap.
        EndianSwap(&expected);
        EXPECT_EQ(CRCArray16(c.bytes, static_cast<int>(c.bytes.size()) - 1), expected)
            << c.bytes.toHex().constData();
    }
    // The highest index bounds the range: "5" covers six bytes.
    EXPECT_EQ(CRCArray16(hex("010300000001FFFF"), 5), CRCArray16(hex("010300000001"), 5));
}

TEST(ModbusFrameTest, RequestsOnTheWire) {
    struct Case {
        const char* what;
        QByteArray frame;
        QByteArray expected;
    };
    // In serial frames, mid(2, 2) picks the register address, high byte first, so 300 reads 012C.
    // TCP frames start with the transaction number, a zero protocol word and a length of 6
    // covering the unit and the five bytes after it, so mid(8, 2) is their register address.
    const Case cases[] = {
        {"serial read of input register 3", serialReadRequest(1, 4, 3, 1), hex("010400030001C1CA")},
        {"CRC low byte first", serialReadRequest(1, 3, 0, 1), hex("010300000001840A")},
        {"register 300 in a read", serialReadRequest(9, 3, 300, 2).mid(2, 2), hex("012C")},
        {"write 5 to register 124 of meter 3", serialWriteRequest(3, 124, 5),
         hex("0306007C000589F3")},
        {"register 300 in a write", serialWriteRequest(9, 300, 1).mid(2, 2), hex("012C")},
        {"register 255 in a write", serialWriteRequest(9, 255, 1).mid(2, 2), hex("00FF")},
        {"register 256 in a write", serialWriteRequest(9, 256, 1).mid(2, 2), hex("0100")},
        {"first TCP exchange", tcpRequest(0, 1, 4, 3, 1), hex("000000000006010400030001")},
        {"TCP write carries the value", tcpRequest(255, 247, 6, 126, 12),
         hex("00FF00000006F706007E000C")},
        {"TCP register 300", tcpRequest(7, 1, 3, 300, 2).mid(8, 2), hex("012C")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.frame.toHex(' '), c.expected.toHex(' ')) << c.what;
}

// Reads up to eight hex digits as a 32-bit two's complement number, so FFF0BDC1 is -999999. Empty
// input, a 0x prefix, a leading space or a ninth digit gives no value.
TEST(ModbusFrameTest, HexToIntReadsTwosComplementAndRejectsNonHex) {
    EXPECT_EQ(HexToInt("FFF0BDC1"), -999999);
    EXPECT_EQ(HexToInt("FFFFFFFF"), -1);
    EXPECT_EQ(HexToInt("7fffffff"), 2147483647);
    EXPECT_EQ(HexToInt("0010"), 16);
    for (const char* bad : {"", "12G4", "0x10", " 10", "123456789"})
        EXPECT_FALSE(HexToInt(bad).has_value()) << bad;
}

TEST(ModbusFrameTest, FloatToSingleReadsEightDigits) {
    EXPECT_EQ(floattosingle("3F800000"), 1.0f);
    EXPECT_EQ(floattosingle("C0490FDB"), -3.14159274f);
    EXPECT_TRUE(std::isnan(*floattosingle("7FC00000")));
    EXPECT_FALSE(floattosingle("3F8000").has_value());
}

TEST(ModbusFrameTest, DecodesRegistersByCountFormatAndPath) {
    struct Case {
        const char* data;
        const char* format;
        Path path;
        int value;    // expected Value (preset 12345 means untouched)
        float single; // expected ValSingle (preset 0.5)
        const char* hexValue;
    };
    // Under F, two registers join with the second as the high word on both paths, so BDC1FFF0
    // gives FFF0BDC1, which is -999999. Under E, two registers set only the single and keep their
    // word order. One register under N is signed on TCP but unsigned on serial, where hex is also
    // left unset. A NaN single becomes NoValueSingle, while infinity passes through.
    const Case cases[] = {
        {"FFFF", "N", Path::Tcp, -1, 0.5f, "FFFF"},
        {"8000", "N", Path::Tcp, -32768, 0.5f, "8000"},
        {"7FFF", "N", Path::Tcp, 32767, 0.5f, "7FFF"},
        {"FFFF", "F", Path::Tcp, 65535, 0.5f, "FFFF"},
        {"8000", "E", Path::Tcp, 32768, 0.5f, "8000"},
        {"FFFF", "N", Path::Serial, 65535, 0.5f, "old"},
        {"00000001", "F", Path::Serial, 65536, 0.5f, "00010000"},
        {"BDC1FFF0", "F", Path::Tcp, -999999, 0.5f, "FFF0BDC1"},
        {"3F800000", "E", Path::Serial, 12345, 1.0f, "3F800000"},
        {"7FC00000", "E", Path::Tcp, 12345, NoValueSingle, "7FC00000"},
        {"7F800000", "E", Path::Tcp, 12345, INFINITY, "7F800000"},
    };
    // The fields are preset so that each case shows which of them the decoder leaves alone.
    for (const Case& c : cases) {
        ModbusResult dv;
        dv.value = 12345;
        dv.single = 0.5f;
        dv.hex = "old";
        decodeRegisters(QByteArray::fromHex(c.data), c.format, c.path, dv);
        const QString what =
            QString("%1 %2 %3").arg(c.data, c.format, c.path == Path::Tcp ? "tcp" : "serial");
        EXPECT_EQ(dv.value, c.value) << what.toStdString();
        EXPECT_EQ(dv.single, c.single) << what.toStdString();
        EXPECT_EQ(dv.hex, c.hexValue) << what.toStdString();
    }
}

TEST(ModbusFrameTest, SerialReplyChecks) {
    const QByteArray request = serialReadRequest(5, 4, 0, 1);
    auto reply = [](const char* body) {
        QByteArray r = QByteArray::fromHex(body);
        appendCrc(r);
        return r;
    };
    // The reply is five bytes plus two of CRC, so index 6 is the CRC's last byte, and flipping one
    // of its bits fails only the CRC.
    QByteArray badCrc = reply("0504020102");
    badCrc[6] = static_cast<char>(badCrc[6] ^ 1);
    struct Case {
        const char* what;
        QByteArray reply;
        CommsError expected;
    };
    // On serial, an exception reply and a one-byte reply both count as a wrong function.
    const Case cases[] = {
        {"good", reply("0504020102"), CommsError::None},
        {"other function", reply("0503020102"), CommsError::WrongFunction},
        {"exception", reply("058402"), CommsError::WrongFunction},
        {"bad CRC", badCrc, CommsError::BadCrc},
        {"other meter", reply("0604020102"), CommsError::WrongUnit},
        {"one byte", QByteArray(1, 5), CommsError::WrongFunction},
    };
    for (const Case& c : cases)
        EXPECT_EQ(checkSerialReply(c.reply, request), c.expected) << c.what;
}

TEST(ModbusFrameTest, TcpReplyChecks) {
    // Transaction 7 to meter 5: read one input register; write 3 into holding register 124.
    const QByteArray read = tcpRequest(7, 5, 4, 0, 1);
    const QByteArray write = tcpRequest(7, 5, 6, 124, 3);
    ASSERT_EQ(read, hex("000700000006050400000001"));
    struct Case {
        const char* what;
        const QByteArray& request;
        const char* header;
        const char* body;
        TcpReplyCheck expected;
    };
    // The header's length counts the unit byte and what follows it. A length that does not match
    // the body is WrongLength, and a transaction other than 7 or a two-byte header is StaleReply.
    // A write must echo its register and value, and an exception carries its code, 0B read as 11.
    const Case cases[] = {
        {"good read", read, "000700000005", "0504020102", {}},
        {"good write echo", write, "000700000006", "0506007C0003", {}},
        {"write not echoed", write, "000700000006", "0506007C0004", {CommsError::BadEcho}},
        {"exception with its code", read, "000700000003", "05840B", {CommsError::Exception, 11}},
        {"another meter", read, "000700000005", "0604020102", {CommsError::WrongUnit}},
        {"stale transaction", read, "000600000005", "0504020102", {CommsError::StaleReply}},
        {"wrong function", read, "000700000005", "0503020102", {CommsError::WrongFunction}},
        {"short", read, "000700000004", "05040201", {CommsError::WrongLength}},
        {"long", read, "000700000007", "05040401020304", {CommsError::WrongLength}},
        {"empty body", read, "000700000000", "", {CommsError::WrongLength}},
        {"short header", read, "0007", "0504020102", {CommsError::StaleReply}},
    };
    for (const Case& c : cases) {
        const TcpReplyCheck got = checkTcpReply(hex(c.header), hex(c.body), c.request);
        EXPECT_EQ(got.error, c.expected.error)
            << c.what << ": " << toString(got.error).toStdString();
        EXPECT_EQ(got.exceptionCode, c.expected.exceptionCode) << c.what;
    }
}

} // namespace
