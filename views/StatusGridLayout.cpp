#include "views/StatusGridLayout.h"

#include <algorithm>

StatusGridLayout statusGridLayout(int MeterCount, int MaxLabelLength) {
    StatusGridLayout g;
    g.cols = std::max(std::min(MeterCount, 10), 5);
    g.rows = MeterCount / g.cols + 1;
    g.colWidth = 8 * MaxLabelLength + 1;
    g.gridWidth = (g.colWidth + 1) * g.cols + 1;
    g.windowWidth = std::max(420, g.gridWidth + 20);
    g.windowHeight = g.rowHeight * g.rows + 150;
    return g;
}

int statusColumnWidth(int windowWidth, int cols) {
    return windowWidth / (cols + 1);
}
