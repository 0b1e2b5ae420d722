#pragma once
// The simulated meter network: adapters (a serial port "COMn" or a network adapter's
// address) with their meters, the simulated clock, and the answer each request gets.

#include "sim/SimMeter.h"
#include "sim/SimProtocol.h"

#include <QElapsedTimer>
#include <QString>

#include <memory>
#include <vector>

// What the line carries back for one request.
struct SimAnswer {
    bool silent = true;
    int delayMs = 0;
    int unit = 0;
    QByteArray pdu;                      // function code and data
    FaultKind framing = FaultKind::None; // BadCrc, Stale, Garbage or Cut, left to the transport
    SimMeter* meter = nullptr;           // counts the reply once it is sent
};

struct SimAdapter {
    QString name; // "COM3" or "127.0.0.5"
    bool serial = false;
    bool rtuFrames = false; // a network adapter passing RTU frames through unchanged
    bool gone = false;
    std::vector<std::unique_ptr<SimMeter>> meters;
    std::vector<int> asked;       // the meter numbers asked, present or not, once each, in order
    int connections = 0;          // connections a network adapter accepted
    bool closeAfterReply = false; // a network adapter taking one request per connection
    SimMeter* meter(int number) const;
};

class SimNetwork {
public:
    static constexpr int RenumberAddress = 247;

    // stepMs 0 keeps the clock at startStep.
    SimNetwork(quint32 seed, int stepMs, qint64 startStep);

    void addMeter(const QString& adapter, int number, const MeterModel& model);
    // The network adapter at this address, made if need be, speaks RTU frames.
    void passRtuFrames(const QString& adapter);
    SimAdapter* adapter(const QString& name);
    const std::vector<std::unique_ptr<SimAdapter>>& adapters() const { return adapters_; }

    qint64 step() const;
    // Stops the clock at the given step.
    void freezeAt(qint64 step);

    SimAnswer answer(const QString& adapterName, const SimRequest& request);

private:
    QByteArray handle(SimMeter& meter, const SimRequest& request, bool renumbering) const;

    quint32 seed_;
    int stepMs_;
    qint64 startStep_;
    QElapsedTimer clock_;
    std::vector<std::unique_ptr<SimAdapter>> adapters_;
};
