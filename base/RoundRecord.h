#pragma once
// One logging round as its listeners take it (the log writer, the windows, the warnings and
// the publisher): when it was taken and, for every configured meter, its values as logged
// and its limit state. Meters are addressed by their index in Model::AdMeters.

#include "base/Model.h"
#include "base/Platform.h"

#include <algorithm>
#include <optional>
#include <vector>

// Where a meter's value stands against its limits after a round.
enum class LimitState {
    Ok,       // within its limits
    High,     // above the upper limit
    Low,      // below the lower limit
    WasOut,   // within them again, not yet looked at since it was out
    NoData,   // the meter gave no value
    NoLimits, // no limits set
};

inline bool isOutOfLimits(LimitState s) {
    return s == LimitState::High || s == LimitState::Low;
}

// The status colour a state is shown in, on the status window and wherever it is kept.
inline unsigned statusColour(LimitState s) {
    switch (s) {
    case LimitState::Ok:
        return StatusWhite;
    case LimitState::High:
        return StatusRed;
    case LimitState::Low:
        return StatusBlue;
    case LimitState::WasOut:
        return StatusYellow;
    case LimitState::NoData:
        return StatusCyan;
    case LimitState::NoLimits:
        return StatusMagenta;
    }
    return StatusWhite;
}

struct MeterReading {
    std::optional<double> value;      // the instantaneous value as logged; none: no value
    std::optional<double> cumulative; // the totaliser, scaled; none: not read or no value
    // None when the meter was not judged: its type has no selected parameter.
    std::optional<LimitState> state;
};

struct RoundRecord {
    Moment at;                        // when the round started
    std::vector<MeterReading> meters; // one per configured meter, by index

    // How many meters the round left in this state.
    int count(LimitState s) const {
        return int(std::count_if(meters.begin(), meters.end(),
                                 [s](const MeterReading& r) { return r.state == s; }));
    }
    int outOfLimits() const { return count(LimitState::High) + count(LimitState::Low); }
    int withoutData() const { return count(LimitState::NoData); }
};
