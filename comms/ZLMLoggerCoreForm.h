#pragma once
// The communications object: makes links to adapters — the one place where the kind of
// adapter decides the framing, the channel and what is reported — and keeps what all of
// them share (the once-per-outage messages, the TCP transaction numbers). A meter exchange
// never throws. GUI thread only.

#include "base/AppContext.h"
#include "comms/AdapterAddress.h"
#include "comms/CommsReports.h"
#include "comms/LineMonitor.h"
#include "comms/MbapFraming.h"
#include "comms/MeterLink.h"

#include <QString>

#include <memory>

class TZLMLoggerCoreForm {
public:
    explicit TZLMLoggerCoreForm(AppContext& ctx);
    ~TZLMLoggerCoreForm();

    // A link to the adapter at this address with the time-outs the model holds now, its
    // line not yet opened.
    std::unique_ptr<MeterLink> link(const AdapterAddress& address);
    // The same, opened (waiting for a connection): the link says whether it is open and why
    // not.
    std::unique_ptr<MeterLink> open(const AdapterAddress& address);
    std::unique_ptr<MeterLink> open(const Ad& ad) {
        return open(AdapterAddress::of(ad, ctx_.site));
    }
    std::unique_ptr<MeterLink> open(const QString& address) { return open(where(address)); }
    // An address as typed: the configured adapter at it, whose type tells a network
    // adapter's framing; else as the text says.
    AdapterAddress where(const QString& address) const;

    // The flow units a meter on the link reports (input register 3, high byte): 0 to 2, or
    // -1 when it cannot tell.
    int CheckForUS(MeterLink& link, int MyMeterNo);

    CommsReports& reports() { return reports_; }
    TcpTransactions& transactions() { return transactions_; }
    // Every exchange of every link made here, counted per meter and kept as frames.
    LineMonitor& monitor() { return monitor_; }
    // The end of a logging run: how often the messages of outages still open repeated.
    void reportHeldMessages() { reports_.reportHeld(); }
    // The end of a search (the automatic scan), whose requests went to numbers that are no
    // meters: what failed then is no outage, and nothing of it is told later.
    void forgetOutages() { reports_.forget(); }

private:
    AppContext& ctx_;
    CommsReports reports_;
    TcpTransactions transactions_;
    LineMonitor monitor_;
};
