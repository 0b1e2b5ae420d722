#pragma once
// The configuration window's tools that reach the adapters: detecting serial ports, the
// connection test's opening of each adapter, the automatic scan, and the response-time
// window with its measurements.

#include "base/AppContext.h"

class TPLAdConfigForm;
class TZLMLoggerCoreForm;
class TSetRTOFrm;

void provideConfigTools(TPLAdConfigForm& form, AppContext& ctx, TZLMLoggerCoreForm& comms,
                        TSetRTOFrm& responseTimes);
