#include "base/SiteSettings.h"

#include "base/IniFile.h"

#include <QDir>

#include <algorithm>
#include <array>

namespace {
const QString kSerial = QStringLiteral("SerialPorts");
const QString kTcp = QStringLiteral("ModbusTcp");
const QString kSecurity = QStringLiteral("Security");
const QString kPauses = QStringLiteral("Pauses");
constexpr int kLongestPause = 60000;

// The bit rates the serial layer can set.
constexpr std::array<int, 8> kBauds{1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};

bool isPort(qlonglong v) {
    return v >= 1 && v <= 65535;
}
bool isKey(qlonglong v) {
    return v >= 0 && v <= 0xFFFF;
}
QString iniPath(const QString& progDataDir) {
    return QDir(progDataDir).filePath(QStringLiteral("Corvane.ini"));
}
} // namespace

bool SiteSettings::isSupportedBaud(int baud) {
    return std::find(kBauds.begin(), kBauds.end(), baud) != kBauds.end();
}

QList<int> SiteSettings::supportedBauds() {
    return QList<int>(kBauds.begin(), kBauds.end());
}

SiteSettings SiteSettings::load(const QString& progDataDir) {
    SiteSettings s;
    const IniFile ini = IniFile::load(iniPath(progDataDir));
    for (const QString& key : ini.keys(kSerial)) {
        bool ok = false;
        const int n = key.mid(3).toInt(&ok);
        if (!key.startsWith(QStringLiteral("COM"), Qt::CaseInsensitive) || !ok) continue;
        const QString device = ini.value(kSerial, key).trimmed();
        if (device.isEmpty())
            s.problems << IniFile::unusable(kSerial, key, device, s.serialDevice(n));
        else
            s.serialDevices_.insert(n, device);
    }
    s.baud = ini.number(
        kSerial, QStringLiteral("Baud"), s.baud,
        [](qlonglong v) { return isSupportedBaud(static_cast<int>(v)); }, s.problems);
    s.modbusTcpPort = ini.number(kTcp, QStringLiteral("Port"), s.modbusTcpPort, isPort, s.problems);
    s.altPortAddress = ini.value(kTcp, QStringLiteral("AltPortAddress"));
    s.altPort = ini.number(kTcp, QStringLiteral("AltPort"), s.altPort, isPort, s.problems);
    for (const QString& key : ini.keys(kPauses)) {
        const int ms = ini.number(
            kPauses, key, 0, [](qlonglong v) { return v >= 0 && v <= kLongestPause; }, s.problems);
        s.setPauseAfterReply(key, ms);
    }
    s.defaultPassword = ini.value(kSecurity, QStringLiteral("DefaultPassword"), s.defaultPassword);
    // Keys are decimal or 0x… hexadecimal.
    auto key16 = [&](const QString& key, quint16 def) {
        return static_cast<quint16>(ini.number(kSecurity, key, def, isKey, s.problems, 0));
    };
    s.settingsKey = key16(QStringLiteral("SettingsKey"), s.settingsKey);
    s.passwordKey = key16(QStringLiteral("PasswordKey"), s.passwordKey);
    s.multiplier = key16(QStringLiteral("Multiplier"), s.multiplier);
    s.addend = key16(QStringLiteral("Addend"), s.addend);
    const QString gateway = QStringLiteral("SmsGateway");
    s.smsUrl = ini.value(gateway, QStringLiteral("Url"), s.smsUrl);
    s.smsUserName = ini.value(gateway, QStringLiteral("UserName"), s.smsUserName);
    s.smsPassword = ini.value(gateway, QStringLiteral("Password"), s.smsPassword);
    const QString inTurn = ini.value(QStringLiteral("Logging"), QStringLiteral("AdaptersInTurn"));
    if (inTurn.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0)
        s.adaptersInTurn = true;
    else if (!inTurn.isEmpty() && inTurn.compare(QStringLiteral("false"), Qt::CaseInsensitive) != 0)
        s.problems << IniFile::unusable(QStringLiteral("Logging"), QStringLiteral("AdaptersInTurn"),
                                        inTurn, QStringLiteral("false"));
    return s;
}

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
    return !altPortAddress.isEmpty() && address == altPortAddress ? altPort : modbusTcpPort;
}

void SiteSettings::setSerialDevice(int comNumber, const QString& device) {
    if (device.trimmed().isEmpty())
        serialDevices_.remove(comNumber);
    else
        serialDevices_.insert(comNumber, device.trimmed());
}

void SiteSettings::setPauseAfterReply(const QString& address, int ms) {
    const QString key = address.trimmed().toUpper();
    if (ms > 0)
        pauses_.insert(key, ms);
    else
        pauses_.remove(key);
}

bool SiteSettings::saveMeterLocations(const QString& progDataDir) const {
    const QString path = iniPath(progDataDir);
    IniFile ini = IniFile::load(path);
    for (const QString& key : ini.keys(kSerial)) {
        bool ok = false;
        const int n = key.mid(3).toInt(&ok);
        if (key.startsWith(QStringLiteral("COM"), Qt::CaseInsensitive) && ok &&
            !serialDevices_.contains(n))
            ini.remove(kSerial, key);
    }
    for (auto it = serialDevices_.begin(); it != serialDevices_.end(); ++it)
        ini.setValue(kSerial, QStringLiteral("COM%1").arg(it.key()), it.value());
    ini.setValue(kSerial, QStringLiteral("Baud"), QString::number(baud));
    ini.setValue(kTcp, QStringLiteral("Port"), QString::number(modbusTcpPort));
    ini.setValue(kTcp, QStringLiteral("AltPortAddress"), altPortAddress);
    ini.setValue(kTcp, QStringLiteral("AltPort"), QString::number(altPort));
    for (const QString& key : ini.keys(kPauses))
        if (!pauses_.contains(key.toUpper())) ini.remove(kPauses, key);
    for (auto it = pauses_.begin(); it != pauses_.end(); ++it)
        ini.setValue(kPauses, it.key(), QString::number(it.value()));
    return QDir().mkpath(progDataDir) && ini.save(path);
}
