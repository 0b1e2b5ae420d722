#pragma once
// A COM port with meters on RS-485, spoken to in Modbus-RTU: opened with the system's
// parity and stop bits at the site's bit rate, one request and reply at a time, closed
// when the link goes.

#include "comms/CommsReports.h"
#include "comms/MeterLink.h"

class SerialLink : public MeterLink {
public:
    SerialLink(AppContext& ctx, CommsReports& reports, AdapterAddress address);
    ~SerialLink() override;

    double read(TDevice_Value& request) override;
    int writeRegister(int meter, int reg, int value) override;
    int replyTimeoutMs() const override;

    // The steps of a link on a port the caller opens and closes itself, for the
    // communications object's calls of old. openPort: None when the port is ready, with
    // a counted message (once per outage) for the known causes.
    static CommsError openPort(AppContext& ctx, CommsReports& reports, int port);
    // One reading on an open port into the record.
    static CommsError exchange(AppContext& ctx, int port, TDevice_Value& dv);
    // One function-6 write on an open port: the value the meter echoed, or the no-value
    // marker (error says why).
    static int write(AppContext& ctx, int port, int meter, int reg, int value, CommsError& error);

private:
    AppContext& ctx_;
};
