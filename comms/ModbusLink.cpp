/*
 * Runs one Modbus exchange at a time as a chain of steps: begin, send, received, judge and finish.
 * Each step leaves the next one as a pending Wait in wait_. The entry point sets onEventLoop_:
 * openNow and ask drive the chain to its end in runHere with poll(2), while openLater and start
 * arm a socket notifier and a timer and return. The per-exchange members are reset in begin and
 * read by finish, which reports to the observer and calls the answer once. Between exchanges
 * quietUntil_ holds the adapter's pause, which afterPause waits out first.
 */
#include "comms/ModbusLink.h"

#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <poll.h>

using namespace ModbusFrame;

namespace {
// A write whose value is above this ends with ValueTooLarge before anything is sent.
constexpr int MaxWritableValue = 246;

int msLeft(const QDeadlineTimer& deadline) {
    // A negative remaining time gives 0, so poll and the timer return at once; the cap keeps the
    // value within an int.
    return static_cast<int>(std::clamp<qint64>(deadline.remainingTime(), 0, 1 << 30));
}
} // namespace

ModbusLink::ModbusLink(AdapterAddress address, std::unique_ptr<Framing> framing,
                       std::unique_ptr<Channel> channel, LinkTimeouts timeouts,
                       std::unique_ptr<ExchangeObserver> observer)
    : MeterLink(std::move(address)), framing_(std::move(framing)), channel_(std::move(channel)),
      timeouts_(timeouts), observer_(std::move(observer)) {}

ModbusLink::~ModbusLink() = default;

bool ModbusLink::openNow() {
    onEventLoop_ = false;
    // A pending connection leaves a wait that runHere drives in poll(2) before isOpen is read.
    connect([] {});
    runHere();
    return isOpen();
}

void ModbusLink::openLater(std::function<void()> opened) {
    onEventLoop_ = true;
    // A pending connection is armed on the event loop and opened is called from there; otherwise
    // opened runs before this returns.
    connect(std::move(opened));
}

ModbusResult ModbusLink::ask(const ModbusRequest& request) {
    onEventLoop_ = false;
    ModbusResult out;
    request_ = request;
    // out is captured by reference; finish calls the answer before runHere returns, so out is
    // filled when it is returned.
    answer_ = [&out](const ModbusResult& r) { out = r; };
    afterPause();
    runHere();
    return out;
}

void ModbusLink::start(const ModbusRequest& request, Answer answer) {
    onEventLoop_ = true;
    request_ = request;
    answer_ = std::move(answer);
    afterPause();
}

// With answer_ cleared, the abandoned exchange calls no one; a pause already set stays in force.
void ModbusLink::cancel() {
    disarm();
    wait_.reset();
    answer_ = nullptr;
}

void ModbusLink::waitFor(bool writable, QDeadlineTimer deadline, std::function<void(bool)> then) {
    wait(Wait{writable, false, deadline, std::move(then)});
}

void ModbusLink::waitOut(QDeadlineTimer deadline, std::function<void(bool)> then) {
    wait(Wait{false, true, deadline, std::move(then)});
}

void ModbusLink::wait(Wait w) {
    wait_ = std::move(w);
    // In poll mode the wait is only stored; runHere picks it up after the current step returns.
    if (onEventLoop_) arm();
}

void ModbusLink::runHere() {
    while (wait_) {
        // The wait is taken out before then runs, because then may queue the next wait.
        Wait w = std::move(*wait_);
        wait_.reset();
        // poll(2) passes over a negative descriptor and only waits out the time.
        pollfd pfd{w.timeOnly ? -1 : channel_->descriptor(), short(w.writable ? POLLOUT : POLLIN),
                   0};
        bool ready = false;
        // With no descriptor and no time-only wait, poll is skipped and the wait ends as not
        // ready; on EINTR, poll restarts with the time still left.
        while (pfd.fd >= 0 || w.timeOnly) {
            const int r = ::poll(&pfd, 1, msLeft(w.deadline));
            if (r < 0 && errno == EINTR) continue;
            ready = r > 0;
            break;
        }
        w.then(ready);
    }
}

