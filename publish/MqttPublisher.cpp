#include "publish/MqttPublisher.h"

#include "publish/MqttMessages.h"
#include "publish/MqttQueue.h"

#include <QDateTime>
#include <QFile>
#include <QMetaObject>

#include <mosquitto.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <poll.h>
#include <set>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {
constexpr int KeepAliveSeconds = 15;
constexpr qint64 ConnectTimeoutMs = 10000;
// Retries after a failed connection: 1 s, 2 s, 4 s, then every 8 s.
constexpr qint64 FirstRetryMs = 1000;
constexpr qint64 LongestRetryMs = 8000;
// Rounds handed to the library and not yet acknowledged; the queue refills at half.
constexpr size_t RoundsInFlight = 64;
// Meter states and status messages likewise; past this a meter's state waits, only the
// latest kept.
constexpr size_t OthersInFlight = 256;
// Rounds that could not be written to disk wait in memory, up to this many.
constexpr size_t MostUnsaved = 100000;
constexpr qint64 SavePositionEveryMs = 1000;
constexpr qint64 TrimEveryMs = 10000;
constexpr qint64 MsPerDay = 86400000;

qint64 steadyMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void initLibrary() {
    static std::once_flag once;
    std::call_once(once, [] { mosquitto_lib_init(); });
}

QString systemError(int code) {
    return QString::fromLocal8Bit(std::strerror(code));
}
} // namespace

class MqttPublisher::Worker {
public:
    using Tell = std::function<void(const QString& text, const QString& detail, ErrorLevel level)>;

    Worker(const MqttSettings& s, const QString& queueDir, const LocaleFormat& fs, Tell tell)
        : s_(s), fs_(fs), tell_(std::move(tell)), queue_(queueDir),
          wake_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}
    ~Worker() {
        if (wake_ >= 0) ::close(wake_);
    }

    // The thread's body: returns once asked to stop and the queue is on disk.
    void run() {
        // Nothing here is due at a moment: the logging run has the processor first.
        ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 10);
        loop();
        std::lock_guard lock(mutex_);
        finished_ = true;
        ended_.notify_all();
    }
    // Asks the thread to end; true once it has within ms.
    bool stop(int ms) {
        std::unique_lock lock(mutex_);
        stopping_ = true;
        lock.unlock();
        wake();
        lock.lock();
        return ended_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return finished_; });
    }

    // Called by the logging run: only the mutex, which the network never holds.
    void handRound(MqttQueue::Entry e) {
        {
            std::lock_guard lock(mutex_);
            rounds_.push_back(std::move(e));
        }
        wake();
    }
    void handMeters(std::vector<std::pair<QString, QByteArray>> states) {
        {
            std::lock_guard lock(mutex_);
            meterRounds_.push_back(std::move(states));
        }
        wake();
    }
    void handStatus(bool online) {
        {
            std::lock_guard lock(mutex_);
            online_ = online;
        }
        wake();
    }
    void handSettings(const MqttSettings& s) {
        {
            std::lock_guard lock(mutex_);
            newSettings_ = s;
            // Meter states not yet taken carry the old topic; the next round brings them anew.
            meterRounds_.clear();
        }
        wake();
    }

