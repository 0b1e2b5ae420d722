/*
 * Reads the ini file in the program-data folder into a SiteSettings; each key missing or
 * unreadable keeps the value the struct starts with. It also answers which serial device and which
 * TCP port an adapter uses.
 */
#include "app/SiteSettings.h"

#include "app/IniFile.h"

#include <QDir>

namespace {
quint16 key16(const IniFile& ini, const QString& key, quint16 def) {
    const QString text = ini.value(QStringLiteral("Security"), key);
    bool ok = false;
    // With base 0 a leading 0 is read as octal as well.
    const uint v = text.toUInt(&ok, 0); // decimal, or 0x… hexadecimal
    // Text that does not parse, or a value over 65535, keeps def.
    return ok && v <= 0xFFFF ? static_cast<quint16>(v) : def;
}
} // namespace

SiteSettings SiteSettings::load(const QString& progDataDir) {
    SiteSettings s;
    const IniFile ini = IniFile::load(QDir(progDataDir).filePath(QStringLiteral("Corvane.ini")));
    for (const QString& key : ini.keys(QStringLiteral("SerialPorts"))) {
        bool ok = false;
        // "COM3" or "com3" maps number 3 to its device. A key whose tail is not a number, such as
        // "Baud", fails the ok check and is skipped.
        const int n = key.mid(3).toInt(&ok);
        if (key.startsWith(QStringLiteral("COM"), Qt::CaseInsensitive) && ok)
            s.serialDevices_.insert(n, ini.value(QStringLiteral("SerialPorts"), key));
    }
    s.baud = ini.intValue(QStringLiteral("SerialPorts"), QStringLiteral("Baud"), s.baud);
    s.modbusTcpPort = ini.intValue(QStringLiteral("ModbusTcp"), QStringLiteral("Port"), s.modbusTcpPort);
    s.altPortAddress = ini.value(QStringLiteral("ModbusTcp"), QStringLiteral("AltPortAddress"));
    s.altPort = ini.intValue(QStringLiteral("ModbusTcp"), QStringLiteral("AltPort"), s.altPort);
    s.defaultPassword = ini.value(QStringLiteral("Security"), QStringLiteral("DefaultPassword"),
                                  s.defaultPassword);
    s.settingsKey = key16(ini, QStringLiteral("SettingsKey"), s.settingsKey);
    s.passwordKey = key16(ini, QStringLiteral("PasswordKey"), s.passwordKey);
    s.multiplier = key16(ini, QStringLiteral("Multiplier"), s.multiplier);
    s.addend = key16(ini, QStringLiteral("Addend"), s.addend);
    return s;
}

// A missing or empty entry falls back to the platform's own name: COM3 is "COM3" on Windows and
// "/dev/ttyS2" elsewhere, since ttyS counts from zero.
QString SiteSettings::serialDevice(int comNumber) const {
    const QString device = serialDevices_.value(comNumber);
    if (!device.isEmpty()) return device;
#ifdef Q_OS_WIN
    return QStringLiteral("COM%1").arg(comNumber);
#else
    return QStringLiteral("/dev/ttyS%1").arg(comNumber - 1);
#endif
}

int SiteSettings::tcpPortFor(const QString& address) const {
    // Only the address equal to altPortAddress uses altPort; an empty altPortAddress matches no
    // address.
    return !altPortAddress.isEmpty() && address == altPortAddress ? altPort : modbusTcpPort;
}
