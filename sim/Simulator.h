#pragma once
// The whole simulator: the meter network and every endpoint it serves (ptys, Modbus/TCP
// adapters, set-up ports, the SMS gateway stand-in, the control socket), and the control
// commands that change it while it runs.

#include "sim/PtyPort.h"
#include "sim/SimNetwork.h"
#include "sim/SimOptions.h"
#include "sim/SmsGateway.h"
#include "sim/TcpAdapter.h"
#include "sim/TelnetStandIn.h"

#include <QLocalServer>
#include <QObject>
#include <QStringList>

#include <memory>
#include <vector>

class Simulator : public QObject {
    Q_OBJECT
public:
    explicit Simulator(SimOptions options);
    ~Simulator() override;

    // Loads the meters and opens every endpoint; the error says what failed.
    bool start(QString* error);
    // One line per endpoint, as printed at start-up.
    const QStringList& endpoints() const { return endpoints_; }
    // Runs one control command and returns its one-line answer ("ok ..." or "error ...").
    QString command(const QString& line);

signals:
    void quitRequested();
    // A line for standard output (set-up sessions).
    void report(const QString& line);

private:
    QString fault(const QStringList& args);
    QString goneOrBack(const QString& adapter, bool gone);
    SimMeter* meter(const QString& adapter, const QString& number, QString* error);
    void acceptControl();

    SimOptions options_;
    SimNetwork network_;
    std::vector<std::unique_ptr<PtyPort>> ptys_;
    std::vector<std::unique_ptr<TcpAdapter>> tcp_;
    std::vector<std::unique_ptr<TelnetStandIn>> telnet_;
    std::unique_ptr<SmsGateway> sms_;
    QLocalServer control_;
    QStringList endpoints_;
};
