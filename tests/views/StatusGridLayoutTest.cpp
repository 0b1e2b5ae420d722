#include "views/StatusGridLayout.h"

#include <gtest/gtest.h>

namespace {
TEST(StatusGridLayout, ColumnsRowsAndWindowSize) {
    struct Row {
        int meters, labelLength;
        int cols, rows, colWidth, gridWidth, windowWidth, windowHeight;
    };
    for (const Row& r : {Row{3, 4, 5, 1, 33, 171, 420, 167}, Row{12, 4, 10, 2, 33, 341, 420, 184},
                         Row{25, 6, 10, 3, 49, 501, 521, 201}, Row{0, 0, 5, 1, 1, 11, 420, 167},
                         Row{10, 3, 10, 2, 25, 261, 420, 184}}) {
        const StatusGridLayout g = statusGridLayout(r.meters, r.labelLength);
        EXPECT_EQ(g.cols, r.cols) << r.meters;
        EXPECT_EQ(g.rows, r.rows) << r.meters;
        EXPECT_EQ(g.colWidth, r.colWidth) << r.meters;
        EXPECT_EQ(g.gridWidth, r.gridWidth) << r.meters;
        EXPECT_EQ(g.windowWidth, r.windowWidth) << r.meters;
        EXPECT_EQ(g.windowHeight, r.windowHeight) << r.meters;
    }
    EXPECT_EQ(statusColumnWidth(421, 5), 70);
    EXPECT_EQ(statusColumnWidth(522, 10), 47);
}
} // namespace
