#pragma once
// The communications object: opens links to adapters — the one place where the kind of
// adapter decides the framing and the channel — and keeps what all of them share (the
// once-per-outage messages, the TCP transaction numbers). What the links tell comes here;
// what is meant for the user goes on to onRefused. A meter exchange never throws. GUI
// thread only.

#include "base/AppContext.h"
#include "comms/AdapterAddress.h"
#include "comms/CommsReports.h"
#include "comms/DeviceValue.h"
#include "comms/ExchangeObserver.h"
#include "comms/MeterLink.h"
#include "comms/TcpLink.h"

#include <QString>

#include <functional>
#include <memory>

class TZLMLoggerCoreForm : private ExchangeObserver {
public:
    explicit TZLMLoggerCoreForm(AppContext& ctx);
    ~TZLMLoggerCoreForm();

    // Opens the adapter at this address with the time-outs the model holds now; the link
    // says whether it is open and why not.
    std::unique_ptr<MeterLink> open(const AdapterAddress& address);
    std::unique_ptr<MeterLink> open(const Ad& ad) {
        return open(AdapterAddress::of(ad, ctx_.site));
    }
    std::unique_ptr<MeterLink> open(const QString& address) {
        return open(AdapterAddress::parse(address, ctx_.site));
    }

    // The value of meter Ads[I].Number[J] from OtherMeters.txt, or the no-value marker.
    // When the file cannot be read, fileError (if given) says why.
    float getValuesOTH(int I, int J, QString* fileError = nullptr);

    // The flow units a meter on the link reports (input register 3, high byte): 0 to 2, or
    // -1 when it cannot tell.
    int CheckForUS(MeterLink& link, int MyMeterNo);

    int& MessageNo;         // transaction number of the next TCP request, 0 to 255
    int& MessageNoReturned; // transaction number the last TCP reply echoed

    CommsReports& reports() { return reports_; }
    // The end of a logging run: how often the messages of outages still open repeated.
    void reportHeldMessages() { reports_.reportHeld(); }
    // The end of a search (the automatic scan), whose requests went to numbers that are no
    // meters: what failed then is no outage, and nothing of it is told later.
    void forgetOutages() { reports_.forget(); }

    // A request a link refused (a register write of a value above 246, or one that could
    // not be sent), for the application to show the user; nothing is shown without it.
    std::function<void(const QString&)> onRefused;

private:
    void answered(const QString& source) override { reports_.answered(source); }
    void failedOnce(const QString& source, const QString& kind, const QString& text,
                    const QString& detail, ErrorLevel level) override {
        reports_.once(source, kind, text, detail, level);
    }
    void failed(const QString& text, const QString& detail, ErrorLevel level) override;
    void refused(const QString& text) override {
        if (onRefused) onRefused(text);
    }

    AppContext& ctx_;
    CommsReports reports_;
    TcpTransactions transactions_;
};
