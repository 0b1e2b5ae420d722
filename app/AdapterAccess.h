#pragma once
// Opening and closing an adapter the way the logging run, going online and the spot checks
// all do it: a serial port by number, a network adapter by address, or the other-meters
// file, and one reading of the meter parameter in Device_Value[0].

#include "base/AppContext.h"
#include "comms/DeviceValue.h"

#include <vector>

class TZLMLoggerCoreForm;

// The zero-based port of a "COM" adapter: the number in characters 9 to 11 of its entry.
int adapterPort(const Ad& ad);

class AdapterAccess {
public:
    AdapterAccess(AppContext& ctx, TZLMLoggerCoreForm& comms) : ctx_(ctx), comms_(comms) {}

    // Opens adapter j (sets COMTCP and Port or IPAddress). For "OTH" the adapter is there
    // when OtherMeters.txt exists.
    bool open(const Ad& ad);
    void close(const Ad& ad);

    // Reads the request in Device_Value[0] on a "COM" or "TCP" adapter: ValSingle for
    // number format "E", else Value; the no-value marker when nothing valid came back.
    double read(const Ad& ad);

private:
    AppContext& ctx_;
    TZLMLoggerCoreForm& comms_;
};

// Fills Device_Value[0] for a request, with Value preset to the no-value marker so a
// reply that sets nothing can never pass another meter's value off as this one's.
void fillRequest(std::vector<TDevice_Value>& Device_Value, int device, int reg1, int regCount,
                 const QString& numFormat, int fnCode);
