#pragma once
// ParityFile.txt: the parity and stop bits the program uses on serial ports.

#include "base/AppContext.h"

// Reads the saved setting into SysParity, OldSysParity, Parity and TempStopBits, writing
// the defaults (None, 2) when the file is missing. Damaged content (a first line other than
// None, Even or Odd, or stop bits that are no number) falls back to the defaults with a
// message and a diagnostics line. Always true.
bool ReadParityFile(AppContext& ctx);

// Rewrites the file from SysParity and TempStopBits; false after telling the user.
bool WriteParityFile(AppContext& ctx);
