/*
 * Checks that LocaleFormat writes timestamps and numbers with the separators it was built with,
 * and reads a number back only when it is written in that same notation.
 */
#include "app/LocaleFormat.h"

#include <gtest/gtest.h>

TEST(LocaleFormat, TimestampUsesTheLocaleSeparators) {
    const QDateTime t(QDate(2026, 3, 4), QTime(5, 6, 7));
    // Built with no arguments it uses '/' in the date and ':' in the time, with day and month in
    // two digits and the day first.
    EXPECT_EQ(LocaleFormat().timestamp(t), "04/03/2026 05:06:07");
    // The first argument sets only the decimal separator; the two further ones replace both the
    // date and the time separators.
    EXPECT_EQ(LocaleFormat(QChar(','), QChar('.'), QChar('.')).timestamp(t), "04.03.2026 05.06.07");
}

TEST(LocaleFormat, NumbersReadBackInTheirOwnLocaleOnly) {
    const LocaleFormat point;
    const LocaleFormat comma(QChar(','));
    EXPECT_EQ(point.fixed(2.5, 2), "2.50");
    EXPECT_EQ(comma.fixed(2.5, 2), "2,50");
    EXPECT_EQ(comma.shortest(0.1), "0,1");

    struct Row {
        const LocaleFormat& fmt;
        QString text;
        bool ok;
        double value;
    };
    // Surrounding spaces are accepted, but the other locale's decimal mark, a thousands separator,
    // empty text, "nan" and letters all fail.
    for (const Row& r : {Row{point, "2.5", true, 2.5}, Row{point, " -3 ", true, -3},
                         Row{point, "2,5", false, 0}, Row{point, "1,000", false, 0},
                         Row{comma, "2,5", true, 2.5}, Row{comma, "2.5", false, 0},
                         Row{point, "", false, 0}, Row{point, "nan", false, 0},
                         Row{point, "abc", false, 0}}) {
        double v = 0;
        // The value is only compared when parsing succeeds, so a failing row places no demand on
        // what is left in v.
        EXPECT_EQ(r.fmt.parseDouble(r.text, v), r.ok) << r.text.toStdString();
        if (r.ok) {
            EXPECT_DOUBLE_EQ(v, r.value);
        }
    }
}

TEST(LocaleFormat, ShortestRoundTripsExactly) {
    const LocaleFormat comma(QChar(','));
    // Each value is written with shortest, read back, and must come back bit for bit, including
    // thirds and tiny exponents.
    for (double v : {0.1, 1.0 / 3.0, -10000.0, 123456.789, 1e-7}) {
        double back = 0;
        ASSERT_TRUE(comma.parseDouble(comma.shortest(v), back));
        EXPECT_EQ(back, v);
    }
}
