/*
 * Works out the status grid's columns, widths and window size from the meter count and the pixel
 * width of the widest label.
 */
#include "views/StatusGridLayout.h"

#include <algorithm>

namespace {
constexpr int CellMargins = 12; // text margins and the grid line
}

StatusGridLayout statusGridLayout(int MeterCount, int widestLabel) {
    StatusGridLayout g;
    // Kept between 5 and 10 columns: 3 meters still get 5 columns, and 14 meters get 10.
    g.cols = std::max(std::min(MeterCount, 10), 5);
    g.rows = MeterCount / g.cols + 1;
    g.colWidth = widestLabel + CellMargins;
    g.gridWidth = (g.colWidth + 1) * g.cols + 1;
    g.windowWidth = std::max(420, g.gridWidth + 20);
    g.windowHeight = g.rowHeight * g.rows + 150;
    return g;
}