private:
    struct InFlight {
        int mid;
        MqttQueue::Position next;
        bool acked;
    };

    void wake() {
        const quint64 one = 1;
        if (wake_ >= 0 && ::write(wake_, &one, sizeof one) < 0) {
            // The counter cannot overflow in practice; a lost wake-up costs one poll period.
        }
    }

    void loop() {
        for (;;) {
            const bool stopping = take();
            save();
            if (stopping) break;
            const qint64 now = steadyMs();
            if (!mosq_ && now >= retryAt_) connect();
            if (mosq_ && !connected_ && steadyMs() >= connectDeadline_)
                fail(QStringLiteral("no answer within %1 s").arg(ConnectTimeoutMs / 1000));
            if (connected_)
                send();
            else
                trim();
            if (!queue_.positionSaved() && steadyMs() - savedAt_ >= SavePositionEveryMs) {
                queue_.savePosition();
                savedAt_ = steadyMs();
            }
            waitAndService(nextTimeout());
        }
        finish();
    }

    // Takes what the logging run handed over. The lock is held for a few swaps only: this
    // thread runs at a lower priority and must never keep the logging run waiting on it.
    bool take() {
        std::vector<MqttQueue::Entry> rounds;
        std::vector<std::vector<std::pair<QString, QByteArray>>> meterRounds;
        std::optional<bool> online;
        std::optional<MqttSettings> settings;
        bool stopping = false;
        {
            std::lock_guard lock(mutex_);
            rounds.swap(rounds_);
            meterRounds.swap(meterRounds_);
            online.swap(online_);
            settings.swap(newSettings_);
            stopping = stopping_;
        }
        if (settings) switchTo(std::move(*settings));
        for (MqttQueue::Entry& e : rounds)
            unsaved_.push_back(std::move(e));
        for (auto& states : meterRounds)
            for (auto& [topic, payload] : states)
                metersToSend_[topic] = std::move(payload);
        if (online) wantOnline_ = online;
        return stopping;
    }

    // Rounds reach the disk before they are sent, so a crash or a restart loses none.
    void save() {
        if (unsaved_.empty()) return;
        QString error;
        const bool saved =
            queue_.append(std::vector<MqttQueue::Entry>(unsaved_.begin(), unsaved_.end()), &error);
        if (const std::optional<MqttQueue::Position> stale = queue_.takeStaleMark()) {
            // What was sent from the files that are gone cannot be acknowledged any more.
            inflight_.clear();
            sendPos_ = queue_.head();
            tell_(QStringLiteral("MQTT queue: Delivered.txt pointed past the end of the queue - "
                                 "it is taken back to the end and the rounds after it are sent"),
                  queue_.positionPath() +
                      QStringLiteral(": %1 %2").arg(stale->segment).arg(stale->offset),
                  ErrorLevel::Shown);
        }
        if (saved) {
            unsaved_.clear();
            saveFailedTold_ = false;
            return;
        }
        if (!saveFailedTold_) {
            tell_(QStringLiteral("MQTT queue could not be written - rounds wait in memory"),
                  queue_.dir() + QStringLiteral(": ") + error, ErrorLevel::Shown);
            saveFailedTold_ = true;
        }
        while (unsaved_.size() > MostUnsaved)
            unsaved_.pop_front();
    }

    int nextTimeout() const {
        const qint64 now = steadyMs();
        qint64 t = 1000; // the keep-alive is looked after at least every second
        if (!mosq_) t = std::min(t, retryAt_ - now);
        if (mosq_ && !connected_) t = std::min(t, connectDeadline_ - now);
        if (!queue_.positionSaved()) t = std::min(t, savedAt_ + SavePositionEveryMs - now);
        return int(std::max<qint64>(t, 0));
    }

    void connect() {
        initLibrary();
        failure_.clear();
        libraryError_.clear();
        mosq_ = mosquitto_new(nullptr, true, this);
        if (!mosq_) {
            scheduleRetry(QStringLiteral("out of memory"));
            return;
        }
        mosquitto_connect_callback_set(mosq_, [](mosquitto*, void* self, int rc) {
            static_cast<Worker*>(self)->connected(rc);
        });
        mosquitto_publish_callback_set(mosq_, [](mosquitto*, void* self, int mid) {
            static_cast<Worker*>(self)->acknowledged(mid);
        });
        mosquitto_log_callback_set(mosq_, [](mosquitto*, void* self, int level, const char* text) {
            if (level == MOSQ_LOG_ERR) static_cast<Worker*>(self)->libraryError_ = text;
        });
        const QByteArray user = s_.userName.toUtf8(), password = s_.password.toUtf8();
        if (!s_.userName.isEmpty())
            mosquitto_username_pw_set(mosq_, user.constData(),
                                      s_.password.isEmpty() ? nullptr : password.constData());
        if (s_.tls() && mosquitto_tls_set(mosq_, QFile::encodeName(s_.caFile).constData(), nullptr,
                                          nullptr, nullptr, nullptr) != MOSQ_ERR_SUCCESS) {
            fail(QStringLiteral("the CA file cannot be read: ") + s_.caFile);
            return;
        }
        const QByteArray will = MqttMessages::statusTopic(s_.topic).toUtf8();
        mosquitto_will_set(mosq_, will.constData(), 7, "offline", 1, true);
        const QByteArray host = s_.host.toUtf8();
        const int rc = mosquitto_connect_async(mosq_, host.constData(), s_.port, KeepAliveSeconds);
        const int err = errno;
        if (rc != MOSQ_ERR_SUCCESS) {
            fail(reason(rc, err));
            return;
        }
        connectDeadline_ = steadyMs() + ConnectTimeoutMs;
    }

    // The library's answer to the login (inside mosquitto_loop).
    void connected(int rc) {
        if (rc != 0) {
            failure_ = QStringLiteral("the broker refused the login: ") +
                       QString::fromUtf8(mosquitto_connack_string(rc));
            return;
        }
        connected_ = true;
        justConnected_ = true;
    }

    // Everything not acknowledged is sent again, in order, on every new connection.
    void onConnected() {
        justConnected_ = false;
        retryDelay_ = FirstRetryMs;
        sendPos_ = queue_.head();
        inflight_.clear();
        others_.clear();
        sentOnline_.reset();
        if (outageTold_) {
            QString detail = s_.broker();
            if (dropped_.count > 0)
                detail += QStringLiteral("; %1 rounds older than %2 days were dropped (%3 to %4)")
                              .arg(dropped_.count)
                              .arg(s_.bufferDays)
                              .arg(when(dropped_.firstMs), when(dropped_.lastMs));
            tell_(QStringLiteral("MQTT broker connection back"), detail, ErrorLevel::Shown);
        } else if (!everConnected_) {
            tell_(QStringLiteral("MQTT publishing to the broker"),
                  s_.broker() + QStringLiteral(", topic ") + s_.topic, ErrorLevel::Logged);
        }
        everConnected_ = true;
        outageTold_ = false;
        dropped_ = {};
    }

    void acknowledged(int mid) {
        for (InFlight& f : inflight_) {
            if (f.mid == mid) f.acked = true;
        }
        // The position moves only over an unbroken run of acknowledged rounds.
        while (!inflight_.empty() && inflight_.front().acked) {
            queue_.deliveredUpTo(inflight_.front().next);
            inflight_.pop_front();
        }
        others_.erase(mid);
        if (mid == statusMid_) statusAcked_ = true;
    }

    void send() {
        // "online" goes before the rounds it heralds; "offline" after the last of them.
        if (wantOnline_ == true && sentOnline_ != true) publishStatus();
        for (auto it = metersToSend_.begin();
             it != metersToSend_.end() && others_.size() < OthersInFlight;) {
            const QByteArray topic = it->first.toUtf8();
            int mid = 0;
            if (mosquitto_publish(mosq_, &mid, topic.constData(), int(it->second.size()),
                                  it->second.constData(), 1, true) != MOSQ_ERR_SUCCESS)
                break;
            others_.insert(mid);
            it = metersToSend_.erase(it);
        }
        if (inflight_.size() > RoundsInFlight / 2) return;
        const MqttQueue::Batch batch =
            queue_.read(sendPos_, int(RoundsInFlight - inflight_.size()));
        for (const MqttQueue::Stored& s : batch.entries) {
            const QByteArray topic = s.entry.topic.toUtf8();
            int mid = 0;
            const int rc =
                mosquitto_publish(mosq_, &mid, topic.constData(), int(s.entry.payload.size()),
                                  s.entry.payload.constData(), 1, false);
            if (rc == MOSQ_ERR_NO_CONN || rc == MOSQ_ERR_NOMEM) return; // sent again later
            if (rc != MOSQ_ERR_SUCCESS) {
                // A message no broker would take must not hold up the ones behind it.
                tell_(QStringLiteral("MQTT round not sent"),
                      s.entry.topic + QStringLiteral(": ") +
                          QString::fromUtf8(mosquitto_strerror(rc)),
                      ErrorLevel::Shown);
                inflight_.push_back({0, s.next, true});
                acknowledged(0);
            } else {
                inflight_.push_back({mid, s.next, false});
            }
            sendPos_ = s.next;
        }
        sendPos_ = std::max(sendPos_, batch.next);
        if (wantOnline_ == false && sentOnline_ != false &&
            queue_.read(sendPos_, 1).entries.empty())
            publishStatus();
    }

    void publishStatus() {
        const QByteArray topic = MqttMessages::statusTopic(s_.topic).toUtf8();
        const char* text = *wantOnline_ ? "online" : "offline";
        int mid = 0;
        if (mosquitto_publish(mosq_, &mid, topic.constData(), int(std::strlen(text)), text, 1,
                              true) != MOSQ_ERR_SUCCESS)
            return;
        sentOnline_ = wantOnline_;
        statusMid_ = mid;
        statusAcked_ = false;
        others_.insert(mid);
    }

    // While the broker is away the queue keeps BufferDays of rounds, dropping the oldest.
    void trim() {
        const qint64 now = steadyMs();
        if (now < trimAt_) return;
        trimAt_ = now + TrimEveryMs;
        const qint64 cutoff =
            QDateTime::currentMSecsSinceEpoch() - qint64(s_.bufferDays) * MsPerDay;
        const MqttQueue::Dropped d = queue_.dropOlderThan(cutoff);
        if (d.count == 0) return;
        if (dropped_.count == 0) {
            tell_(QStringLiteral("MQTT queue full - rounds older than %1 days are dropped, oldest "
                                 "first")
                      .arg(s_.bufferDays),
                  QStringLiteral("from ") + when(d.firstMs), ErrorLevel::Shown);
            dropped_.firstMs = d.firstMs;
        }
        dropped_.count += d.count;
        dropped_.lastMs = d.lastMs;
    }

    void waitAndService(int timeoutMs) {
        pollfd fds[2] = {{wake_, POLLIN, 0}, {-1, 0, 0}};
        const int sock = mosq_ ? mosquitto_socket(mosq_) : -1;
        if (sock >= 0)
            fds[1] = {sock, short(POLLIN | (mosquitto_want_write(mosq_) ? POLLOUT : 0)), 0};
        ::poll(fds, sock >= 0 ? 2 : 1, timeoutMs);
        if (fds[0].revents & POLLIN) {
            quint64 count = 0;
            if (::read(wake_, &count, sizeof count) < 0) {
                // Nothing was there: another wake-up took it.
            }
        }
        if (!mosq_) return;
        const int rc = mosquitto_loop(mosq_, 0, 1);
        const int err = errno;
        if (rc != MOSQ_ERR_SUCCESS) {
            fail(reason(rc, err));
            return;
        }
        // A connection refused during a TLS set-up leaves the library waiting on a dead socket.
        if (sock >= 0 && mosq_ && (fds[1].revents & (POLLERR | POLLHUP | POLLNVAL))) {
            int code = 0;
            socklen_t len = sizeof code;
            ::getsockopt(sock, SOL_SOCKET, SO_ERROR, &code, &len);
            fail(code ? systemError(code) : QStringLiteral("the connection was closed"));
            return;
        }
        if (justConnected_) onConnected();
    }

    QString reason(int rc, int err) const {
        if (!failure_.isEmpty()) return failure_;
        switch (rc) {
        case MOSQ_ERR_ERRNO:
            return systemError(err);
        case MOSQ_ERR_EAI:
            return QStringLiteral("the host name cannot be looked up");
        case MOSQ_ERR_TLS: {
            // "OpenSSL Error[0]: error:0A000086:SSL routines::certificate verify failed"
            const QString detail = libraryError_.section(QChar(':'), -1).trimmed();
            return QStringLiteral("TLS: ") +
                   (detail.isEmpty() ? QStringLiteral("the secure connection failed") : detail) +
                   QStringLiteral(" (CaFile ") + s_.caFile + QChar(')');
        }
        default:
            return QString::fromUtf8(mosquitto_strerror(rc));
        }
    }

    void fail(const QString& why) {
        const QString reasonText = failure_.isEmpty() ? why : failure_;
        const bool wasConnected = connected_;
        drop();
        scheduleRetry(reasonText, wasConnected);
    }

    // Ends the connection without a DISCONNECT, so the broker sends the will, "offline".
    // What was in flight stays in the queue and is sent again on the next connection.
    void drop() {
        if (mosq_) {
            mosquitto_destroy(mosq_);
            mosq_ = nullptr;
        }
        connected_ = justConnected_ = false;
        inflight_.clear();
        others_.clear();
        sentOnline_.reset();
    }

    // New settings while running: the old connection ends and one with the new settings is
    // made at once; the queue and the status wanted carry over to the new broker.
    void switchTo(MqttSettings s) {
        drop();
        metersToSend_.clear(); // states under the old topic
        s_ = std::move(s);
        retryAt_ = 0;
        retryDelay_ = FirstRetryMs;
        everConnected_ = outageTold_ = false;
        dropped_ = {};
    }

    // A loss or failure is told once, with its first reason; the retries say nothing more.
    void scheduleRetry(const QString& why, bool wasConnected = false) {
        if (!outageTold_) {
            tell_(
                QStringLiteral("MQTT broker %1 %2 (%3) - rounds are kept on disk until it is back")
                    .arg(s_.broker(),
                         wasConnected ? QStringLiteral("lost") : QStringLiteral("not reached"),
                         why),
                QString(), ErrorLevel::Shown);
            outageTold_ = true;
        }
        retryAt_ = steadyMs() + retryDelay_;
        retryDelay_ = std::min(retryDelay_ * 2, LongestRetryMs);
    }

    // Rounds already sent may still be acknowledged; a clean goodbye only once "offline" is
    // in, otherwise the broker's will says it.
    void finish() {
        if (connected_) {
            send();
            const qint64 until = steadyMs() + ExitGraceMs;
            while (connected_ && (!inflight_.empty() || (sentOnline_ && !statusAcked_)) &&
                   steadyMs() < until) {
                waitAndService(int(until - steadyMs()));
                if (connected_) send();
            }
            if (connected_ && sentOnline_ == false && statusAcked_) {
                mosquitto_disconnect(mosq_);
                mosquitto_loop(mosq_, 0, 1);
            }
        }
        if (mosq_) mosquitto_destroy(mosq_);
        mosq_ = nullptr;
        queue_.savePosition();
    }

    QString when(qint64 msecs) const {
        return fs_.timestamp(QDateTime::fromMSecsSinceEpoch(msecs));
    }

    // Shared with the logging run, under mutex_.
    std::mutex mutex_;
    std::condition_variable ended_;
    std::vector<MqttQueue::Entry> rounds_;
    std::vector<std::vector<std::pair<QString, QByteArray>>> meterRounds_;
    std::optional<bool> online_;
    std::optional<MqttSettings> newSettings_;
    bool stopping_ = false, finished_ = false;

    // This thread's own.
    MqttSettings s_;
    const LocaleFormat fs_;
    const Tell tell_;
    MqttQueue queue_;
    int wake_ = -1;
    std::deque<MqttQueue::Entry> unsaved_;
    bool saveFailedTold_ = false;
    std::map<QString, QByteArray> metersToSend_;
    std::optional<bool> wantOnline_, sentOnline_;
    int statusMid_ = -1;
    bool statusAcked_ = false;

    mosquitto* mosq_ = nullptr;
    bool connected_ = false, justConnected_ = false;
    qint64 connectDeadline_ = 0, retryAt_ = 0, retryDelay_ = FirstRetryMs;
    qint64 savedAt_ = 0, trimAt_ = 0;
    QString failure_, libraryError_;
    std::deque<InFlight> inflight_;
    MqttQueue::Position sendPos_;
    std::set<int> others_;

    bool everConnected_ = false, outageTold_ = false;
    MqttQueue::Dropped dropped_;
};

