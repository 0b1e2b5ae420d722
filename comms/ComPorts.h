#pragma once
// "Detect COM Ports": the serial lines on this computer that a meter network could be on,
// each under the "COMn" that Corvane.ini (or the default mapping) gives it.

#include "base/SiteSettings.h"

#include <QString>
#include <QStringList>

#include <vector>

struct FoundPort {
    QString device;
    int comNumber = 0; // 0: no COMn names this device yet
};

// The devices that open as serial lines nobody else holds: those Corvane.ini maps, and the
// usual names in devDir (ttyS*, ttyUSB*, ttyACM*), in COM order, then unmapped by name.
std::vector<FoundPort> detectComPorts(const SiteSettings& site,
                                      const QString& devDir = QStringLiteral("/dev"));

// The message for the user: the ports found as "COMn", and for an unmapped device the line
// that maps it in Corvane.ini.
QString comPortsMessage(const std::vector<FoundPort>& ports);
