#include "comms/MeterLink.h"

TDevice_Value readingRequest(int device, int reg1, int regCount, const QString& numFormat,
                             int fnCode) {
    TDevice_Value dv;
    dv.Device = device;
    dv.Reg1 = reg1;
    dv.RegCount = regCount;
    dv.NumFormat = numFormat;
    dv.FnCode = fnCode;
    dv.Value = NoValue;
    dv.ValSingle = NoValueSingle;
    return dv;
}

TDevice_Value slotRequest(const ParamTables& p, int slot, int device) {
    const size_t s = size_t(slot);
    return readingRequest(device, p.Param1stRegs[s], p.ParamRegCounts[s], p.ParamNumFormats[s],
                          p.ParamFnCodes[s]);
}

TDevice_Value totaliserRequest(const ParamTables& p, int slot, int device) {
    const size_t s = size_t(slot);
    return readingRequest(device, p.ParamC1stRegs[s], p.ParamCRegCounts[s], p.ParamCNumFormats[s],
                          p.ParamCFnCodes[s]);
}
