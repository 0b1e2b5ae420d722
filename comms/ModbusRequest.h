#pragma once
// One Modbus request as the program asks it, and what came of it. Everything that reads or
// writes a meter — the logging round, the scan, the connection test, the tools — hands the
// exchange engine one of these and gets a result back.

#include "base/Model.h"
#include "base/NoValue.h"
#include "comms/CommsError.h"

#include <QString>

struct ModbusRequest {
    int meter = 0;
    int function = 0; // 3 or 4 reads, 6 writes one register
    int reg = 0;
    int count = 1;  // registers to read; for a write, the value written
    QString format; // how the registers read: "F" integer, "N" signed, "E" single
    bool isWrite() const { return function == 6; }
};

struct ModbusResult {
    CommsError error = CommsError::NotConnected;
    int value = NoValue;          // the registers as an integer (any format but "E")
    float single = NoValueSingle; // the registers as an IEEE single (format "E")
    QString hex;                  // the register bytes as hex digits, as the tools show them
    int exceptionCode = 0;        // the meter's or gateway's code of an exception reply
    int responseMs = -1;          // request sent to reply complete; -1 when no reply came
    int transaction = -1;         // the Modbus/TCP transaction number sent, if any
    double reading = NoValue;     // the value asked for, by its format, or the no-value marker

    bool ok() const { return error == CommsError::None; }
};

ModbusRequest readingRequest(int meter, int reg, int count, const QString& format, int function);
ModbusRequest writeRequest(int meter, int reg, int value);
// The readings of a meter's parameter slot: its instantaneous value and its totaliser.
ModbusRequest slotRequest(const ParamTables& p, int slot, int meter);
ModbusRequest totaliserRequest(const ParamTables& p, int slot, int meter);
