#pragma once
// The communications object: opens links to adapters — the one place where the kind of
// adapter decides the transport — and keeps what all of them share (the once-per-outage
// messages, the TCP transaction numbers). The calls the program has always had (connect,
// getValue, getValuesIP, SetRegister1 on the one-element request list) remain as thin
// layers over the links. A meter exchange never throws. GUI thread only.

#include "base/AppContext.h"
#include "comms/AdapterAddress.h"
#include "comms/CommsReports.h"
#include "comms/DeviceValue.h"
#include "comms/MeterLink.h"
#include "comms/TcpLink.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class TZLMLoggerCoreForm {
public:
    explicit TZLMLoggerCoreForm(AppContext& ctx);
    ~TZLMLoggerCoreForm();

    // Opens the adapter at this address; the link says whether it is open and why not.
    // The adapter being polled (COMTCP with Port or IPAddress) is set here and nowhere else.
    std::unique_ptr<MeterLink> open(const AdapterAddress& address);
    std::unique_ptr<MeterLink> open(const Ad& ad) {
        return open(AdapterAddress::of(ad, ctx_.site));
    }
    std::unique_ptr<MeterLink> open(const QString& address) {
        return open(AdapterAddress::parse(address, ctx_.site));
    }

    // Opens and configures serial port TempPort (0 is COM1); the caller closes it with the
    // serial library. False, with a counted message for the known causes, when it cannot.
    bool ConnectToPort(int TempPort);
    // A connection to the network adapter at IPAddress, kept for getValuesIP.
    bool ConnectToIP(const QString& IPAddress);
    // Closes the connection ConnectToIP made, if any. Always true.
    bool DisConnectIP(const QString& IPAddress = QString());
    // A reading of Devices[0] on serial port Port: the value of a one-register reading,
    // else the no-value marker (two-register results are in the record only).
    int getValue(std::vector<TDevice_Value>& Devices);
    // A reading, or function-6 write, of Devices[0] through the adapter ConnectToIP opened.
    void getValuesIP(std::vector<TDevice_Value>& Devices);
    // The value of meter Ads[I].Number[J] from OtherMeters.txt, or the no-value marker.
    // When the file cannot be read, fileError (if given) says why.
    float getValuesOTH(int I, int J, QString* fileError = nullptr);
    // Writes Value (0 to 246) into a register over the open serial port Port: Value when
    // the meter echoed the request, else the no-value marker.
    int SetRegister1(int MeterNumber, int RegisterNumber, int Value);

    // The flow units a meter on the link reports (input register 3, high byte): 0 to 2, or
    // -1 when it cannot tell.
    int CheckForUS(MeterLink& link, int MyMeterNo);

    // The one-element request list of the calls of old.
    std::vector<TDevice_Value> Device_Value{1};

    int& MessageNo;         // transaction number of the next TCP request, 0 to 255
    int& MessageNoReturned; // transaction number the last TCP reply echoed

    CommsReports& reports() { return reports_; }
    // The end of a logging run: how often the messages of outages still open repeated.
    void reportHeldMessages() { reports_.reportHeld(); }
    // The end of a search (the automatic scan), whose requests went to numbers that are no
    // meters: what failed then is no outage, and nothing of it is told later.
    void forgetOutages() { reports_.forget(); }

private:
    AppContext& ctx_;
    CommsReports reports_;
    TcpTransactions transactions_;
    std::unique_ptr<TcpLink> ipLink_; // the connection ConnectToIP made
};
