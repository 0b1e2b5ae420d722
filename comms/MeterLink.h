#pragma once
// One opened adapter — a serial port, a network adapter or the other-meters file — through
// which meters are read and registers written. A link is opened from an address (the
// communications object chooses the kind of link, in one place), says why something failed
// as a value, and closes itself when it goes. A meter exchange never throws.

#include "comms/AdapterAddress.h"
#include "comms/CommsError.h"
#include "comms/DeviceValue.h"

// The time-outs of a link, handed over when it opens (ms).
struct LinkTimeouts {
    int connectMs = 0; // making a connection
    int replyMs = 0;   // one request's whole reply
};

class MeterLink {
public:
    MeterLink(const MeterLink&) = delete;
    MeterLink& operator=(const MeterLink&) = delete;
    virtual ~MeterLink() = default;

    const AdapterAddress& address() const { return address_; }
    // False when the adapter could not be opened; error() says why.
    bool isOpen() const { return open_; }
    // Why the last open, read or write failed; None after one that worked.
    CommsError error() const { return error_; }

    // Reads what the request asks (Device, FnCode, Reg1, RegCount, NumFormat): the value
    // (ValSingle for number format "E", else Value), or the no-value marker. The record
    // keeps the result, the response time and any exception code.
    virtual double read(TDevice_Value& request) = 0;
    // Writes value (0 to 246) into a register of a meter: the value the meter confirmed,
    // or the no-value marker.
    virtual int writeRegister(int meter, int reg, int value) = 0;
    // How long one try may take before it has failed.
    virtual int replyTimeoutMs() const = 0;
    // Meters answer register requests (Modbus), not only values.
    virtual bool readsRegisters() const { return true; }
    // Many requests follow in a row: keep what the link opened for all of them, opening it
    // again only when it is lost. A serial port stays open for the link's life anyway.
    virtual void keepConnection() {}

protected:
    explicit MeterLink(AdapterAddress address) : address_(std::move(address)) {}

    AdapterAddress address_;
    bool open_ = false;
    CommsError error_ = CommsError::None;
};

// A request for one reading: the value preset to the no-value marker, so a reply that sets
// nothing can never pass another meter's value off as this one's.
TDevice_Value readingRequest(int device, int reg1, int regCount, const QString& numFormat,
                             int fnCode);
// The readings of a meter's parameter slot: its instantaneous value and its totaliser.
TDevice_Value slotRequest(const ParamTables& p, int slot, int device);
TDevice_Value totaliserRequest(const ParamTables& p, int slot, int device);
