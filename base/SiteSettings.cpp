/*
 * Reads Corvane.ini through IniFile into a SiteSettings that starts from its built-in defaults.
 * Each key that parses and passes its range check replaces its default. One that is present but
 * unusable leaves the default and adds a line to problems naming the key, its text and the value
 * kept. The two save calls reload the current file and overwrite only the keys they own, then
 * write it back, so every other key in the file survives.
 */
#include "base/SiteSettings.h"

#include "base/IniFile.h"

#include <QDir>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace {
const QString kSerial = QStringLiteral("SerialPorts");
const QString kTcp = QStringLiteral("ModbusTcp");
const QString kSecurity = QStringLiteral("Security");
const QString kPauses = QStringLiteral("Pauses");
const QString kReport = QStringLiteral("Report");
// The longest [Pauses] value accepted, in ms (one minute); anything above it is reported and read
// as 0.
constexpr int kLongestPause = 60000;

// The bit rates the serial layer can set.
constexpr std::array<int, 8> kBauds{1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};

// A TCP port number; 0 is rejected along with anything past 16 bits.
bool isPort(qlonglong v) {
    return v >= 1 && v <= 65535;
}
// A value that fits in 16 bits, so the quint16 cast in load loses nothing.
bool isKey(qlonglong v) {
    return v >= 0 && v <= 0xFFFF;
}
// "hh:mm", a valid time of day.
std::optional<QTime> timeOfDay(const QString& text) {
    const QTime t = QTime::fromString(text.trimmed(), QStringLiteral("hh:mm"));
    return t.isValid() ? std::optional<QTime>(t) : std::nullopt;
}

// Each [Report] key that is absent or empty leaves its ReportSettings default; only a usable value
// replaces it.
void loadReport(const IniFile& ini, ReportSettings& r, QStringList& problems) {
    const QString& section = kReport;
    auto unusable = [&](const QString& key, const QString& text, const QString& used) {
        problems << IniFile::unusable(section, key, text, used);
    };
    const QString shifts = ini.value(section, QStringLiteral("Shifts")).trimmed();
    if (!shifts.isEmpty()) {
        QList<QTime> starts;
        for (const QString& part : shifts.split(QChar(',')))
            if (const auto t = timeOfDay(part)) starts << *t;
        // Sorting and removing duplicates means any part that failed to parse, or repeated a time,
        // makes the count differ from the raw split. For example, "06:00,14:00,06:00" gives 2
        // starts for 3 parts, and "06:00," gives 1 for 2; both are reported and the default shifts
        // are kept.
        std::sort(starts.begin(), starts.end());
        starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
        if (starts.isEmpty() || starts.size() > 4 ||
            starts.size() != shifts.split(QChar(',')).size())
            unusable(QStringLiteral("Shifts"), shifts, QStringLiteral("06:00,14:00,22:00"));
        else
            r.shiftStarts = starts;
    }
    const QString hours = ini.value(section, QStringLiteral("NonProduction")).trimmed();
    if (!hours.isEmpty()) {
        // Exactly one '-' is required. "22:00-06:00" is kept as from 22:00 to 06:00, a span that
        // wraps past midnight, and equal ends mean no hours.
        const QStringList ends = hours.split(QChar('-'));
        const auto from = ends.size() == 2 ? timeOfDay(ends[0]) : std::nullopt;
        const auto to = ends.size() == 2 ? timeOfDay(ends[1]) : std::nullopt;
        if (from && to) {
            r.nonProductionFrom = *from;
            r.nonProductionTo = *to;
        } else {
            unusable(QStringLiteral("NonProduction"), hours, QStringLiteral("none"));
        }
    }
    const QString weekend = ini.value(section, QStringLiteral("WeekendNonProduction")).trimmed();
    // Only "true" or "false" in any case are accepted; empty keeps false, and any other text is
    // reported.
    if (weekend.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0)
        r.weekendNonProduction = true;
    else if (!weekend.isEmpty() && weekend.compare(QStringLiteral("false"), Qt::CaseInsensitive))
        unusable(QStringLiteral("WeekendNonProduction"), weekend, QStringLiteral("false"));
    // Empty leaves the default 0; text that is not a number, or a negative or non-finite value, is
    // reported.
    auto price = [&](const QString& key, double& value) {
        const QString text = ini.value(section, key).trimmed();
        if (text.isEmpty()) return;
        bool ok = false;
        const double v = text.toDouble(&ok);
        if (ok && v >= 0 && std::isfinite(v))
            value = v;
        else
            unusable(key, text, QStringLiteral("0"));
    };
    price(QStringLiteral("PricePer1000"), r.pricePer1000);
    price(QStringLiteral("EnergyPrice"), r.energyPrice);
    price(QStringLiteral("SpecificPower"), r.specificPower);
}

