#pragma once
// A meter played by hand on the far end of a pty pair: each request that arrives is
// answered with the next scripted reply, after its delay. Runs on its own thread because
// the code under test blocks while it waits for the reply.

#include <QByteArray>
#include <QList>
#include <QString>

#include <mutex>
#include <thread>
#include <vector>

class ScriptedMeter {
public:
    struct Reply {
        QByteArray bytes; // empty: stay silent
        int delayMs = 0;
    };
    ScriptedMeter(const QString& path, std::vector<Reply> replies);
    ~ScriptedMeter();
    // The requests received so far.
    QList<QByteArray> requests() const;

private:
    mutable std::mutex mutex_;
    QList<QByteArray> requests_;
    std::thread thread_;
};
