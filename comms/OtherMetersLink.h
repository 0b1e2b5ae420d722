#pragma once
// The other-meters "adapter": values that another program writes into OtherMeters.txt in
// the user directory, one line per meter (number TAB any text TAB value in the locale's
// number format). Open while the file is there; nothing can be written to it.

#include "base/AppContext.h"
#include "comms/MeterLink.h"

class OtherMetersLink : public MeterLink {
public:
    OtherMetersLink(AppContext& ctx, AdapterAddress address);

    // The value of meter request.Device from the file (into Value and ValSingle), or the
    // no-value marker. A line the program cannot read is told and ends the search.
    double read(TDevice_Value& request) override;
    int writeRegister(int, int, int) override { return NoValue; }
    int replyTimeoutMs() const override { return 0; }
    bool readsRegisters() const override { return false; }

    // The value of meter `number` from the file, or the no-value marker; when the file
    // cannot be read, fileError (if given) says why.
    static float valueOf(AppContext& ctx, int number, QString* fileError = nullptr);

private:
    AppContext& ctx_;
};
