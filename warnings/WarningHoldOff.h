#pragma once
// When a changed count of meters out of limits or without data is warned of: at once, or
// only once the new count has lasted a number of rounds in a row, so that a value hovering
// at its limit, or a meter that misses a round now and then, does not warn every round.
// Each count is held on its own, and a warning compares with the counts last warned of.

#include "base/Model.h"
#include "base/RoundRecord.h"

#include <QStringList>

#include <optional>

struct AlarmCounts {
    int ool = 0; // meters out of limits
    int nd = 0;  // meters without data
    bool operator==(const AlarmCounts&) const = default;
};

// The labels of the meters behind a round's counts, in configuration order.
struct AlarmMeters {
    QStringList ool;
    QStringList nd;
};
// The meters a round left out of limits (high or low) and without data.
AlarmMeters alarmMeters(const Model& m, const RoundRecord& round);

class WarningHoldOff {
public:
    static constexpr int MaxRounds = 99;
    // How many rounds in a row a new count must last; 1 warns of every change at once.
    // Outside 1 to 99 it is taken as the nearer end.
    void setRounds(int rounds);
    int rounds() const { return rounds_; }

    // A warning due: the counts to tell, each either its new count or the one last warned
    // of when its own change has not lasted long enough yet, and the counts last warned of.
    struct Due {
        AlarmCounts now;
        AlarmCounts before;
        bool operator==(const Due&) const = default;
    };
    // A logging round's counts with the meters behind them, and the warning they make due,
    // if any.
    std::optional<Due> round(AlarmCounts counts, const AlarmMeters& meters = {});
    // A round whose changes are not warned of (logging stopped in it): its counts are what
    // the next changes are compared with, and nothing is pending any more.
    void settle(AlarmCounts counts);

    // The changes waiting to be warned of, as the user is told of them, out of limits first,
    // each naming the meters of the latest round: "2 meters out of limits for 3 of 5 rounds:
    // Flow1, Flow2", "1 meter with no data for 2 of 5 rounds: Dew3".
    QStringList pending() const;
    // What a due warning tells, its changed counts only, with the meters the round named:
    // "1 meter out of limits: Flow1".
    static QStringList given(const Due& due, const AlarmMeters& meters);

private:
    struct Held {
        int warned = 0;     // the count last warned of
        int next = 0;       // a new count
        int rounds = 0;     // how many rounds in a row it has lasted; 0: none waiting
        QStringList meters; // the meters behind the new count in the latest round
    };
    // Takes a round's count; true when its change has now lasted long enough.
    bool hold(Held& h, int count, const QStringList& meters) const;

    int rounds_ = 1;
    Held ool_;
    Held nd_;
};
