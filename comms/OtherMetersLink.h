#pragma once
// The other-meters "adapter": values that another program writes into OtherMeters.txt in
// the user directory, one line per meter (number TAB any text TAB value in the locale's
// number format). Open while the file is there; nothing can be written to it. Reading it
// waits for nothing, so a request is answered at once.

#include "base/AppContext.h"
#include "comms/CommsReports.h"
#include "comms/MeterLink.h"

#include <optional>

class OtherMetersLink : public MeterLink {
public:
    OtherMetersLink(AppContext& ctx, CommsReports& reports, AdapterAddress address)
        : MeterLink(std::move(address)), ctx_(ctx), reports_(reports) {}

    bool openNow() override;
    bool isOpen() const override { return open_; }
    // The value of meter request.meter from the file (value and single), or NoFile. A line
    // the program cannot read ends the search and is told once until the file reads again.
    ModbusResult ask(const ModbusRequest& request) override;
    int replyTimeoutMs() const override { return 0; }
    bool readsRegisters() const override { return false; }

private:
    // The value of meter number from the file, or the no-value marker; nothing when the file
    // cannot be read.
    std::optional<float> valueOf(int number) const;

    AppContext& ctx_;
    CommsReports& reports_;
    bool open_ = false;
};
