#pragma once
// The configuration window's list of every meter label, sorted, with duplicates marked:
// labels must be unique before a configuration can be saved.

#include "base/Model.h"

#include <QStringList>

#include <vector>

struct LabelList {
    QStringList labels;          // every label, ascending in ordinal (case-sensitive) order
    std::vector<bool> duplicate; // the label equals the one above it
    int Duplicates = 0;
    bool valid() const { return Duplicates == 0; }
};

// The labels of all meters of all adapters.
LabelList SortTheLabels(const std::vector<Ad>& ads);
