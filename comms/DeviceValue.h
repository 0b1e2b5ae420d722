#pragma once
// One meter request and its result: what every reading and writing routine fills in and
// reads back. The program keeps one such list, with one element, in the communications
// object.

#include "base/NoValue.h"

#include <QString>

struct TDevice_Value {
    int Device = 0;
    int Value = 0;
    float ValSingle = 0;
    int MessageNumber = 0;
    int Reg1 = 0;
    int RegCount = 0;
    int FnCode = 0;
    QString NumFormat;
    int ResponseTime = 0;
    QString HexValue;
    // The Modbus exception code of the last reply when it was an exception, else 0.
    int ExceptionCode = 0;
};
