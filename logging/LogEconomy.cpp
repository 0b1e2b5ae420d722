/*
 * Compares each meter's current reading with the one last logged and reports a change as soon as
 * any reading's relative move reaches the economy fraction.
 */
#include "logging/LogEconomy.h"

#include <cmath>

bool valuesChanged(const std::vector<float>& current, const std::vector<float>& lastLogged,
                   const QString& economyText, const LocaleFormat& fs) {
    double percent = 0;
    // An economy that cannot be read must not hold readings back: treat it as 0.
    if (economyText == QStringLiteral("0") || !fs.parseDouble(economyText, percent)) return true;
    const double e = percent / 100.0;
    bool changed = false;
    for (size_t i = 0; i < current.size() && i < lastLogged.size(); ++i) {
        const double last = lastLogged[i];
        if (last == 0.0) {
            changed = changed || current[i] != 0.0f;
        } else {
            // With economy 5 and last 100, current 104 gives d near 0.04 and is held back, while
            // 106 gives 0.06 and counts; a d that is NaN also counts as changed.
            const double d = std::fabs((double(current[i]) - last) / (last + 0.00001));
            changed = changed || !(e > d);
        }
    }
    return changed;
}
