/*
 * Keeps, for each source, every kind told in its current outage with a repeat count; answered and
 * closeAll hand these back and erase them.
 */
#include "comms/OutageMessages.h"

bool OutageMessages::first(const QString& source, const QString& kind) {
    auto& kinds = open_[source];
    // Three calls for one kind give true, false, false and leave a count of 2.
    const auto [it, inserted] = kinds.try_emplace(kind, 0);
    if (!inserted) ++it->second;
    return inserted;
}

std::vector<OutageMessages::Held> OutageMessages::answered(const QString& source) {
    std::vector<Held> held;
    const auto it = open_.find(source);
    if (it == open_.end()) return held;
    for (const auto& [kind, repeats] : it->second) {
        // Kinds told only once are dropped without a Held entry.
        if (repeats > 0) held.push_back({source, kind, repeats});
    }
    open_.erase(it);
    return held;
}

std::vector<OutageMessages::Held> OutageMessages::closeAll() {
    std::vector<Held> held;
    while (!open_.empty()) {
        const std::vector<Held> one = answered(open_.begin()->first);
        held.insert(held.end(), one.begin(), one.end());
    }
    return held;
}
