#pragma once
// What a link tells of its exchanges, by the kind of line it runs on. A serial port tells
// why it could not be opened and what went wrong with a register write; a failed reading
// is the logging round's to record. A network adapter also tells, once per outage, each
// request it could not send or got no good answer to, with the bytes sent and received.
// Both go through the shared once-per-outage reports; a request refused goes to the user.

#include "base/AppContext.h"
#include "comms/AdapterAddress.h"
#include "comms/Channel.h"
#include "comms/CommsReports.h"
#include "comms/ExchangeObserver.h"

class SerialReports : public ExchangeObserver {
public:
    SerialReports(CommsReports& reports, AdapterAddress address, const Channel& channel)
        : reports_(reports), address_(std::move(address)), channel_(channel) {}
    void opened(bool ok) override;
    void exchanged(const ExchangeReport& report) override;

private:
    CommsReports& reports_;
    AdapterAddress address_;
    const Channel& channel_;
};

class NetworkReports : public ExchangeObserver {
public:
    NetworkReports(AppContext& ctx, CommsReports& reports, AdapterAddress address, int replyMs)
        : ctx_(ctx), reports_(reports), address_(std::move(address)), replyMs_(replyMs) {}
    void opened(bool ok) override;
    void exchanged(const ExchangeReport& report) override;

private:
    void reportLength(const QString& source, int meter, int expected, int returned);
    void report64000(const ExchangeReport& report);

    AppContext& ctx_;
    CommsReports& reports_;
    AdapterAddress address_;
    int replyMs_;
};
