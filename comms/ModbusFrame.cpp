/*
 * Builds and checks Modbus byte frames without any I/O. The request builders lay out fixed-size
 * RTU and TCP frames from helpers that split register addresses into bytes. The RTU builders close
 * the frame with appendCrc, and crcMatches uses the same CRCArray16 result to test replies. The
 * reply checks compare a reply with the request bytes it answers, and decodeRegisters turns the
 * register bytes of a good read into integer, signed, float and hex forms through the hex helpers.
 */
#include "comms/ModbusFrame.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace ModbusFrame {

namespace {
// Keeps only the low eight bits, so 300 becomes 0x2C; every single-byte field of the frames goes
// through it.
quint8 lowByte(int v) {
    return static_cast<quint8>(v & 0xFF);
}

// Parses hex digits into an unsigned 32-bit pattern; more than eight digits overflow.
std::optional<quint32> hexPattern(const QString& digits) {
    // Every character is checked first, so toUInt only ever sees plain hex digits; an empty text
    // is refused.
    if (digits.isEmpty() || digits.size() > 8) return std::nullopt;
    for (QChar c : digits) {
        const char l = c.toLatin1();
        const bool hex = (l >= '0' && l <= '9') || (l >= 'a' && l <= 'f') || (l >= 'A' && l <= 'F');
        if (!hex) return std::nullopt;
    }
    return static_cast<quint32>(digits.toUInt(nullptr, 16));
}
} // namespace

quint16 CRCArray16(QByteArrayView Text, int HighestIndex) {
    // Modbus start value; each byte is XORed into the low end and shifted out bit by bit with the
    // reflected polynomial 0xA001.
    quint16 crc = 0xFFFF;
    // A HighestIndex past the end is clamped to the last byte; a negative one leaves the loop
    // empty, and the result is the swapped start value 0xFFFF.
    const int last = std::min<int>(HighestIndex, static_cast<int>(Text.size()) - 1);
    for (int i = 0; i <= last; ++i) {
        crc ^= static_cast<quint8>(Text[i]);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
    }
    EndianSwap(&crc);
    return crc;
}

void EndianSwap(quint16* ValueIn) {
    *ValueIn = static_cast<quint16>((*ValueIn << 8) | (*ValueIn >> 8));
}

std::optional<qint32> HexToInt(const QString& HexNum) {
    const auto v = hexPattern(HexNum);
    if (!v) return std::nullopt;
    return static_cast<qint32>(*v);
}

std::optional<float> floattosingle(const QString& FPValue) {
    if (FPValue.size() != 8) return std::nullopt;
    const auto v = hexPattern(FPValue);
    if (!v) return std::nullopt;
    // The eight digits fill the 32-bit pattern most significant first, so 3F800000 gives 1.0.
    return std::bit_cast<float>(*v);
}

int leadingHexByte(int value) {
    const QString hex =
        QString::number(static_cast<quint32>(value), 16).rightJustified(4, QChar('0'));
    return hex.left(2).toInt(nullptr, 16);
}

QString hexDigits(QByteArrayView bytes) {
    return QString::fromLatin1(bytes.toByteArray().toHex().toUpper());
}

std::pair<quint8, quint8> readRegisterBytes(int Reg1) {
    // 300 is written "012c", giving 0x01 and 0x2C.
    const QString hex = QString::number(static_cast<quint32>(Reg1), 16).rightJustified(4, '0');
    return {static_cast<quint8>(hex.mid(0, 2).toUInt(nullptr, 16)),
            static_cast<quint8>(hex.mid(2, 2).toUInt(nullptr, 16))};
}

std::pair<quint8, quint8> writeRegisterBytes(int RegisterNumber) {
    // 255 gives 00 FF and 256 gives 01 00.
    if (RegisterNumber <= 255) return {0, lowByte(RegisterNumber)};
    return {1, lowByte(RegisterNumber - 256)};
}

void appendCrc(QByteArray& frame) {
    const quint16 swapped = CRCArray16(frame, static_cast<int>(frame.size()) - 1);
    frame.append(static_cast<char>(swapped >> 8));   // CRC low byte
    frame.append(static_cast<char>(swapped & 0xFF)); // CRC high byte
}

bool crcMatches(QByteArrayView frame) {
    if (frame.size() < 3) return false;
    const int n = static_cast<int>(frame.size());
    // The CRC covers everything but the last two bytes.
    const quint16 swapped = CRCArray16(frame, n - 3);
    return static_cast<quint8>(frame[n - 2]) == (swapped >> 8) &&
           static_cast<quint8>(frame[n - 1]) == (swapped & 0xFF);
}

QByteArray serialReadRequest(int Device, int FnCode, int Reg1, int RegCount) {
    const auto [hi, lo] = readRegisterBytes(Reg1);
    QByteArray frame;
    // The byte before the count is always 0, so the count travels in one byte: meter 1, function
    // 3, register 0, count 1 is 01 03 00 00 00 01.
    for (quint8 b : {lowByte(Device), lowByte(FnCode), hi, lo, quint8(0), lowByte(RegCount)})
        frame.append(static_cast<char>(b));
    appendCrc(frame);
    return frame;
}

