/*
 * Tests the logging rules that need no meters, one table of rows at a time: decoding an interval
 * code into a round, sharing a round out for retries, online time-outs drawn from the interval,
 * when the economy lets a line be written, and how a value stands against its limits. Each table
 * test loops over Row structs and streams the row's input into the failure message, so a failing
 * row names itself. MeterStatusTest builds a model with one network adapter and two meters, then
 * checks how SetStatus fills MeterStatusArray, the round counts and the memo text.
 */
#include "config/LogIntervalCode.h"
#include "logging/LogEconomy.h"
#include "logging/LogFiles.h"
#include "logging/MeterStatus.h"
#include "logging/RoundTiming.h"

#include "support/ModelBuilder.h"
#include "support/TempDir.h"
#include "support/TestPlatform.h"

#include <gtest/gtest.h>

namespace {
TEST(RoundTiming, RoundLengthFromTheIntervalCode) {
    struct Row {
        int code;
        std::optional<qint64> ms;
    };
    // Negative codes are milliseconds while under an hour, and -3600000 gives no round at all.
    // Positive codes are minutes, so 90 gives 5400000 ms, and code 0 gives a zero round rather
    // than none.
    for (const Row& r : {Row{-500, 500}, Row{-90500, 90500}, Row{-3599999, 3599999},
                         Row{-3600000, std::nullopt}, Row{1, 60000}, Row{59, 59 * 60000},
                         Row{90, 90 * 60000}, Row{1500, 1500LL * 60000}, Row{0, 0}}) {
        const std::optional<std::chrono::milliseconds> round = decodeLogInterval(r.code).round();
        // An empty round only matches a row expecting nullopt, so a code that decodes to no round
        // cannot pass as 0 ms.
        EXPECT_EQ(round ? std::optional<qint64>(round->count()) : std::nullopt, r.ms) << r.code;
    }
}

TEST(RoundTiming, RetriesOnlyWhileTheRestOfTheRoundCoversTheMetersLeft) {
    const qint64 slice = timeSliceMs(60000, 10); // 3000 ms per half-meter
    EXPECT_EQ(slice, 3000);
    // With no meters the slice is 0.
    EXPECT_EQ(timeSliceMs(60000, 0), 0);
    // Three meters to go: cumulative needs 7 slices, instantaneous 8.
    EXPECT_TRUE(mayRetryCumulative(21000, 3, slice, 0));
    EXPECT_FALSE(mayRetryCumulative(20999, 3, slice, 0));
    // With no retry time-out, instantaneous needs eight slices: 8 x 3000 = 24000.
    EXPECT_TRUE(mayRetryInstantaneous(24000, 3, slice, 0));
    EXPECT_FALSE(mayRetryInstantaneous(23999, 3, slice, 0));
    // Negative time left fails even with no meters to go.
    EXPECT_FALSE(mayRetryInstantaneous(-5, 0, slice, 0)); // past the due time
    // The retry's own time-out must end before the reads after it need their slices: the
    // last meter's value with 5 s left, a try taking up to 6 s, would make the round late.
    EXPECT_TRUE(mayRetryInstantaneous(6000, 0, slice, 6000));
    // The last argument is the retry's own time-out. With no meters after it, exactly 6000 ms left
    // is enough and 5999 is not.
    EXPECT_FALSE(mayRetryInstantaneous(5999, 0, slice, 6000));
    // 6000 + 6 x 3000 = 24000, the same total as eight slices without the time-out.
    EXPECT_TRUE(mayRetryInstantaneous(24000, 3, slice, 6000)); // 6 slices after it
    EXPECT_FALSE(mayRetryInstantaneous(23999, 3, slice, 6000));
    // Cumulative adds the time-out to its seven slices: 6000 + 7 x 3000 = 27000.
    EXPECT_TRUE(mayRetryCumulative(27000, 3, slice, 6000)); // 7 slices after it
    EXPECT_FALSE(mayRetryCumulative(26999, 3, slice, 6000));
}

TEST(RoundTiming, OnlineTimeoutsFromTheInterval) {
    struct Row {
        int code, adapters, meters, connectTO, rtoli;
    };
    // With no adapters and no meters, both time-outs still come out at 200.
    for (const Row& r : {Row{1, 2, 10, 2000, 2000},    // capped from 30000 and 5455
                         Row{-500, 1, 5, 500, 200},    // RTOLI raised from 91
                         Row{-5000, 2, 3, 2000, 1515}, // 2500 capped; 5000/3.3 = 1515.15
                         Row{-401, 2, 1, 200, 365},    // 200.5 rounds to even 200 → raised
                         Row{-1100, 5, 1, 220, 1000}, Row{-3000, 0, 0, 200, 200}}) {
        // Takes the decoded length rather than round(), so a code with no round still yields
        // time-outs.
        const OnlineTimeouts t =
            onlineTimeouts(decodeLogInterval(r.code).length, r.adapters, r.meters);
        EXPECT_EQ(t.ConnectTO, r.connectTO) << r.code;
        EXPECT_EQ(t.RTOLI, r.rtoli) << r.code;
    }
}

TEST(LogEconomy, DecidesWhenALineIsWritten) {
    const LocaleFormat point;
    const LocaleFormat comma(QChar(','));
    struct Row {
        std::vector<float> current, last;
        QString economy;
        bool changed;
    };
    // The economy is a percentage of the last logged value. Any meter that moves from 0 to a
    // non-zero value counts as a change.
    for (const Row& r :
         {Row{{104}, {100}, "5", false}, // 4 % < 5 %
          Row{{106}, {100}, "5", true},
          Row{{105}, {100}, "5", false}, // the bias keeps an exact 5 % below
          Row{{94}, {100}, "5", true}, Row{{100, 7}, {100, 0}, "5", true}, // was 0, now not
          Row{{0, 3}, {0, 3}, "50", false}, Row{{100}, {100}, "0", true},  // "0" writes every round
          Row{{100}, {100}, "abc", true},                                  // unreadable economy
          Row{{102}, {100}, "2,5", false}}) {
        // The comma locale is picked only when the economy text holds a comma, so "2,5" reads as
        // 2.5 and 102 against 100 stays held back.
        const LocaleFormat& fs = r.economy.contains(',') ? comma : point;
        EXPECT_EQ(valuesChanged(r.current, r.last, r.economy, fs), r.changed)
            << r.economy.toStdString() << " " << r.current[0];
    }
}

TEST(LimitState, AValueAsLoggedAgainstItsLimits) {
    // Sentinels for a limit that is not set.
    constexpr double Lo = NoLowerLimit, Hi = NoUpperLimit;
    struct Row {
        std::optional<double> value;
        double low, high;
        bool outUnseen;
        LimitState state;
    };
    // A missing value is NoData before the limits are looked at, even with outUnseen set. A value
    // back within limits with outUnseen is WasOut, while one still above stays High.
    for (const Row& r : {
             Row{30, 10, 50, false, LimitState::Ok},
             Row{10, 10, 50, false, LimitState::Ok}, // equal to a limit is within it
             Row{50, 10, 50, false, LimitState::Ok},
             // 800 tenths x 0.1f is 80.0000012, logged as 80.00: within a limit of 80.
             Row{loggedValue(800 * double(0.1f)), 10, 80, false, LimitState::Ok},
             Row{9.99, 10, 50, false, LimitState::Low}, Row{50.01, 10, 50, false, LimitState::High},
             Row{30, 10, 50, true, LimitState::WasOut}, Row{60, 10, 50, true, LimitState::High},
             Row{std::nullopt, 10, 50, true, LimitState::NoData},
             Row{std::nullopt, Lo, Hi, false, LimitState::NoData}, // no value before no limits
             Row{1e9, Lo, Hi, false, LimitState::NoLimits},
             Row{-1, Lo, Hi, true, LimitState::NoLimits},
             Row{60, Lo, 50, false, LimitState::High}, // one limit set is a limit
             Row{-1, 0, Hi, false, LimitState::Low},
             Row{30, 50, 10, false, LimitState::Low}, // crossed limits: below the lower first
         }) {
        EXPECT_EQ(limitState(r.value, r.low, r.high, r.outUnseen), r.state)
            << r.value.value_or(NoValue) << " in " << r.low << ".." << r.high;
    }
    // Each state has a colour of its own on the status window.
    EXPECT_EQ(statusColour(LimitState::Ok), StatusWhite);
    EXPECT_EQ(statusColour(LimitState::High), StatusRed);
    EXPECT_EQ(statusColour(LimitState::Low), StatusBlue);
    EXPECT_EQ(statusColour(LimitState::WasOut), StatusYellow);
    EXPECT_EQ(statusColour(LimitState::NoData), StatusCyan);
    EXPECT_EQ(statusColour(LimitState::NoLimits), StatusMagenta);
}

// P1 has limits 10 to 50 and Free has none, so Free is judged NoLimits.
class MeterStatusTest : public ::testing::Test {
protected:
    MeterStatusTest() {
        const int a = addAdapter(app.m, "TCP", " A : 127.0.0.5");
        addMeter(app.m, a, "P1", "30", 1, 10, 50);
        addMeter(app.m, a, "Free", "30", 2);
    }
    unsigned status(int i) const { return app.m.MeterStatusArray[size_t(i)]; }
    // dir is declared before app so it is built first and app receives a path that exists.
    TempDir dir;
    TestApp app{dir.path()};
};

TEST_F(MeterStatusTest, ColoursFollowTheLimits) {
    struct Row {
        std::optional<double> value;
        unsigned colour;
        int ool, noData;
    };
    // The counts are the round's: a record holding the meter's state.
    auto judged = [&](int meter, std::optional<double> value) {
        // SetStatus returns the meter's state, and the state goes into a one-meter record so the
        // round's counts can be checked.
        return RoundRecord{{}, {{value, std::nullopt, SetStatus(app.ctx, meter, value)}}};
    };
    // Rows run in order on the same meter, so each sees the state the one before it left. For
    // example, 30 after 50.5 is yellow because the excursion has not been shown.
    for (const Row& r :
         {Row{30, StatusWhite, 0, 0}, Row{10, StatusWhite, 0, 0}, Row{50, StatusWhite, 0, 0},
          Row{50.5, StatusRed, 1, 0}, Row{30, StatusYellow, 0, 0}, Row{9, StatusBlue, 1, 0},
          Row{std::nullopt, StatusCyan, 0, 1}, Row{30, StatusWhite, 0, 0}}) {
        const RoundRecord round = judged(0, r.value);
        EXPECT_EQ(status(0), r.colour) << r.value.value_or(NoValue);
        EXPECT_EQ(round.outOfLimits(), r.ool);
        EXPECT_EQ(round.withoutData(), r.noData);
    }
    // A meter with no limits is magenta and never counted as out of limits.
    const RoundRecord free = judged(1, 1e9);
    EXPECT_EQ(status(1), StatusMagenta);
    EXPECT_EQ(free.outOfLimits(), 0);
}

TEST_F(MeterStatusTest, BackWithinLimitsTurnsWhiteOnceTheGraphShowsIt) {
    struct GraphOn : LoggingViews {
        bool isGraphWindowVisible() const override { return true; }
        bool isGraphShowing(const QString& l) const override { return l == "P1"; }
    } views;
    // The first call, with no graph view, leaves P1 out and unseen. Once the graph shows P1, the
    // return within limits turns white rather than yellow.
    SetStatus(app.ctx, 0, 60.0);
    app.ctx.setViews(&views);
    SetStatus(app.ctx, 0, 30.0);
    EXPECT_EQ(status(0), StatusWhite);
}

TEST_F(MeterStatusTest, UnknownMeterIsACountedError) {
    // Only indexes 0 and 1 exist. An unknown index returns false, counts an error and logs the
    // index it was given.
    EXPECT_FALSE(SetStatus(app.ctx, 2, 1.0));
    EXPECT_EQ(app.m.ErrorCount, 11);
    EXPECT_TRUE(dir.lines("PLDiagnostic.txt")[0].endsWith("\tSetStatus could not locate\t2"));
}

TEST_F(MeterStatusTest, ValuesShowWithGroupedDigits) {
    const QDateTime t(QDate(2022, 6, 1), QTime(8, 30, 15));
    // The label keeps its padding, and the value is grouped with two decimals: 1234.5 prints as
    // 1,234.50.
    DisplayValues(app.ctx, t, "P1", "Pressure {bar}  ", 1234.5f);
    DisplayValues(app.ctx, t, "P1", "  ", 5.0f);
    // NoValueSingle prints the no-value message instead of a number.
    DisplayValues(app.ctx, t, "P1", "  ", NoValueSingle);
    EXPECT_EQ(app.memo.lines,
              QStringList({"01/06/2022 08:30:15  Meter P1  Pressure {bar}   = 1,234.50",
                           "01/06/2022 08:30:15  Meter P1     =    5.00",
                           "01/06/2022 08:30:15  No value returned from meter P1"}));
    // A locale with a comma decimal and dot grouping swaps both signs in grouped output.
    app.m.FS = LocaleFormat(QChar(','), QChar('.'), QChar(':'), QChar('.'));
    EXPECT_EQ(app.m.FS.grouped(-1234567.891, 2, 7), "-1.234.567,89");
}
} // namespace