QString iniPath(const QString& progDataDir) {
    return QDir(progDataDir).filePath(QStringLiteral("Corvane.ini"));
}
} // namespace

// A linear search of the eight entries in kBauds.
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
        // Only keys of the form "COM<number>" count. "COM4" gives 4, while "COM", "COMx" and other
        // keys such as Baud are skipped.
        const int n = key.mid(3).toInt(&ok);
        if (!key.startsWith(QStringLiteral("COM"), Qt::CaseInsensitive) || !ok) continue;
        const QString device = ini.value(kSerial, key).trimmed();
        // An empty device is not stored, so serialDevice(n) here already gives the platform
        // default that the problem line names as used.
        if (device.isEmpty())
            s.problems << IniFile::unusable(kSerial, key, device, s.serialDevice(n));
        else
            s.serialDevices_.insert(n, device);
    }
    // For example, Baud=19200 is taken, while Baud=14400 is reported and 9600 is kept.
    s.baud = ini.number(
        kSerial, QStringLiteral("Baud"), s.baud,
        [](qlonglong v) { return isSupportedBaud(static_cast<int>(v)); }, s.problems);
    s.modbusTcpPort = ini.number(kTcp, QStringLiteral("Port"), s.modbusTcpPort, isPort, s.problems);
    s.altPortAddress = ini.value(kTcp, QStringLiteral("AltPortAddress"));
    s.altPort = ini.number(kTcp, QStringLiteral("AltPort"), s.altPort, isPort, s.problems);
    for (const QString& key : ini.keys(kPauses)) {
        // An unusable pause is read as 0, and setPauseAfterReply drops a 0, so the adapter ends up
        // with no pause.
        const int ms = ini.number(
            kPauses, key, 0, [](qlonglong v) { return v >= 0 && v <= kLongestPause; }, s.problems);
        s.setPauseAfterReply(key, ms);
    }
    s.defaultPassword = ini.value(kSecurity, QStringLiteral("DefaultPassword"), s.defaultPassword);
    // Keys are decimal or 0x… hexadecimal.
    auto key16 = [&](const QString& key, quint16 def) {
        return static_cast<quint16>(ini.number(kSecurity, key, def, isKey, s.problems, 0));
    };
    // Each of these falls back to its own default from the declaration when the key is missing or
    // out of range.
    s.settingsKey = key16(QStringLiteral("SettingsKey"), s.settingsKey);
    s.passwordKey = key16(QStringLiteral("PasswordKey"), s.passwordKey);
    s.multiplier = key16(QStringLiteral("Multiplier"), s.multiplier);
    s.addend = key16(QStringLiteral("Addend"), s.addend);
    const QString gateway = QStringLiteral("SmsGateway");
    s.smsUrl = ini.value(gateway, QStringLiteral("Url"), s.smsUrl);
    s.smsUserName = ini.value(gateway, QStringLiteral("UserName"), s.smsUserName);
    s.smsPassword = ini.value(gateway, QStringLiteral("Password"), s.smsPassword);
    // The same true/false rule as WeekendNonProduction in [Report].
    const QString inTurn = ini.value(QStringLiteral("Logging"), QStringLiteral("AdaptersInTurn"));
    if (inTurn.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0)
        s.adaptersInTurn = true;
    else if (!inTurn.isEmpty() && inTurn.compare(QStringLiteral("false"), Qt::CaseInsensitive) != 0)
        s.problems << IniFile::unusable(QStringLiteral("Logging"), QStringLiteral("AdaptersInTurn"),
                                        inTurn, QStringLiteral("false"));
    loadReport(ini, s.report, s.problems);
    return s;
}

