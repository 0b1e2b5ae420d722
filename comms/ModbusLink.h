#pragma once
// The exchange engine: a link to an adapter that speaks Modbus over one framing and one
// channel. An exchange builds the request, sends it, collects the reply as the framing says
// it goes, judges it, decodes the registers and tells the observer what came of it. It is a
// state machine that waits only on its channel's descriptor and its deadlines: on the event
// loop (a socket notifier and a timer) for the logging round, or in poll(2) for a caller
// that asks and waits. The connection stays for the link's life, made again only when the
// adapter has ended it. The kind of adapter is only the pair it was made with
// (TZLMLoggerCoreForm::link).

#include "comms/Channel.h"
#include "comms/ExchangeObserver.h"
#include "comms/Framing.h"
#include "comms/MeterLink.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>

#include <memory>

class QSocketNotifier;
class QTimer;

class ModbusLink : public MeterLink {
public:
    ModbusLink(AdapterAddress address, std::unique_ptr<Framing> framing,
               std::unique_ptr<Channel> channel, LinkTimeouts timeouts,
               std::unique_ptr<ExchangeObserver> observer);
    ~ModbusLink() override;

    bool openNow() override;
    void openLater(std::function<void()> opened) override;
    bool isOpen() const override { return channel_->isOpen(); }
    ModbusResult ask(const ModbusRequest& request) override;
    void start(const ModbusRequest& request, Answer answer) override;
    void cancel() override;
    int replyTimeoutMs() const override { return timeouts_.replyMs; }

private:
    // What the machine waits for next: the descriptor readable or writable, or the deadline
    // (then = 0 events).
    struct Wait {
        bool writable = false;
        bool timeOnly = false; // the deadline alone: the descriptor is not watched
        QDeadlineTimer deadline;
        std::function<void(bool ready)> then;
    };
    void waitFor(bool writable, QDeadlineTimer deadline, std::function<void(bool)> then);
    // Waits for the time alone (the adapter's pause).
    void waitOut(QDeadlineTimer deadline, std::function<void(bool)> then);
    void wait(Wait w);
    // Runs the machine to its end in poll(2) (the caller asked and waits).
    void runHere();
    // Arms a notifier and a timer for the wait (on the event loop).
    void arm();
    void disarm();
    // Lets go of the notifier (its descriptor changes or closes).
    void dropNotifier();

    void connect(std::function<void()> then);
    // (Re)connects, then sends the request, or ends it as not connected.
    void connectAndSend();
    // Begins the exchange once the adapter's pause after the last one is over.
    void afterPause();
    void begin();
    void send();
    void received(bool ready);
    void judge();
    void finish(CommsError error);

    std::unique_ptr<Framing> framing_;
    std::unique_ptr<Channel> channel_;
    LinkTimeouts timeouts_;
    std::unique_ptr<ExchangeObserver> observer_;

    // The exchange under way.
    ModbusRequest request_;
    ModbusResult result_;
    Answer answer_;
    QByteArray sent_, reply_;
    QDeadlineTimer replyDeadline_;
    QElapsedTimer sentAt_;
    bool wrote_ = false;
    bool reused_ = false; // asked over a connection an earlier request made
    bool resent_ = false;
    QDeadlineTimer quietUntil_; // the pause after the last exchange (expired: none)

    std::optional<Wait> wait_;
    bool onEventLoop_ = false;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::unique_ptr<QTimer> timer_;
};
