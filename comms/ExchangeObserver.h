#pragma once
// Where an exchange engine tells what happened on its link. Comms never shows anything
// itself: the reports of the link's kind of channel stand behind this, writing the
// diagnostics log once per outage and handing on what is meant for the user.

#include "comms/ModbusRequest.h"

#include <QByteArrayView>

// What one exchange came to.
struct ExchangeReport {
    const ModbusRequest& request;
    const ModbusResult& result;
    QByteArrayView sent;  // the request's bytes, when it was made
    QByteArrayView body;  // the reply's meter number and PDU, as far as it came
    bool wrote = false;   // the request went out
    bool whole = false;   // a whole reply came and was judged
    QByteArrayView reply; // the reply's bytes as they came, framing and all
    int waitedMs = -1;    // from the request going out to the end of the exchange
};

class ExchangeObserver {
public:
    virtual ~ExchangeObserver() = default;
    // The line was opened (or connected), or could not be: the channel says why.
    virtual void opened(bool ok) = 0;
    virtual void exchanged(const ExchangeReport& report) = 0;
};
