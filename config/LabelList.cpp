/*
 * Collects the labels of counted meters across all adapters, sorts them and flags repeats.
 */
#include "config/LabelList.h"

#include <algorithm>

LabelList SortTheLabels(const std::vector<Ad>& ads) {
    LabelList list;
    for (const Ad& ad : ads) {
        for (int k = 0; k < ad.MeterCount && k < ad.MLabel.size(); ++k)
            list.labels << ad.MLabel[k];
    }
    // Ordinal order: "B1" before "b1", as the code units compare.
    std::stable_sort(list.labels.begin(), list.labels.end(),
                     [](const QString& a, const QString& b) { return a.compare(b) < 0; });
    for (qsizetype i = 0; i < list.labels.size(); ++i) {
        // After sorting, equal labels sit together; only the second and later of each run are
        // flagged and counted.
        const bool dup = i > 0 && list.labels[i] == list.labels[i - 1];
        list.duplicate.push_back(dup);
        if (dup) ++list.Duplicates;
    }
    return list;
}
