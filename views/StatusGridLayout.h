#pragma once
// The size of the meter status grid and its window for a number of meters.

struct StatusGridLayout {
    int cols = 5;     // between 5 and 10
    int rows = 1;     // MeterCount / cols + 1
    int colWidth = 0; // 8 pixels per character of the longest label, plus 1
    int gridWidth = 0;
    int rowHeight = 17;
    int windowWidth = 420;
    int windowHeight = 0;
};

StatusGridLayout statusGridLayout(int MeterCount, int MaxLabelLength);

// Column width after the window was resized to windowWidth.
int statusColumnWidth(int windowWidth, int cols);