// Where the thread's news goes: the publisher while it lives, nowhere after.
struct MqttPublisher::Relay {
    std::mutex mutex;
    MqttPublisher* to = nullptr;
};

MqttPublisher::MqttPublisher(const MqttSettings& settings, const QString& queueDir,
                             const LocaleFormat& fs)
    : settings_(settings), relay_(std::make_shared<Relay>()) {
    initLibrary();
    relay_->to = this;
    worker_ = std::make_shared<Worker>(
        settings, queueDir, fs,
        [relay = relay_](const QString& text, const QString& detail, ErrorLevel level) {
            std::lock_guard lock(relay->mutex);
            if (MqttPublisher* p = relay->to)
                QMetaObject::invokeMethod(
                    p, [p, text, detail, level] { emit p->told(text, detail, level); },
                    Qt::QueuedConnection);
        });
    thread_ = std::thread([w = worker_] { w->run(); });
}

MqttPublisher::~MqttPublisher() {
    {
        std::lock_guard lock(relay_->mutex);
        relay_->to = nullptr;
    }
    // The thread waits on nothing but a name lookup (a host name whose DNS server is away):
    // past its grace it is left to end by itself, keeping what it needs alive.
    if (worker_->stop(ExitGraceMs + 1500))
        thread_.join();
    else
        thread_.detach();
}

void MqttPublisher::changeSettings(const MqttSettings& settings) {
    settings_ = settings;
    meterTopics_.clear();
    worker_->handSettings(settings);
}

void MqttPublisher::setOnline(bool online) {
    worker_->handStatus(online);
}

void MqttPublisher::publishRound(qint64 takenMs, const QByteArray& payload) {
    worker_->handRound({takenMs, MqttMessages::roundTopic(settings_.topic), payload});
}

void MqttPublisher::publishMeters(const std::vector<std::pair<QString, QByteArray>>& states) {
    std::vector<std::pair<QString, QByteArray>> byTopic;
    byTopic.reserve(states.size());
    for (const auto& [label, payload] : states) {
        auto topic = meterTopics_.constFind(label);
        if (topic == meterTopics_.cend())
            topic = meterTopics_.insert(label, MqttMessages::meterTopic(settings_.topic, label));
        byTopic.emplace_back(*topic, payload);
    }
    worker_->handMeters(std::move(byTopic));
}
