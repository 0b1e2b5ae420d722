#pragma once
// The exchange engine: a link to an adapter that speaks Modbus over one framing and one
// channel. Each exchange builds the request, sends it, collects the reply and judges it
// with the framing, decodes the registers and tells what failed to the observer. The kind
// of adapter is only the pair it was made with (TZLMLoggerCoreForm::open).

#include "base/Platform.h"
#include "comms/Channel.h"
#include "comms/ExchangeObserver.h"
#include "comms/Framing.h"
#include "comms/MeterLink.h"

#include <memory>

class ModbusLink : public MeterLink {
public:
    // Opens the channel at once; isOpen() and error() say how that went.
    ModbusLink(AdapterAddress address, std::unique_ptr<Framing> framing,
               std::unique_ptr<Channel> channel, LinkTimeouts timeouts, ExchangeObserver& observer,
               EventLoop& events);

    double read(TDevice_Value& request) override;
    int writeRegister(int meter, int reg, int value) override;
    int replyTimeoutMs() const override { return timeouts_.replyMs; }

private:
    // Collects the reply to a request that has gone, within the reply time-out.
    CommsError receive(QByteArrayView request, QByteArray& reply);
    // What the framing's check found, with the renumbering address's exception: a meter
    // answers it under its own number.
    CommsError judged(QByteArrayView reply, QByteArrayView request) const;
    void tellWriteException(int code, int meter, int reg);

    std::unique_ptr<Framing> framing_;
    std::unique_ptr<Channel> channel_;
    LinkTimeouts timeouts_;
    ExchangeObserver& observer_;
    EventLoop& events_;
};
