#pragma once
// Why a meter exchange failed, as a value: the transports and the frame checks return
// one of these, and the reading routines turn it into the no-value marker and, on TCP,
// into the program's messages.

#include <QString>

enum class CommsError {
    None,
    Timeout,        // the reply did not arrive in time
    LineDown,       // the port or connection reported an error or a hang-up
    NotConnected,   // no connection to write to
    PeerClosed,     // the adapter closed the connection before the reply was complete
    WriteFailed,    // the request could not be handed to the line
    WrongFunction,  // the reply's function code is not the request's
    WrongUnit,      // the reply comes from another meter
    BadCrc,         // the reply's CRC does not match its bytes
    StaleReply,     // the reply carries another request's transaction number
    Exception,      // the meter answered with an exception (its code travels beside)
    WrongLength,    // the reply is shorter or longer than the request calls for
    BadEcho,        // a write's reply is not the exact echo of the request
    NoSuchPort,     // no serial device behind the COM port
    PortInUse,      // the serial port is open already
    CannotOpen,     // the serial device could not be opened or set up as a serial line
    Unreachable,    // no connection to the network adapter within the connect time-out
    NoFile,         // the other-meters file is not there or cannot be read
    UnknownAdapter, // the configuration names an adapter type the program has no link for
    ValueTooLarge,  // a register can hold 0 to 246 only
};

// A short text for messages and the diagnostics log.
QString toString(CommsError error);
