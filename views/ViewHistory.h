#pragma once
// The graph's history of views: every zoom, pan, axis click, doubling or "Auto-Scale" is
// recorded, and "Back" and "Fwd" step through what was recorded. Recording after going
// back drops the views ahead.

#include <cstddef>
#include <vector>

// The ranges of the bottom (time, as day serials), left and right axes.
struct AxisView {
    double xMin = 0, xMax = 0;
    double yMin = 0, yMax = 0;
    double yrMin = 0, yrMax = 0;
};

class ViewHistory {
public:
    ViewHistory() { resetArrays(); }

    // Reading a log header leaves one entry.
    void resetArrays();
    // Showing the window starts the count again; "Back" and "Fwd" are off.
    void resetCounters();

    // Stores v at index i, dropping every entry after it.
    void SetArraytoAxes(int i, const AxisView& v);
    AxisView at(int i) const;

    // Records v as the newest view: "Back" on, "Fwd" off.
    void ViewAdded(const AxisView& v);
    // One view back / forward; the view to apply, or false when there is none.
    bool back(AxisView& v);
    bool fwd(AxisView& v);

    std::vector<double> XAxisMin, XAxisMax, YAxisMin, YAxisMax, YRAxisMin, YRAxisMax;
    int PanZoomCount = 0;
    int PanZoomCountMax = 0;
    bool BackEnabled = false;
    bool FwdEnabled = false;
};
