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
    case CommsError::Exception:
        return QStringLiteral("Exception reply");
    case CommsError::WrongLength:
        return QStringLiteral("Reply of the wrong length");
    case CommsError::BadEcho:
        return QStringLiteral("Write not echoed");
    }
    return QStringLiteral("Unknown error");
}
