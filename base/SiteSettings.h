#pragma once
// Corvane.ini in the machine-wide data folder: the platform choices and built-in
// constants a site may change. A missing file or key means the default; a value that is
// there but unusable means the default too, and is noted in `problems`.

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTime>

// [Report]: how the consumption report divides the day and prices the air.
struct ReportSettings {
    // Shifts: up to four start times a day, in order.
    QList<QTime> shiftStarts{QTime(6, 0), QTime(14, 0), QTime(22, 0)};
    // Non-production hours of every day (from == to: none); they may wrap past midnight.
    QTime nonProductionFrom{0, 0};
    QTime nonProductionTo{0, 0};
    bool weekendNonProduction = false; // Saturday and Sunday wholly non-production
    double pricePer1000 = 0;           // per 1000 volume units
    double energyPrice = 0;            // per kWh
    double specificPower = 0;          // kWh per 1000 volume units
    // 0: no cost. A price per 1000 units wins over the energy price.
    double costPer1000() const {
        return pricePer1000 > 0 ? pricePer1000 : energyPrice * specificPower;
    }
};

class SiteSettings {
public:
    static SiteSettings load(const QString& progDataDir);
    // The bit rates a serial port can be set to.
    static bool isSupportedBaud(int baud);
    static QList<int> supportedBauds();

    // One line per unusable value: the key, the value and the default used instead.
    QStringList problems;

    // [SerialPorts] COMn: the device behind "COMn" (n is one-based).
    QString serialDevice(int comNumber) const;
    // The COMn entries Corvane.ini has, by n.
    const QMap<int, QString>& mappedSerialDevices() const { return serialDevices_; }
    // Puts a device behind COMn; an empty one gives COMn its default again.
    void setSerialDevice(int comNumber, const QString& device);
    int baud = 9600; // [SerialPorts] Baud: the bit rate of baud code 5

    int modbusTcpPort = 502; // [ModbusTcp] Port
    QString altPortAddress;  // [ModbusTcp] AltPortAddress: the one adapter on AltPort
    int altPort = 503;       // [ModbusTcp] AltPort
    int tcpPortFor(const QString& address) const;

    // [Pauses] <adapter address>: the quiet time (ms) an adapter needs after each exchange
    // before the next request, by its address ("COM4", "192.168.1.20"); 0 when not set.
    int pauseAfterReply(const QString& address) const {
        return pauses_.value(address.toUpper(), 0);
    }
    // An empty or 0 pause removes the adapter's key.
    void setPauseAfterReply(const QString& address, int ms);

    // Writes where the meters are ([SerialPorts] COMn and Baud, [ModbusTcp] Port,
    // AltPortAddress and AltPort, [Pauses]) into Corvane.ini in progDataDir, keeping the file's
    // other keys; false when the file could not be written.
    bool saveMeterLocations(const QString& progDataDir) const;

    QString defaultPassword = QStringLiteral("Quintarbel"); // [Security] DefaultPassword
    quint16 settingsKey = 0x5A3C;                           // [Security] SettingsKey
    quint16 passwordKey = 0x3C96;                           // [Security] PasswordKey
    quint16 multiplier = 52845;                             // [Security] Multiplier
    quint16 addend = 22719;                                 // [Security] Addend

    // [SmsGateway] Url, UserName, Password: the program's own gateway account.
    QString smsUrl = QStringLiteral("http://bulksms.vsms.net:5567/eapi/submission/send_sms/2/2.0");
    QString smsUserName = QStringLiteral("PlantOpsAcc");
    QString smsPassword = QStringLiteral("Vrandolk37");

    // [Logging] AdaptersInTurn: poll the adapters one after another, as the program once
    // did, for adapters that share one line in a way the program cannot see.
    bool adaptersInTurn = false;

    ReportSettings report;
    // Writes `report` into Corvane.ini's [Report] in progDataDir, keeping the file's other
    // keys; false when the file could not be written.
    bool saveReport(const QString& progDataDir) const;

private:
    QMap<int, QString> serialDevices_; // [SerialPorts] COMn entries by n
    QMap<QString, int> pauses_;        // [Pauses] by adapter address
};
