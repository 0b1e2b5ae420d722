#include "warnings/WarningHoldOff.h"

#include <algorithm>

void WarningHoldOff::setRounds(int rounds) {
    rounds_ = std::clamp(rounds, 1, MaxRounds);
}

bool WarningHoldOff::hold(Held& h, int count) const {
    if (count == h.warned) {
        h.rounds = 0; // back where it was: nothing to tell
        return false;
    }
    h.rounds = h.rounds > 0 && count == h.next ? h.rounds + 1 : 1;
    h.next = count;
    return h.rounds >= rounds_;
}

std::optional<WarningHoldOff::Due> WarningHoldOff::round(AlarmCounts counts) {
    const bool oolDue = hold(ool_, counts.ool);
    const bool ndDue = hold(nd_, counts.nd);
    if (!oolDue && !ndDue) return std::nullopt;
    Due due{{ool_.warned, nd_.warned}, {ool_.warned, nd_.warned}};
    if (oolDue) {
        due.now.ool = counts.ool;
        ool_ = {counts.ool, 0, 0};
    }
    if (ndDue) {
        due.now.nd = counts.nd;
        nd_ = {counts.nd, 0, 0};
    }
    return due;
}

void WarningHoldOff::settle(AlarmCounts counts) {
    ool_ = {counts.ool, 0, 0};
    nd_ = {counts.nd, 0, 0};
}

QStringList WarningHoldOff::pending() const {
    QStringList texts;
    const auto add = [&](const Held& h, const char* what) {
        if (h.rounds == 0) return;
        texts << QStringLiteral("%1 %2 %3 for %4 of %5 rounds")
                     .arg(h.next)
                     .arg(h.next == 1 ? QStringLiteral("meter") : QStringLiteral("meters"))
                     .arg(QLatin1String(what))
                     .arg(h.rounds)
                     .arg(rounds_);
    };
    add(ool_, "out of limits");
    add(nd_, "with no data");
    return texts;
}
