#pragma once
// The configuration window's tools that reach the adapters: detecting serial ports, the
// connection test's opening of each adapter, and the automatic scan.

#include "base/AppContext.h"

class TPLAdConfigForm;
class TZLMLoggerCoreForm;

void provideConfigTools(TPLAdConfigForm& form, AppContext& ctx, TZLMLoggerCoreForm& comms);
