/*
 * Builds requests: readings from given fields or from one slot of the parameter tables, and writes
 * as function 6 with the value carried in count.
 */
#include "comms/ModbusRequest.h"

ModbusRequest readingRequest(int meter, int reg, int count, const QString& format, int function) {
    return {meter, function, reg, count, format};
}

ModbusRequest writeRequest(int meter, int reg, int value) {
    return {meter, 6, reg, value, QStringLiteral("F")};
}

ModbusRequest slotRequest(const ParamTables& p, int slot, int meter) {
    // slot picks the same position in each parallel table; the totaliser uses the C tables.
    const size_t s = size_t(slot);
    return readingRequest(meter, p.Param1stRegs[s], p.ParamRegCounts[s], p.ParamNumFormats[s],
                          p.ParamFnCodes[s]);
}

ModbusRequest totaliserRequest(const ParamTables& p, int slot, int meter) {
    const size_t s = size_t(slot);
    return readingRequest(meter, p.ParamC1stRegs[s], p.ParamCRegCounts[s], p.ParamCNumFormats[s],
                          p.ParamCFnCodes[s]);
}
