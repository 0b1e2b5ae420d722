/*
 * Plays a scripted meter on a thread: each reply waits for a request, records it under the mutex
 * that requests() shares, then answers.
 */
#include "sim/support/ScriptedMeter.h"

#include "sim/support/SocatPair.h"

#include <chrono>

ScriptedMeter::ScriptedMeter(const QString& path, std::vector<Reply> replies) {
    auto line = std::make_shared<RawLine>(path);
    thread_ = std::thread([this, line, replies = std::move(replies)] {
        for (const Reply& reply : replies) {
            // At most 8 bytes; a shorter request is recorded only after the 5 s run out, and none
            // at all ends the script early.
            const QByteArray request = line->read(8, 5000);
            if (request.isEmpty()) return;
            {
                std::lock_guard lock(mutex_);
                requests_ << request;
            }
            std::this_thread::sleep_for(
                std::chrono::milliseconds(reply.delayMs)); // the meter's own delay
            if (!reply.bytes.isEmpty()) line->write(reply.bytes);
        }
    });
}

ScriptedMeter::~ScriptedMeter() {
    thread_.join();
}

QList<QByteArray> ScriptedMeter::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}
