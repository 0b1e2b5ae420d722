#pragma once
// The size of the meter status grid and its window for a number of meters.

struct StatusGridLayout {
    int cols = 5;     // between 5 and 10
    int rows = 1;     // MeterCount / cols + 1
    int colWidth = 0; // the widest label in the grid's font, plus room for the cell's margins
    int gridWidth = 0;
    int rowHeight = 32; // two lines: the label and its last value
    int windowWidth = 420;
    int windowHeight = 0;
};

// widestLabel: the pixel width of the longest label as the grid's font draws it.
StatusGridLayout statusGridLayout(int MeterCount, int widestLabel);
