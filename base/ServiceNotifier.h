#pragma once
// Tells a service manager that started the program (systemd, a Type=notify unit) how it is
// doing, over the datagram socket it names in NOTIFY_SOCKET: READY=1 once the first round is
// logged, each round's STATUS=, WATCHDOG=1 from the event loop at half the interval in
// WATCHDOG_USEC (so a loop that is stuck stops them), and STOPPING=1 when a stop begins.
// Without NOTIFY_SOCKET nothing is sent.

#include "base/Model.h"
#include "base/RoundRecord.h"

#include <QByteArray>
#include <QObject>
#include <QTimer>

class ServiceNotifier : public QObject {
public:
    // Takes NOTIFY_SOCKET, WATCHDOG_USEC and WATCHDOG_PID from the environment and removes
    // them, so that no program started from this one speaks in its name.
    ServiceNotifier();
    ~ServiceNotifier() override;
    ServiceNotifier(const ServiceNotifier&) = delete;
    ServiceNotifier& operator=(const ServiceNotifier&) = delete;

    // A round's lines are written: the first time READY=1, each time the status.
    void roundLogged(const RoundRecord& round, const Model& m);
    // A stop has begun (Stop Log, the flag file, a signal): told once.
    void stopping();

private:
    // One datagram; never waits (a manager that does not read loses it).
    void send(const QByteArray& message);

    int fd_ = -1;
    QByteArray address_; // the socket's address as sockaddr_un bytes
    QTimer watchdog_;
    bool ready_ = false;
    bool stopping_ = false;
};