QByteArray serialWriteRequest(int MeterNumber, int RegisterNumber, int Value) {
    const auto [hi, lo] = writeRegisterBytes(RegisterNumber);
    QByteArray frame;
    for (quint8 b :
         {lowByte(MeterNumber), quint8(FnWriteSingle), hi, lo, quint8(0), lowByte(Value)})
        frame.append(static_cast<char>(b));
    appendCrc(frame);
    return frame;
}

QByteArray tcpRequest(int MessageNo, int Device, int FnCode, int Reg1, int CountOrValue) {
    const auto [hi, lo] = readRegisterBytes(Reg1);
    QByteArray frame;
    // MBAP header: the transaction number with a zero high byte, protocol 0, then length 6 for the
    // six bytes that follow; no CRC is added on TCP.
    for (quint8 b : {quint8(0), lowByte(MessageNo), quint8(0), quint8(0), quint8(0), quint8(6),
                     lowByte(Device), lowByte(FnCode), hi, lo, quint8(0), lowByte(CountOrValue)})
        frame.append(static_cast<char>(b));
    return frame;
}

int serialReplyLength(int RegCount) {
    // One register means meter, function, byte count, two data bytes and two CRC bytes; any other
    // count is taken as two registers.
    return RegCount == 1 ? 7 : 9;
}

int tcpExpectedLength(int FnCode, int RegCount) {
    // A read body is unit, function, byte count and 2n data bytes, so two registers give 7; a
    // write echoes the six request bytes after the header.
    return FnCode == FnWriteSingle ? 6 : 2 * RegCount + 3;
}

CommsError checkSerialReply(QByteArrayView reply, QByteArrayView request) {
    // An exception reply carries the function with 0x80 set, so on the serial path it also ends
    // here as WrongFunction.
    if (reply.size() < 2 || reply[1] != request[1]) return CommsError::WrongFunction;
    if (!crcMatches(reply)) return CommsError::BadCrc;
    // The CRC alone would let a late reply of another meter pass as this meter's value.
    if (reply[0] != request[0]) return CommsError::WrongUnit;
    return CommsError::None;
}

TcpReplyCheck checkTcpReply(QByteArrayView header, QByteArrayView body, QByteArrayView request) {
    // The first two header bytes are the transaction number; a mismatch means the reply answers
    // another request, such as one given up earlier.
    if (header.size() < TcpHeaderSize || request.size() < 12 || header.first(2) != request.first(2))
        return {CommsError::StaleReply};
    // An empty body passes the unit and function tests and is stopped by the length test.
    if (!body.isEmpty() && body[0] != request[6]) return {CommsError::WrongUnit};
    const int fn = static_cast<quint8>(request[7]);
    const int replyFn = body.size() >= 2 ? static_cast<quint8>(body[1]) : fn;
    // Function 3 answered with 0x83 is an exception; its code is the third body byte, or 0 when
    // the body stops short.
    if (replyFn == (fn | ExceptionFlag))
        return {CommsError::Exception, body.size() >= 3 ? static_cast<quint8>(body[2]) : 0};
    if (replyFn != fn) return {CommsError::WrongFunction};
    if (body.size() != tcpExpectedLength(fn, static_cast<quint8>(request[11])))
        return {CommsError::WrongLength};
    // A write is good only when the body repeats request bytes 6 to 11 exactly.
    if (fn == FnWriteSingle && body != request.sliced(6)) return {CommsError::BadEcho};
    return {};
}

void decodeRegisters(QByteArrayView data, const QString& NumFormat, Path path, ModbusResult& dv) {
    if (data.size() == 2) {
        // Big-endian register: 12 34 is 0x1234, 4660.
        const int reg = (static_cast<quint8>(data[0]) << 8) | static_cast<quint8>(data[1]);
        // On the serial path hex stays unset and the value stays unsigned.
        dv.value = reg;
        if (path == Path::Tcp) {
            // "N" is a signed 16-bit register: 0xFFFF is -1, 0x8000 is -32768.
            if (NumFormat == QLatin1String("N") && reg > 32767) dv.value = reg - 65536;
            dv.hex = hexDigits(data);
        }
        return;
    }
    if (NumFormat == QLatin1String("F")) {
        // The first register holds the low half: 00 00 00 01 is 0x00010000.
        const QByteArray swapped =
            QByteArray(data.sliced(2, 2).toByteArray() + data.sliced(0, 2).toByteArray());
        dv.hex = hexDigits(swapped);
        dv.value = HexToInt(dv.hex).value_or(NoValue);
        return;
    }
    // Any other format with four bytes reads them as sent, most significant first, as an IEEE
    // single.
    dv.hex = hexDigits(data);
    const float f = floattosingle(dv.hex).value_or(NoValueSingle);
    // A NaN pattern becomes the no-value marker, like text that did not parse.
    dv.single = std::isnan(f) ? NoValueSingle : f;
}

} // namespace ModbusFrame
