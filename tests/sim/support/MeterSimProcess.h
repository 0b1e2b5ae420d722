#pragma once
// meter-sim started for one test: waits for its "ready" line (never sleeps), knows its
// endpoints, talks to its control socket, and stops it with SIGTERM.

#include <QLocalSocket>
#include <QMap>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

// A loopback address (127.1.x.y) of the running test's own, k-th of its kind: tests whose
// simulated adapters listen on fixed ports (the NET485 set-up port 9999) can then run side by
// side.
QString loopbackForThisTest(int k = 0);

class MeterSimProcess {
public:
    // Starts meter-sim with these arguments plus a control socket.
    explicit MeterSimProcess(const QStringList& arguments);
    ~MeterSimProcess();

    bool ready() const { return ready_; }
    // Standard error and output so far, for failure messages.
    QString diagnostics() const;

    quint16 tcpPort(const QString& address) const { return endpoint("tcp", address).toUShort(); }
    quint16 telnetPort(const QString& address) const {
        return endpoint("telnet", address).toUShort();
    }
    quint16 smsPort() const { return endpoint("sms", "127.0.0.1").toUShort(); }
    QString ptySlave(const QString& adapter) const {
        return endpoint("pty", adapter).section(' ', 0, 0);
    }

    // Sends one control command and returns its answer line.
    QString command(const QString& line);
    // Waits for a line of standard output that starts with prefix; returns it, or empty.
    QString waitForLine(const QString& prefix, int timeoutMs = 10000);
    // SIGTERM, then the exit code (-1 when it did not end by itself).
    int terminate();

    static QString binary();

private:
    QString endpoint(const QString& kind, const QString& name) const;
    bool readLine(QString& line, int timeoutMs);

    QTemporaryDir dir_;
    QProcess process_;
    QLocalSocket control_;
    QStringList seen_;
    QMap<QString, QString> endpoints_; // "kind name" -> the rest of the line
    bool ready_ = false;
};
