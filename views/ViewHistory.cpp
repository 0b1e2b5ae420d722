/*
 * Keeps the recorded views in six parallel arrays indexed by PanZoomCount. ViewAdded writes one
 * entry past the current index and cuts off the rest, and back and fwd move the index between 0
 * and PanZoomCountMax while updating the two button flags.
 */
#include "views/ViewHistory.h"

using std::size_t;

void ViewHistory::resetArrays() {
    for (std::vector<double>* a :
         {&XAxisMin, &XAxisMax, &YAxisMin, &YAxisMax, &YRAxisMin, &YRAxisMax})
        a->assign(1, 0.0);
}

void ViewHistory::resetCounters() {
    PanZoomCount = 0;
    PanZoomCountMax = 0;
    BackEnabled = false;
    FwdEnabled = false;
}

void ViewHistory::SetArraytoAxes(int i, const AxisView& v) {
    // Resizing to i + 1 grows the arrays when needed and also cuts off every entry after i, so
    // recording after going back forgets the views ahead.
    const size_t n = size_t(i) + 1;
    for (std::vector<double>* a :
         {&XAxisMin, &XAxisMax, &YAxisMin, &YAxisMax, &YRAxisMin, &YRAxisMax})
        a->resize(n, 0.0);
    XAxisMin[size_t(i)] = v.xMin;
    XAxisMax[size_t(i)] = v.xMax;
    YAxisMin[size_t(i)] = v.yMin;
    YAxisMax[size_t(i)] = v.yMax;
    YRAxisMin[size_t(i)] = v.yrMin;
    YRAxisMax[size_t(i)] = v.yrMax;
}

AxisView ViewHistory::at(int i) const {
    const size_t k = size_t(i);
    // An index past the arrays, a negative one included, gives an all-zero view instead of reading
    // out of range.
    if (k >= XAxisMin.size()) return {};
    return {XAxisMin[k], XAxisMax[k], YAxisMin[k], YAxisMax[k], YRAxisMin[k], YRAxisMax[k]};
}

void ViewHistory::ViewAdded(const AxisView& v) {
    PanZoomCount += 1;
    SetArraytoAxes(PanZoomCount, v);
    PanZoomCountMax = PanZoomCount;
    BackEnabled = true;
    FwdEnabled = false;
}

bool ViewHistory::back(AxisView& v) {
    if (PanZoomCount <= 0) return false;
    PanZoomCount -= 1;
    v = at(PanZoomCount);
    FwdEnabled = true;
    BackEnabled = PanZoomCount > 0;
    return true;
}

bool ViewHistory::fwd(AxisView& v) {
    const bool moved = PanZoomCount < PanZoomCountMax;
    if (moved) {
        PanZoomCount += 1;
        v = at(PanZoomCount);
        BackEnabled = true;
    }
    FwdEnabled = PanZoomCount != PanZoomCountMax;
    return moved;
}
