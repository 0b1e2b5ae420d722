#pragma once
// Setting up a NET485 serial-to-Ethernet adapter through its Telnet set-up port: the
// firmware version from its greeting chooses the shipped keystroke script, which is typed
// into the adapter's set-up menu with the system's parity and stop bits.

#include "base/AppContext.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

struct Net485Link {
    quint16 port = 9999;
    int connectTimeoutMs = 500;
    // An adapter is expected to close the greeting connection itself; one that does not,
    // or stays silent, is given this long.
    int greetingTimeoutMs = 5000;
    qsizetype greetingMaxBytes = 4096;
};

namespace Net485 {
// The script for a firmware version: Net485Config33.txt above 2.5, Net485Config23.txt up
// to 2.5; nothing when the three characters are not a version number.
std::optional<QString> scriptFor(const QString& version);

// The keystrokes of a script's lines after its two header lines, and the record of what
// was sent (" : " for Enter). Parity is "None", "Odd" or "Even" and stop bits 1 or 2;
// anything else, or an empty script line, gives an error instead. The scripts type the
// factory Modbus/TCP port as the digit lines "5", "0", "2" between two Enters; that field is
// typed as tcpPort, the port the program polls the adapter on.
struct Keystrokes {
    QByteArray keys;
    QString record;
    QString error;
};
Keystrokes keystrokes(const QStringList& lines, const QString& parity, int stopBits, int tcpPort);
} // namespace Net485

enum class Net485Outcome {
    NoSetUpPort, // no NET485 answered on the set-up port: nothing to set up
    SetUp,       // set up, and given its time to restart
    Declined,    // the user chose to leave it as it is, or nobody was there to ask
    Failed,      // a NET485 that could not be set up (told already)
};

// Sets the adapter at this address up for the system's parity (the model's SysParity when
// called from the connection test), stop bits (TempStopBits) and the Modbus/TCP port the
// program polls it on (Corvane.ini), with the messages and diagnostics lines a user needs.
// The user is asked first, with what will be set; a run without a user (logging, an
// unattended start) leaves the adapter as it is. After a successful set-up the user is
// told and the adapter is given 5 s to restart. showStatus shows a line in the calling
// window (empty: hide it).
Net485Outcome DoTelnet(AppContext& ctx, const QString& address, const QString& parity,
                       const std::function<void(const QString&)>& showStatus = {},
                       const Net485Link& link = {});
