/*
 * Checks statusGridLayout against a table of meter counts and widest label widths, from which it
 * derives the grid's columns, rows, column width, grid width and window size.
 */
#include "views/StatusGridLayout.h"

#include <gtest/gtest.h>

namespace {
TEST(StatusGridLayout, ColumnsRowsAndWindowSize) {
    struct Row {
        int meters, widestLabel;
        int cols, rows, colWidth, gridWidth, windowWidth, windowHeight;
    };
    // In these rows colWidth is widestLabel + 12 and gridWidth is cols * colWidth + cols + 1, so 5
    // * 42 + 6 = 216. Window width is gridWidth + 20 but never below 420, and the height is 182
    // plus 32 for each row after the first.
    for (const Row& r : {Row{3, 30, 5, 1, 42, 216, 420, 182}, Row{12, 30, 10, 2, 42, 431, 451, 214},
                         Row{25, 60, 10, 3, 72, 731, 751, 246}, Row{0, 0, 5, 1, 12, 66, 420, 182},
                         Row{10, 20, 10, 2, 32, 331, 420, 214}}) {
        const StatusGridLayout g = statusGridLayout(r.meters, r.widestLabel);
        EXPECT_EQ(g.cols, r.cols) << r.meters;
        EXPECT_EQ(g.rows, r.rows) << r.meters;
        EXPECT_EQ(g.colWidth, r.colWidth) << r.meters;
        EXPECT_EQ(g.gridWidth, r.gridWidth) << r.meters;
        EXPECT_EQ(g.windowWidth, r.windowWidth) << r.meters;
        EXPECT_EQ(g.windowHeight, r.windowHeight) << r.meters;
    }
}
} // namespace