void ModbusLink::arm() {
    auto fire = [this](bool ready) {
        // A timer or notifier that fires after its wait was cancelled or already served does
        // nothing.
        if (!wait_) return;
        Wait w = std::move(*wait_);
        wait_.reset();
        disarm();
        w.then(ready);
    };
    // One single-shot timer is made once and reused; its timeout ends the wait as not ready.
    if (!timer_) {
        timer_ = std::make_unique<QTimer>();
        timer_->setSingleShot(true);
        timer_->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer_.get(), &QTimer::timeout, [fire] { fire(false); });
    }
    timer_->start(msLeft(wait_->deadline));
    if (wait_->timeOnly) {
        // During a pause a readable descriptor must not end the wait, so the notifier is switched
        // off.
        if (notifier_) notifier_->setEnabled(false);
        return;
    }
    const int fd = channel_->descriptor();
    const auto type = wait_->writable ? QSocketNotifier::Write : QSocketNotifier::Read;
    // A notifier watches one descriptor in one direction, so a change in either replaces it.
    if (notifier_ && (notifier_->socket() != fd || notifier_->type() != type)) dropNotifier();
    if (!notifier_) {
        notifier_ = std::make_unique<QSocketNotifier>(fd, type);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, [fire] { fire(true); });
    }
    notifier_->setEnabled(true);
}

void ModbusLink::dropNotifier() {
    // Never deleted in its own signal: the wait it served may be the one ending now.
    notifier_->setEnabled(false);
    notifier_.release()->deleteLater();
}

void ModbusLink::disarm() {
    if (notifier_) notifier_->setEnabled(false);
    if (timer_) timer_->stop();
}

void ModbusLink::connect(std::function<void()> then) {
    // The descriptor is about to be closed and its number may come back for the new one.
    if (notifier_) dropNotifier();
    // error_ takes the channel's open error on failure; the observer hears of every attempt before
    // then runs.
    auto opened = [this, then](bool ok) {
        error_ = ok ? CommsError::None : channel_->openError();
        observer_->opened(ok);
        then();
    };
    switch (channel_->open()) {
    case Channel::Opening::Open:
        opened(true);
        return;
    case Channel::Opening::Failed:
        opened(false);
        return;
    case Channel::Opening::Pending:
        // A pending open waits for the descriptor to become writable, for up to connectMs (a
        // negative value counts as 0), and finishOpen confirms the connection.
        waitFor(true, QDeadlineTimer(std::max(0, timeouts_.connectMs)), [this, opened](bool ready) {
            const bool ok = ready && channel_->finishOpen();
            if (!ok) channel_->close();
            opened(ok);
        });
        return;
    }
}

void ModbusLink::afterPause() {
    if (quietUntil_.hasExpired()) {
        begin();
        return;
    }
    waitOut(quietUntil_, [this](bool) { begin(); });
}

void ModbusLink::begin() {
    result_ = {};
    sent_.clear();
    reply_.clear();
    wrote_ = false;
    resent_ = false;
    // One reply deadline covers reconnecting, resending and every part of the reply.
    replyDeadline_ = QDeadlineTimer(std::max(0, timeouts_.replyMs));
    // The write is refused before any connection, so wrote_ stays false and no pause follows.
    if (request_.isWrite() && request_.count > MaxWritableValue) {
        finish(CommsError::ValueTooLarge);
        return;
    }
    // reused_ records that the connection came from an earlier exchange; only then is the one
    // resend in received allowed.
    reused_ = channel_->readyForRequest();
    if (reused_) {
        send();
        return;
    }
    connectAndSend();
}

void ModbusLink::connectAndSend() {
    connect([this] {
        if (isOpen())
            send();
        else
            finish(error_);
    });
}

