#pragma once
// A serial adapter of the simulated network: a pseudo-terminal whose slave end the
// program opens as "COMn" (optionally through a symbolic link), answering Modbus-RTU
// requests for the adapter's meters.

#include "sim/RtuLine.h"
#include "sim/SimNetwork.h"

#include <QElapsedTimer>
#include <QObject>
#include <QSocketNotifier>

#include <memory>

class PtyPort : public QObject {
    Q_OBJECT
public:
    PtyPort(SimNetwork& network, QString adapter, QString linkPath);
    ~PtyPort() override;

    // Creates the pty (and the link, replacing an older link but never a real file).
    bool open(QString* error);
    // Closes the pty, so the program sees the line hang up, and removes the link.
    void close();
    const QString& adapter() const { return adapter_; }
    const QString& slavePath() const { return slavePath_; }
    const QString& linkPath() const { return link_; }

private:
    void readable();
    void answer(const SimRequest& request);
    void send(QByteArray frame, SimMeter* meter, quint64 generation);

    SimNetwork& network_;
    QString adapter_;
    QString link_;
    QString slavePath_;
    int master_ = -1;
    int slaveHold_ = -1; // kept open so the master never reads a hang-up between clients
    std::unique_ptr<QSocketNotifier> notifier_;
    RtuLine line_;
    QElapsedTimer sinceLastByte_;
    quint64 generation_ = 0; // replies still due from a closed pty are dropped
};
