#pragma once
// Modbus requests and replies as bytes: the RTU and TCP request layouts, the CRC-16,
// the reply checks and the decoding of register bytes by number format. No I/O here;
// the serial and TCP paths and the simulator share these functions.

#include "comms/CommsError.h"
#include "comms/ModbusRequest.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>
#include <utility>

namespace ModbusFrame {

inline constexpr int FnReadHolding = 3;
inline constexpr int FnReadInput = 4;
inline constexpr int FnWriteSingle = 6;
inline constexpr int ExceptionFlag = 0x80;
inline constexpr int TcpHeaderSize = 6;
// The address a meter answers on while its button is held. A meter may reply to it under
// its own number, so replies to it are not matched by meter number.
inline constexpr int RenumberAddress = 247;
inline constexpr int MeterNumberRegister = 126;

inline int byteAt(QByteArrayView bytes, qsizetype i) {
    return static_cast<quint8>(bytes[i]);
}

// Exceptions 10 (no path to the target) and 11 (the target did not respond) come from a
// gateway in front of a meter that is silent; any other code is the meter's own answer.
inline bool meterAnswered(int exceptionCode) {
    return exceptionCode != 0 && exceptionCode != 10 && exceptionCode != 11;
}

// CRC-16 (Modbus) of Text[0..HighestIndex] with its two bytes exchanged, so that the
// word's high byte is the CRC's low byte: CRC of 01 03 00 00 00 01 is 0x0A84, returned
// as 0x840A and sent as 84 0A.
quint16 CRCArray16(QByteArrayView Text, int HighestIndex);

// The first two of at least four hexadecimal digits of value: a 16-bit register's high
// byte (0x1203 → 0x12), where meters put their units and model codes.
int leadingHexByte(int value);

// Exchanges the two bytes of the word.
void EndianSwap(quint16* ValueIn);

// Up to eight hex digits read as a 32-bit two's-complement number ("FFFFFFFF" is -1);
// nothing for a text that is not hexadecimal.
std::optional<qint32> HexToInt(const QString& HexNum);

// Eight hex digits, most significant byte first, read as an IEEE-754 single.
std::optional<float> floattosingle(const QString& FPValue);

// Upper-case hex digits, two per byte.
QString hexDigits(QByteArrayView bytes);

// Register address bytes of a read: hex digits 1-2 and 3-4 of the address written with
// at least four digits (address div 256 and mod 256 below 65536).
std::pair<quint8, quint8> readRegisterBytes(int Reg1);
// Register address bytes of a write: 0 and the register up to 255, else 1 and
// register - 256 (so 300 is 01 2C as in a read).
std::pair<quint8, quint8> writeRegisterBytes(int RegisterNumber);

// Appends the CRC of the whole frame, low byte first.
void appendCrc(QByteArray& frame);
// The last two bytes are the CRC of the bytes before them, low byte first.
bool crcMatches(QByteArrayView frame);

// 8-byte RTU read request: meter, function, register high/low, 0, count, CRC low/high.
QByteArray serialReadRequest(int Device, int FnCode, int Reg1, int RegCount);
// 8-byte RTU write-single-register request; the value travels as one byte.
QByteArray serialWriteRequest(int MeterNumber, int RegisterNumber, int Value);
// 12-byte Modbus/TCP request; the last byte is the value for function 6, else the count.
QByteArray tcpRequest(int MessageNo, int Device, int FnCode, int Reg1, int CountOrValue);

// Bytes of the RTU reply the serial reading collects: 7 for one register, else 9.
int serialReplyLength(int RegCount);
// Bytes after the TCP header that a good reply carries: 6 for a write, else 2n + 3.
int tcpExpectedLength(int FnCode, int RegCount);

// Checks an RTU reply against its request: function code, CRC, then meter number.
CommsError checkSerialReply(QByteArrayView reply, QByteArrayView request);

// What a Modbus/TCP reply says about the request it should answer.
struct TcpReplyCheck {
    CommsError error = CommsError::None;
    int exceptionCode = 0; // the meter's code, with CommsError::Exception
    bool operator==(const TcpReplyCheck&) const = default;
};
// Judges a Modbus/TCP reply (its 6-byte header and the body the header announced) against
// the 12-byte request, in this order: transaction number, unit, exception reply, function
// code, length, and for a write the exact echo.
TcpReplyCheck checkTcpReply(QByteArrayView header, QByteArrayView body, QByteArrayView request);

enum class Path { Serial, Tcp };

// Decodes the register bytes of a read reply (2 or 4 bytes) into the result:
// one register: value (on TCP "N" is signed 16-bit, and hex is set);
// two registers "F": a 32-bit integer whose first register is the low half, into value
// and hex; two registers otherwise: an IEEE single into single, NaN giving the no-value
// marker, and hex.
void decodeRegisters(QByteArrayView data, const QString& NumFormat, Path path, ModbusResult& dv);

} // namespace ModbusFrame
