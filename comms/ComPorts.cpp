#include "comms/ComPorts.h"

#include "comms/SerialLibrary.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <map>

std::vector<FoundPort> detectComPorts(const SiteSettings& site, const QString& devDir) {
    // Every device by the COM number that reaches it; a device named twice keeps the lower.
    std::map<QString, int> byDevice;
    auto consider = [&](const QString& device, int com) {
        const QString canonical = QFileInfo(device).absoluteFilePath();
        auto [it, added] = byDevice.try_emplace(canonical, com);
        if (!added && com > 0 && (it->second == 0 || com < it->second)) it->second = com;
    };
    const QMap<int, QString>& mapped = site.mappedSerialDevices();
    for (auto it = mapped.begin(); it != mapped.end(); ++it)
        consider(it.value(), it.key());
    const QStringList names = QDir(devDir).entryList(
        {QStringLiteral("ttyS*"), QStringLiteral("ttyUSB*"), QStringLiteral("ttyACM*")},
        QDir::System | QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& name : names) {
        // ttyS<k> is COM<k+1> unless Corvane.ini gives that number to another device.
        bool isNumber = false;
        const int k = name.startsWith(QStringLiteral("ttyS")) ? name.mid(4).toInt(&isNumber) : -1;
        const int com = isNumber && !mapped.contains(k + 1) ? k + 1 : 0;
        consider(QDir(devDir).filePath(name), com);
    }

    std::vector<FoundPort> found;
    for (const auto& [device, com] : byDevice) {
        if (SioCheck(device) == 0) found.push_back({device, com});
    }
    std::stable_sort(found.begin(), found.end(), [](const FoundPort& a, const FoundPort& b) {
        if ((a.comNumber == 0) != (b.comNumber == 0)) return a.comNumber != 0;
        return a.comNumber != 0 ? a.comNumber < b.comNumber : a.device < b.device;
    });
    return found;
}

QString comPortsMessage(const std::vector<FoundPort>& ports) {
    if (ports.empty()) return QStringLiteral("No COM ports in use detected");
    QStringList named;
    QStringList unmapped;
    int next = 1;
    for (const FoundPort& p : ports) {
        if (p.comNumber > 0) {
            named << QStringLiteral("COM%1").arg(p.comNumber);
            next = std::max(next, p.comNumber + 1);
        }
    }
    for (const FoundPort& p : ports) {
        if (p.comNumber == 0) unmapped << QStringLiteral("COM%1=%2").arg(next++).arg(p.device);
    }
    QString text;
    if (!named.isEmpty())
        text = QStringLiteral("Found these COM ports in use: ") + named.join(QStringLiteral(", ")) +
               QStringLiteral("\n\r(These MAY have meters attached!)");
    if (!unmapped.isEmpty()) {
        if (!text.isEmpty()) text += QStringLiteral("\n\r");
        text += QStringLiteral("Serial lines without a COM number - to use one, add its line under "
                               "[SerialPorts] in Corvane.ini:\n\r") +
                unmapped.join(QStringLiteral("\n\r"));
    }
    return text;
}
