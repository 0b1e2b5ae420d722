/*
 * Gives each CommsError the short text used in messages and the diagnostics log.
 */
#include "comms/CommsError.h"

QString toString(CommsError error) {
    switch (error) {
    case CommsError::None:
        return QStringLiteral("No error");
    case CommsError::Timeout:
        return QStringLiteral("Read timed out");
    case CommsError::LineDown:
        return QStringLiteral("Line down");
    case CommsError::NotConnected:
        return QStringLiteral("Not connected");
    case CommsError::PeerClosed:
        return QStringLiteral("Connection closed by the adapter");
    case CommsError::WriteFailed:
        return QStringLiteral("Write failed");
    case CommsError::WrongFunction:
        return QStringLiteral("Wrong function code in reply");
    case CommsError::WrongUnit:
        return QStringLiteral("Reply from another meter");
    case CommsError::BadCrc:
        return QStringLiteral("CRC error in reply");
    case CommsError::StaleReply:
        return QStringLiteral("Reply to an earlier request");
    // The exception code is not part of this text; callers that want it add it themselves.
    case CommsError::Exception:
        return QStringLiteral("Exception reply");
    case CommsError::WrongLength:
        return QStringLiteral("Reply of the wrong length");
    case CommsError::BadEcho:
        return QStringLiteral("Write not echoed");
    case CommsError::NoSuchPort:
        return QStringLiteral("No such port");
    case CommsError::PortInUse:
        return QStringLiteral("Port already open");
    case CommsError::CannotOpen:
        return QStringLiteral("Port cannot be opened as a serial line");
    case CommsError::Unreachable:
        return QStringLiteral("Adapter not reachable");
    case CommsError::NoFile:
        return QStringLiteral("OtherMeters.txt cannot be read");
    case CommsError::UnknownAdapter:
        return QStringLiteral("Unknown adapter type");
    case CommsError::ValueTooLarge:
        // The limit here must match the 0 to 246 range the register writes enforce.
        return QStringLiteral("Value above 246");
    }
    // Every enumerator returns above; this is reached only by a value outside the enum, such as an
    // integer cast to CommsError.
    return QStringLiteral("Unknown error");
}
