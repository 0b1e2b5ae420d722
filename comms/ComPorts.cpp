/*
 * Finds serial lines by merging three sources of candidates into one map keyed by the line a name
 * resolves to, so a line reached by several names is listed once. Mapped devices come first, then
 * ttyS/ttyUSB/ttyACM in devDir, then devDir/serial/by-id links. Lines whose sysfs type is 0, or
 * that SioCheck does not pass with 0, are dropped, and the rest are ranked and sorted.
 * comPortsMessage turns that list into text for the user.
 */
#include "comms/ComPorts.h"

#include "comms/SerialLibrary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <map>

#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {
// The serial line a name leads to; a name that leads nowhere stands for itself.
QString lineOf(const QString& device) {
    const QString canonical = QFileInfo(device).canonicalFilePath();
    // canonicalFilePath is empty for a name that does not exist, so the absolute path keeps such
    // names as distinct keys.
    return canonical.isEmpty() ? QFileInfo(device).absoluteFilePath() : canonical;
}

// A serial port with no UART behind it: the serial core reports its type as PORT_UNKNOWN
// (0), the same as TIOCGSERIAL would, yet the line opens. Lines of other drivers (USB
// adapters, ptys) have no type there and are not judged.
bool noUart(const QString& line, const QString& sysDir) {
    struct stat st {};
    // stat follows links; only character devices are judged, and a missing type file below also
    // means the line is kept.
    if (::stat(QFile::encodeName(line).constData(), &st) != 0 || !S_ISCHR(st.st_mode)) return false;
    // For major 4, minor 64 this reads sysDir/dev/char/4:64/type.
    QFile type(QStringLiteral("%1/dev/char/%2:%3/type")
                   .arg(sysDir)
                   .arg(major(st.st_rdev))
                   .arg(minor(st.st_rdev)));
    return type.open(QIODevice::ReadOnly) && type.readAll().trimmed() == "0";
}

QStringList entries(const QString& dir, const QStringList& patterns) {
    QStringList paths;
    // QDir::System is needed to list device nodes; an empty pattern list takes every entry.
    for (const QString& name : QDir(dir).entryList(
             patterns, QDir::System | QDir::Files | QDir::NoDotAndDotDot, QDir::Name))
        paths << QDir(dir).filePath(name);
    return paths;
}
} // namespace

std::vector<FoundPort> detectComPorts(const SiteSettings& site, const QString& devDir,
                                      const QString& sysDir) {
    // Every serial line once, under the lowest COM number that reaches it.
    std::map<QString, FoundPort> byLine;
    auto consider = [&](const QString& device, int com) {
        const QString line = lineOf(device);
        auto [it, added] = byLine.try_emplace(line, FoundPort{device, line, QString(), com});
        FoundPort& p = it->second;
        // A later name replaces the stored one only with a lower non-zero number: COM3 mapped to
        // ttyUSB0 keeps COM3 when ttyUSB0 is seen again with 0.
        if (!added && com > 0 && (p.comNumber == 0 || com < p.comNumber)) {
            p.comNumber = com;
            p.device = device;
        }
    };
    const QMap<int, QString>& mapped = site.mappedSerialDevices();
    for (auto it = mapped.begin(); it != mapped.end(); ++it)
        consider(it.value(), it.key());
    for (const QString& path : entries(devDir, {QStringLiteral("ttyS*"), QStringLiteral("ttyUSB*"),
                                                QStringLiteral("ttyACM*")})) {
        // ttyS<k> is COM<k+1> unless Corvane.ini gives that number to another device.
        const QString name = QFileInfo(path).fileName();
        bool isNumber = false;
        const int k = name.startsWith(QStringLiteral("ttyS")) ? name.mid(4).toInt(&isNumber) : -1;
        // ttyS0 becomes COM1 unless COM1 is mapped, when it gets 0; a non-numeric suffix also gets
        // 0.
        consider(path, isNumber && !mapped.contains(k + 1) ? k + 1 : 0);
    }
    for (const QString& path : entries(devDir + QStringLiteral("/serial/by-id"), {})) {
        consider(path, 0);
        // consider has just added this key, so operator[] finds the entry and inserts nothing.
        FoundPort& p = byLine[lineOf(path)];
        p.stableName = path;
        // An unnumbered line is named by its stable name rather than its ttyUSB name.
        if (p.comNumber == 0) p.device = path;
    }

    std::vector<FoundPort> found;
    for (const auto& [line, port] : byLine) {
        if (!noUart(line, sysDir) && SioCheck(line) == 0) found.push_back(port);
    }
    auto rank = [](const FoundPort& p) {
        // Rank 0 numbered, 1 unnumbered with a stable name, 2 the rest.
        return p.comNumber > 0 ? 0 : !p.stableName.isEmpty() ? 1 : 2;
    };
    std::stable_sort(found.begin(), found.end(), [&](const FoundPort& a, const FoundPort& b) {
        if (rank(a) != rank(b)) return rank(a) < rank(b);
        // Within one rank, numbered ports sort by number and unnumbered ones by device name.
        return a.comNumber != 0 ? a.comNumber < b.comNumber : a.device < b.device;
    });
    return found;
}

QString comPortsMessage(const std::vector<FoundPort>& ports) {
    if (ports.empty()) return QStringLiteral("No COM ports in use detected");
    QStringList named;
    QStringList unnumbered;
    for (const FoundPort& p : ports) {
        if (p.comNumber > 0)
            named << QStringLiteral("COM%1").arg(p.comNumber);
        else
            unnumbered << p.device;
    }
    QString text;
    if (!named.isEmpty())
        text = QStringLiteral("Found these COM ports in use: ") + named.join(QStringLiteral(", ")) +
               QStringLiteral("\n\r(These MAY have meters attached!)");
    if (!unnumbered.isEmpty()) {
        // Parts and names are separated by "\n\r", as in the first part's text.
        if (!text.isEmpty()) text += QStringLiteral("\n\r");
        text += QStringLiteral("Serial lines without a COM number - to use one, choose it and "
                               "assign it to a COM number:\n\r") +
                unnumbered.join(QStringLiteral("\n\r"));
    }
    return text;
}
