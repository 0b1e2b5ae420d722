/*
 * A register write through ask: the value back only on success.
 */
#include "comms/MeterLink.h"

int MeterLink::writeRegister(int meter, int reg, int value) {
    return ask(writeRequest(meter, reg, value)).ok() ? value : int(NoValue);
}
