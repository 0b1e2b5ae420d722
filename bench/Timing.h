#pragma once
// How long a piece of a benchmark takes, in seconds of wall time.

#include <QElapsedTimer>

#include <functional>

namespace bench {

inline double seconds(const std::function<void()>& run) {
    QElapsedTimer t;
    t.start();
    run();
    return double(t.nsecsElapsed()) / 1e9;
}

} // namespace bench
