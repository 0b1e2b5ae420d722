/*
 * Starts a libmodbus or pymodbus server and waits for its "ready" line, whose second word is the
 * port: "ready 5020" gives 5020.
 */
#include "sim/support/PeerProcess.h"

#include "support/TestPaths.h"

PeerProcess::PeerProcess(const QString& peer, const QString& kind, const QString& where,
                         const QString& units) {
    const QStringList args{kind, where, units};
    if (peer == "libmodbus") {
        // A libmodbus TCP server gets only kind and address; the units are dropped.
        process_.start(buildBinary("libmodbus_server"), kind == "tcp" ? args.mid(0, 2) : args);
    } else {
        process_.start("/usr/bin/python3",
                       QStringList{sourceFile("tests/comms/peers/pymodbus_server.py")} + args);
    }
    // Gives up after 15 s without output; ready then stays false.
    while (process_.waitForReadyRead(15000)) {
        if (!process_.canReadLine()) continue;
        const QString line = QString::fromLocal8Bit(process_.readLine()).trimmed();
        if (line.startsWith("ready")) {
            port = line.section(' ', 1, 1).toUShort();
            ready = true;
            break;
        }
    }
}

PeerProcess::~PeerProcess() {
    process_.kill();
    process_.waitForFinished();
}
