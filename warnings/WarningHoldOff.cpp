/*
 * Turns each logging round's meter states into warnings, holding back a change in the
 * out-of-limits or no-data count until it has lasted the set number of rounds. alarmMeters
 * collects the meter labels for a round, and round() passes each kind's count through hold().
 * round() returns a Due with the counts warned before and now, and resets the state of each kind
 * that came due. given() turns a Due into warning texts, pending() describes changes still being
 * held, and settle() takes counts as already warned without any text.
 */
#include "warnings/WarningHoldOff.h"

#include <algorithm>

namespace {
// "2 meters out of limits", then what follows the count, then the meters when there are any.
QString countText(int count, const char* what, const QString& after, const QStringList& meters) {
    // Count 2 with ["A","B"] gives "2 meters out of limits: A, B"; count 1 gives "1 meter ...".
    QString text = QStringLiteral("%1 %2 %3")
                       .arg(count)
                       .arg(count == 1 ? QStringLiteral("meter") : QStringLiteral("meters"))
                       .arg(QLatin1String(what)) +
                   after;
    if (!meters.isEmpty()) text += QStringLiteral(": ") + meters.join(QStringLiteral(", "));
    return text;
}

const char* const kOol = "out of limits";
const char* const kNd = "with no data";
} // namespace

AlarmMeters alarmMeters(const Model& m, const RoundRecord& round) {
    AlarmMeters meters;
    // Meters beyond the shorter list are left out.
    const size_t count = std::min(m.AdMeters.size(), round.meters.size());
    for (size_t i = 0; i < count; ++i) {
        const std::optional<LimitState> state = round.meters[i].state;
        // Out of limits is tested first; a meter with no state, or one in limits, is in neither
        // list.
        if (state && isOutOfLimits(*state))
            meters.ool << m.AdMeters[i].MLabel;
        else if (state == LimitState::NoData)
            meters.nd << m.AdMeters[i].MLabel;
    }
    return meters;
}

void WarningHoldOff::setRounds(int rounds) {
    rounds_ = std::clamp(rounds, 1, MaxRounds);
}

bool WarningHoldOff::hold(Held& h, int count, const QStringList& meters) const {
    if (count == h.warned) {
        h.rounds = 0; // back where it was: nothing to tell
        return false;
    }
    // With 3 rounds and 0 warned, counts 2, 2, 2 give rounds 1, 2, 3, and it is due on the third;
    // 2 then 3 restarts at 1 for 3.
    h.rounds = h.rounds > 0 && count == h.next ? h.rounds + 1 : 1;
    h.next = count;
    h.meters = meters;
    return h.rounds >= rounds_;
}

std::optional<WarningHoldOff::Due> WarningHoldOff::round(AlarmCounts counts,
                                                         const AlarmMeters& meters) {
    const bool oolDue = hold(ool_, counts.ool, meters.ool);
    const bool ndDue = hold(nd_, counts.nd, meters.nd);
    if (!oolDue && !ndDue) return std::nullopt;
    // Both start at the warned counts. A kind not due keeps its held progress and an unchanged
    // count in now.
    Due due{{ool_.warned, nd_.warned}, {ool_.warned, nd_.warned}};
    if (oolDue) {
        due.now.ool = counts.ool;
        ool_ = {counts.ool, 0, 0, {}};
    }
    if (ndDue) {
        due.now.nd = counts.nd;
        nd_ = {counts.nd, 0, 0, {}};
    }
    return due;
}

void WarningHoldOff::settle(AlarmCounts counts) {
    // The current counts become the warned ones, and any change being held is dropped without a
    // warning.
    ool_ = {counts.ool, 0, 0, {}};
    nd_ = {counts.nd, 0, 0, {}};
}

QStringList WarningHoldOff::pending() const {
    QStringList texts;
    const auto add = [&](const Held& h, const char* what) {
        // A kind with no change being held adds no text.
        if (h.rounds == 0) return;
        texts << countText(h.next, what,
                           QStringLiteral(" for %1 of %2 rounds").arg(h.rounds).arg(rounds_),
                           h.meters);
    };
    add(ool_, kOol);
    add(nd_, kNd);
    return texts;
}

QStringList WarningHoldOff::given(const Due& due, const AlarmMeters& meters) {
    QStringList texts;
    // Only a kind whose count changed in this Due gets a text, without the rounds part.
    if (due.now.ool != due.before.ool) texts << countText(due.now.ool, kOol, {}, meters.ool);
    if (due.now.nd != due.before.nd) texts << countText(due.now.nd, kNd, {}, meters.nd);
    return texts;
}
