#pragma once
// One adapter — a serial port, a network adapter or the other-meters file — through which
// meters are read and registers written. A link is made from an address (the communications
// object chooses the kind, in one place) and keeps its line open for as long as it lives:
// a round, a scan, a tool's task. A request is asked either at once, waiting for its
// answer (the tools), or on the event loop, its answer handed to a callback (the logging
// round, whose lines run side by side). A meter exchange never throws.

#include "comms/AdapterAddress.h"
#include "comms/CommsError.h"
#include "comms/ModbusRequest.h"

#include <functional>

// The time-outs of a link, handed over when it is made (ms).
struct LinkTimeouts {
    int connectMs = 0; // making a connection
    int replyMs = 0;   // one request's whole reply
    int pauseMs = 0;   // quiet on the line after an exchange, before the next request
};

class MeterLink {
public:
    using Answer = std::function<void(const ModbusResult&)>;

    MeterLink(const MeterLink&) = delete;
    MeterLink& operator=(const MeterLink&) = delete;
    virtual ~MeterLink() = default;

    const AdapterAddress& address() const { return address_; }
    // Opens the line, waiting for a connection: false when it could not be, error() says why.
    virtual bool openNow() = 0;
    // The same on the event loop: opened runs once the line is open or could not be.
    virtual void openLater(std::function<void()> opened) {
        openNow();
        opened();
    }
    // False when the line could not be opened; error() says why.
    virtual bool isOpen() const = 0;
    // Why the last open or exchange failed; None after one that worked.
    CommsError error() const { return error_; }

    // Asks and waits for the answer.
    virtual ModbusResult ask(const ModbusRequest& request) = 0;
    // Asks on the event loop; answer runs once (at once, on a link that has nothing to wait
    // for, as here).
    virtual void start(const ModbusRequest& request, Answer answer) { answer(ask(request)); }
    // Gives up the request under way: its answer never runs.
    virtual void cancel() {}
    // Writes value (0 to 246) into a register of a meter: the value the meter confirmed,
    // or the no-value marker.
    int writeRegister(int meter, int reg, int value);
    // How long one try may take before it has failed.
    virtual int replyTimeoutMs() const = 0;
    // Meters answer register requests (Modbus), not only values.
    virtual bool readsRegisters() const { return true; }

protected:
    explicit MeterLink(AdapterAddress address) : address_(std::move(address)) {}

    AdapterAddress address_;
    CommsError error_ = CommsError::None;
};
