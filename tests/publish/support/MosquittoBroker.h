#pragma once
// A real mosquitto broker for one test: on a loopback address and a free port, logins checked
// against a password file, optionally TLS with a certificate signed by a test CA, and
// persistence in its own folder so a restart keeps sessions and retained messages. Ready once
// its port takes connections (polled, never slept for); stopped with SIGTERM.

#include "publish/MqttSettings.h"

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

class MosquittoBroker {
public:
    struct Options {
        QString address = QStringLiteral("127.0.0.81");
        QString user = QStringLiteral("corvane");
        QString password = QStringLiteral("s3cret-Pw");
        bool tls = false;
    };
    explicit MosquittoBroker(const Options& options);
    MosquittoBroker() : MosquittoBroker(Options{}) {}
    ~MosquittoBroker();

    // Starts (or starts again) on the same address, port and folder; false with the reason
    // in log() when it did not come up.
    bool start();
    // SIGTERM, then waits for it to save its state and end.
    void stop();
    bool running() const { return process_.state() != QProcess::NotRunning; }

    const Options& options() const { return options_; }
    quint16 port() const { return port_; }
    // The test CA that signed the broker's certificate, and one that signed nothing of it.
    QString caFile() const;
    QString otherCaFile() const;
    QString log();

    // A port on address that nothing listens on (for a broker that is never there).
    static quint16 freePort(const QString& address);

private:
    bool prepare();

    Options options_;
    QTemporaryDir dir_;
    QProcess process_;
    quint16 port_ = 0;
    QByteArray output_;
};

// Settings that publish to this broker under topic, with its login.
MqttSettings settingsFor(const MosquittoBroker& broker, const QString& topic);