void ModbusLink::send() {
    // A request sent again on a new connection keeps its transaction number.
    if (sent_.isEmpty()) sent_ = framing_->request(request_, result_);
    // Bytes from a failed first attempt must not join the resend's reply.
    reply_.clear();
    const CommsError error = channel_->send(sent_);
    if (error != CommsError::None) {
        wrote_ = false;
        finish(error);
        return;
    }
    wrote_ = true;
    // responseMs counts from the last send, not from begin.
    sentAt_.start();
    waitFor(false, replyDeadline_, [this](bool ready) { received(ready); });
}

void ModbusLink::received(bool ready) {
    if (!ready) {
        finish(CommsError::Timeout);
        return;
    }
    const CommsError error = channel_->receive(reply_);
    // On a kept connection, the late reply to a request given up may come first.
    while (const int stale = framing_->staleLength(reply_, sent_))
        reply_.remove(0, stale);
    // replyLength may grow as more bytes arrive; a complete reply is judged even when receive also
    // reported an error.
    if (!reply_.isEmpty() && reply_.size() >= framing_->replyLength(reply_, sent_)) {
        judge();
        return;
    }
    if (error == CommsError::None) {
        waitFor(false, replyDeadline_, [this](bool r) { received(r); });
        return;
    }
    // An adapter that takes one request per connection closes it after each reply, maybe
    // only as the next request goes out: a reading is asked again on a new connection.
    if (reused_ && !resent_ && !request_.isWrite() && channel_->reconnects()) {
        resent_ = true;
        connectAndSend();
        return;
    }
    finish(error);
}

void ModbusLink::judge() {
    // Bytes beyond the expected reply are dropped before the check.
    reply_.truncate(framing_->replyLength(reply_, sent_));
    CommsError error = framing_->check(reply_, sent_);
    // A meter answers the renumbering address under its own number.
    if (error == CommsError::WrongUnit && request_.meter == RenumberAddress)
        error = CommsError::None;
    if (error == CommsError::Exception)
        result_.exceptionCode = framing_->exceptionCode(reply_, sent_).value_or(0);
    if (error == CommsError::None && request_.isWrite()) {
        // A good write reports the value written as value, single and reading.
        result_.value = request_.count;
        result_.single = float(request_.count);
        result_.reading = request_.count;
    } else if (error == CommsError::None) {
        const QByteArrayView registers = framing_->registers(reply_);
        // One register or two: the only layouts the meter library uses.
        if (registers.size() == 2 || registers.size() == 4)
            decodeRegisters(registers, request_.format, framing_->path(), result_);
        else
            error = CommsError::WrongLength;
        if (request_.format == QLatin1String("E"))
            result_.reading = result_.single == NoValueSingle ? double(NoValue) : result_.single;
        else
            result_.reading = result_.value;
    }
    // responseMs is set only here, so finish takes a non-negative value to mean a whole reply.
    result_.responseMs = int(sentAt_.elapsed());
    finish(error);
}

void ModbusLink::finish(CommsError error) {
    disarm();
    // No notifier, timer or pending wait survives into a later exchange.
    wait_.reset();
    result_.error = error;
    // A reply judged bad keeps any decoded value and single, but its reading becomes the no-value
    // marker.
    if (error != CommsError::None) result_.reading = NoValue;
    error_ = error;
    // Whatever came of a request that went out, the adapter gets its quiet time.
    if (wrote_ && timeouts_.pauseMs > 0) quietUntil_ = QDeadlineTimer(timeouts_.pauseMs);
    const bool whole = result_.responseMs >= 0;
    // The body is passed only when the reply was whole or some bytes came; the elapsed time is -1
    // when nothing was written.
    observer_->exchanged({request_, result_, sent_,
                          whole || !reply_.isEmpty() ? framing_->body(reply_) : QByteArrayView(),
                          wrote_, whole, reply_, wrote_ ? int(sentAt_.elapsed()) : -1});
    // answer_ is emptied before the call, so the answer runs once and can start the next exchange
    // without its new answer being overwritten.
    if (Answer answer = std::exchange(answer_, nullptr)) answer(result_);
}
