/*
 * Checks that headerColumns drops a header's first field, the time column, and returns the rest in
 * order; a header with nothing after that field, TAB or not, gives std::nullopt.
 */
#include "base/LogHeader.h"

#include <gtest/gtest.h>

TEST(LogHeader, ColumnsAfterTheTimeColumn) {
    struct Row {
        QString header;
        std::optional<QStringList> columns;
    };
    // An empty field between TABs stays in the list as an empty string.
    const Row rows[] = {
        {"CombDateTime\tF1\tF2\t{scfm}\t", QStringList{"F1", "F2", "{scfm}"}},
        {"CombDateTime\tF1\tF2", QStringList{"F1", "F2"}}, // a last field without its TAB
        {"UsageDateTime\t", QStringList{}},
        {"CombDateTime\tF1\t\tF3\t", QStringList{"F1", "", "F3"}},
        {"CombDateTime", std::nullopt},
        {"", std::nullopt},
    };
    for (const Row& r : rows)
        EXPECT_EQ(headerColumns(r.header), r.columns) << r.header.toStdString();
}
