#pragma once
// The simulator's command line.

#include <QString>
#include <QStringList>

#include <optional>

struct SimOptions {
    QString library;    // CVML.txt
    QString config;     // AdConfig.txt
    QStringList meters; // ADAPTER:NUMBER[:MPID]
    QStringList faults; // ADAPTER:METER:KIND[:ARG]
    int tcpPort = 502;
    bool oneRequestAtATime = false; // each network adapter: one request on its line at a time
    QStringList rtuAdapters;        // network adapters that pass RTU frames through
    QString ptyLink;                // PREFIX: "COMn" is linked at PREFIX + n
    int telnetPort = 9999;
    QString telnetVersion = QStringLiteral("3.3");
    int telnetIdleMs = 1000;
    QString telnetLog;
    int smsPort = -1; // -1: no gateway
    QString smsAddress = QStringLiteral("127.0.0.1");
    QString smsLog;
    QString control; // control socket path
    quint32 seed = 1;
    int stepMs = 1000; // 0: values stay at start-step
    qint64 startStep = 0;
};

// Parses the arguments (without the program name). On failure or --help, nothing is
// returned and message holds the error or the help text; helpShown tells which.
std::optional<SimOptions> parseSimOptions(const QStringList& arguments, QString* message,
                                          bool* helpShown);
