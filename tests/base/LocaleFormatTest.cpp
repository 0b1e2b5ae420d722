/*
 * Checks LocaleFormat: timestamps in day/month/year order with the date and time separators it was
 * given, and numbers in its own decimal separator. Parsing accepts only that separator.
 */
#include "base/LocaleFormat.h"

#include <gtest/gtest.h>

TEST(LocaleFormat, TimestampUsesTheLocaleSeparators) {
    const QDateTime t(QDate(2026, 3, 4), QTime(5, 6, 7));
    EXPECT_EQ(LocaleFormat().timestamp(t), "04/03/2026 05:06:07");
    // The arguments are the decimal, date and time separators, as this output and the comma format
    // below show.
    EXPECT_EQ(LocaleFormat(QChar(','), QChar('.'), QChar('.')).timestamp(t), "04.03.2026 05.06.07");
}

TEST(LocaleFormat, NumbersReadBackInTheirOwnLocaleOnly) {
    const LocaleFormat point;
    const LocaleFormat comma(QChar(','));
    EXPECT_EQ(point.fixed(2.5, 2), "2.50");
    EXPECT_EQ(comma.fixed(2.5, 2), "2,50");
    EXPECT_EQ(comma.plain(0.1), "0,1");

    struct Row {
        const LocaleFormat& fmt;
        QString text;
        bool ok;
        double value;
    };
    // Spaces around a number are trimmed. The other locale's separator, a thousands separator,
    // empty text, nan and words are refused.
    for (const Row& r :
         {Row{point, "2.5", true, 2.5}, Row{point, " -3 ", true, -3}, Row{point, "2,5", false, 0},
          Row{point, "1,000", false, 0}, Row{comma, "2,5", true, 2.5}, Row{comma, "2.5", false, 0},
          Row{point, "", false, 0}, Row{point, "nan", false, 0}, Row{point, "abc", false, 0}}) {
        double v = 0;
        EXPECT_EQ(r.fmt.parseDouble(r.text, v), r.ok) << r.text.toStdString();
        if (r.ok) {
            EXPECT_DOUBLE_EQ(v, r.value);
        }
    }
}

TEST(LocaleFormat, PlainNumbersKeepTheExponentForTheExtremesAndReadBackExactly) {
    const LocaleFormat point;
    const LocaleFormat comma(QChar(','));
    // The rows show where plain switches to an exponent: 0.0001 and 99999999999999.9 stay plain,
    // 0.00001 and 1e15 do not.
    const std::pair<double, const char*> rows[] = {
        {1000000, "1000000"},       {0.0001, "0.0001"},
        {-10000, "-10000"},         {0.1, "0.1"},
        {123456.789, "123456.789"}, {99999999999999.9, "99999999999999.9"},
        {0.00001, "1e-05"},         {1e15, "1e+15"},
        {2.5e-7, "2.5e-07"}};
    for (const auto& [v, text] : rows) {
        EXPECT_EQ(point.plain(v), text) << text;
        double back = 0;
        ASSERT_TRUE(comma.parseDouble(comma.plain(v), back)) << text;
        EXPECT_EQ(back, v) << text;
    }
}
