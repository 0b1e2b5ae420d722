#pragma once
// The log interval as a length of time: decoded once, where the configuration is read, from
// the code the configuration file keeps (>0 minutes, <0 minus milliseconds).

#include <chrono>
#include <optional>

struct IntervalLength {
    std::chrono::milliseconds length{0}; // what the code stands for; 0 without meters
    // False for a negative code of an hour or more, which the program has never taken (it
    // splits such an interval into minutes below 60, seconds and milliseconds).
    bool valid = true;

    // A logging round's length; nothing for an interval no run takes.
    std::optional<std::chrono::milliseconds> round() const {
        if (!valid) return std::nullopt;
        return length;
    }
};
