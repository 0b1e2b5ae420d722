#pragma once
// How the bytes of a meter exchange travel: a serial port or a connection to a network
// adapter. A channel opens, moves bytes within a deadline and closes; it never tells anyone
// anything: what a failure means, and who hears of it, is the exchange engine's business.

#include "comms/CommsError.h"

#include <QByteArray>
#include <QDeadlineTimer>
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

    // Opens the port or makes the connection: None, or why not (fault() describes it).
    virtual CommsError open() = 0;
    virtual const OpenFault& fault() const = 0;
    // Hands the whole request to the line.
    virtual CommsError send(QByteArrayView request, const QDeadlineTimer& deadline) = 0;
    // Collects exactly count bytes into out before the deadline. On Timeout or LineDown out
    // holds what did arrive.
    virtual CommsError receive(int count, const QDeadlineTimer& deadline, QByteArray& out) = 0;
};
