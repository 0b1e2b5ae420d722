#pragma once
// What the maintenance tools ask of meters through an adapter given by its address: whether
// a meter answers, a register written (the meter's number through the renumbering address,
// its parity), and the board test's flow and usage readings. While a tool talks to a meter
// `ToolBusy` is set.

#include "base/AppContext.h"
#include "comms/ModbusFrame.h"

#include <optional>

class MeterLink;
class TZLMLoggerCoreForm;

using ModbusFrame::MeterNumberRegister;
using ModbusFrame::RenumberAddress;
inline constexpr int ParityRegister = 124;

// A reading of meter `number`'s input register 0: 1 when it answered, 0 when not, -1 when
// a network adapter could not be reached (the user has been told).
int pingMeter(AppContext& ctx, TZLMLoggerCoreForm& comms, const QString& address, int number);

// Writes value into a register of meter: the value the meter confirmed, the no-value marker
// without one, or nothing when the adapter could not be opened (the user has been told).
std::optional<int> writeRegisterAt(AppContext& ctx, TZLMLoggerCoreForm& comms,
                                   const QString& address, int meter, int reg, int value);

// Writes a new meter number through the renumbering address (only a meter whose button is
// held answers it). On a serial adapter the number is read back: the number read, or the
// no-value marker; on a network adapter the echo of the write. Nothing when the adapter
// could not be opened (the user has been told).
std::optional<int> writeMeterNumber(AppContext& ctx, TZLMLoggerCoreForm& comms,
                                    const QString& address, int newNumber);

// The board test's readings: a meter's raw flow (input register 0, tenths) and its usage
// (input registers 1-2), or the no-value marker.
int readRawFlow(MeterLink& link, int meter);
qint64 readRawUsage(MeterLink& link, int meter);