// COM numbers are one-based and the Unix devices zero-based: COM4 falls back to "/dev/ttyS3", or
// to "COM4" on Windows.
QString SiteSettings::serialDevice(int comNumber) const {
    const QString device = serialDevices_.value(comNumber);
    if (!device.isEmpty()) return device;
#ifdef Q_OS_WIN
    return QStringLiteral("COM%1").arg(comNumber);
#else
    return QStringLiteral("/dev/ttyS%1").arg(comNumber - 1);
#endif
}

// With no AltPortAddress every adapter uses modbusTcpPort. Otherwise only an address equal to it,
// compared case-sensitively, gets altPort.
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
    // Keys are kept trimmed and upper-cased, which is the form pauseAfterReply and
    // saveMeterLocations look them up in.
    const QString key = address.trimmed().toUpper();
    if (ms > 0)
        pauses_.insert(key, ms);
    else
        pauses_.remove(key);
}

bool SiteSettings::saveMeterLocations(const QString& progDataDir) const {
    const QString path = iniPath(progDataDir);
    IniFile ini = IniFile::load(path);
    // COMn keys in the file with no entry in serialDevices_ are removed first, so a device cleared
    // through setSerialDevice leaves the file too.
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
    // File keys are matched upper-cased against pauses_, so a pause that was removed or set to 0
    // disappears from [Pauses].
    for (const QString& key : ini.keys(kPauses))
        if (!pauses_.contains(key.toUpper())) ini.remove(kPauses, key);
    for (auto it = pauses_.begin(); it != pauses_.end(); ++it)
        ini.setValue(kPauses, it.key(), QString::number(it.value()));
    // The folder is created before the save; if that fails, nothing is written and false is
    // returned.
    return QDir().mkpath(progDataDir) && ini.save(path);
}

bool SiteSettings::saveReport(const QString& progDataDir) const {
    const QString path = iniPath(progDataDir);
    IniFile ini = IniFile::load(path);
    const QString hhmm = QStringLiteral("hh:mm");
    QStringList shifts;
    for (const QTime& t : report.shiftStarts)
        shifts << t.toString(hhmm);
    // An empty shift list is written as an empty value, which load treats as absent, so it reads
    // back as the default three shifts.
    ini.setValue(kReport, QStringLiteral("Shifts"), shifts.join(QChar(',')));
    // Equal times mean no non-production hours; removing the key lets load keep its 00:00–00:00
    // default.
    if (report.nonProductionFrom == report.nonProductionTo)
        ini.remove(kReport, QStringLiteral("NonProduction"));
    else
        ini.setValue(kReport, QStringLiteral("NonProduction"),
                     report.nonProductionFrom.toString(hhmm) + QChar('-') +
                         report.nonProductionTo.toString(hhmm));
    ini.setValue(kReport, QStringLiteral("WeekendNonProduction"),
                 report.weekendNonProduction ? QStringLiteral("true") : QStringLiteral("false"));
    // QString::number writes six significant digits, so a price with more digits is rounded in the
    // file.
    ini.setValue(kReport, QStringLiteral("PricePer1000"), QString::number(report.pricePer1000));
    ini.setValue(kReport, QStringLiteral("EnergyPrice"), QString::number(report.energyPrice));
    ini.setValue(kReport, QStringLiteral("SpecificPower"), QString::number(report.specificPower));
    return QDir().mkpath(progDataDir) && ini.save(path);
}
