#pragma once
// How the bytes of a meter exchange travel: a serial port or a connection to a network
// adapter. A channel never waits: it opens (a connection may still be under way), hands a
// request to the line, and takes what has arrived; the exchange engine waits on its
// descriptor. It never tells anyone anything: what a failure means, and who hears of it,
// is the engine's business.

#include "comms/CommsError.h"

#include <QByteArray>
#include <QString>

class Channel {
public:
    Channel() = default;
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;
    virtual ~Channel() = default;

    // Why opening failed, as the diagnostics log names it; an empty kind is a cause that is
    // not told.
    struct OpenFault {
        QString kind;   // the outage message's kind, told once per outage
        QString text;   // what failed
        QString detail; // what was tried, or the code
    };
    enum class Opening { Open, Pending, Failed };

    // Opens the port or starts the connection. Pending: wait until the descriptor is
    // writable, then call finishOpen.
    virtual Opening open() = 0;
    virtual bool finishOpen() { return false; }
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // Why the last open failed; error() the same as a value.
    virtual const OpenFault& fault() const = 0;
    virtual CommsError openError() const = 0;
    // The descriptor the engine waits on while the channel is open or opening.
    virtual int descriptor() const = 0;
    // Drops what arrived unasked (a reply that came after an earlier request was given up);
    // false when the line has gone since (a connection the adapter closed), so that it is
    // opened again before the next request.
    virtual bool readyForRequest() = 0;
    // An adapter may end the connection between requests (network adapters that take one
    // request per connection): a reading that finds it ended is asked again on a new one.
    virtual bool reconnects() const { return false; }
    // Hands the whole request to the line.
    virtual CommsError send(QByteArrayView request) = 0;
    // Appends what has arrived to into; an error when the line has failed or closed.
    virtual CommsError receive(QByteArray& into) = 0;
};
