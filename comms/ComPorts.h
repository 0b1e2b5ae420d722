#pragma once
// "Detect COM Ports": the serial lines on this computer that a meter network could be on,
// each under the "COMn" that Corvane.ini (or the default mapping) gives it, and by the
// stable name udev gives a USB adapter (/dev/serial/by-id/…, the same whichever socket it
// is plugged into) where there is one.

#include "base/SiteSettings.h"

#include <QString>
#include <QStringList>

#include <vector>

struct FoundPort {
    QString device;     // the name to use: the one a COMn names, else the stable one
    QString line;       // the serial line it leads to (symbolic links followed)
    QString stableName; // its /dev/serial/by-id/… name; empty when it has none
    int comNumber = 0;  // 0: no COMn names this device yet
};

// The devices that open as serial lines nobody else holds: those Corvane.ini maps, those
// under devDir/serial/by-id, and the usual names in devDir (ttyS*, ttyUSB*, ttyACM*); one
// entry per serial line. A line whose serial port the kernel (sysfs in sysDir) reports as of
// no known type is left out: a ttyS the kernel keeps for a UART that is not there. In COM
// order, then the unnumbered ones with a stable name, then the rest, each by name.
std::vector<FoundPort> detectComPorts(const SiteSettings& site,
                                      const QString& devDir = QStringLiteral("/dev"),
                                      const QString& sysDir = QStringLiteral("/sys"));

// What was found, for the user: the ports in use as "COMn", and the lines without a COM
// number by name.
QString comPortsMessage(const std::vector<FoundPort>& ports);
