#pragma once
// An independent Modbus server from Debian's packages, started for one test: libmodbus
// (our small program around it) or pymodbus (a Python script). Ready once it printed "ready".

#include <QProcess>
#include <QString>

class PeerProcess {
public:
    // peer "libmodbus" or "pymodbus"; kind "tcp" (Modbus/TCP), "rtu" (on a serial device) or
    // "rtu-tcp" (RTU frames over TCP, pymodbus only); where: an address for TCP, a device for
    // RTU; units: the unit numbers that answer, comma-separated (a libmodbus TCP server
    // answers all).
    PeerProcess(const QString& peer, const QString& kind, const QString& where,
                const QString& units);
    ~PeerProcess();
    QString errors() { return QString::fromLocal8Bit(process_.readAllStandardError()); }
    bool ready = false;
    quint16 port = 0;

private:
    QProcess process_;
};
