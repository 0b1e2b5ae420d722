// When a changed count is warned of: every change at once with one round, only a change
// that has lasted with more, and what is shown of a change still waiting.
#include "warnings/WarningHoldOff.h"
#include "warnings/WarningText.h"

#include "support/QtPrint.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <vector>

namespace {
using Rounds = std::vector<AlarmCounts>;

// Both counts are watched, so each warning text describes out of limits and no data; sounds are
// not used here.
SmsSettings bothWatched() {
    SmsSettings s;
    s.MOOL = s.NDFM = "true";
    return s;
}

// The messages a run of rounds gives, each with the round (from 1) it comes after.
QStringList warned(const Rounds& rounds, int n) {
    // A fresh hold-off per run, so no state carries between calls.
    WarningHoldOff holdOff;
    holdOff.setRounds(n);
    QStringList texts;
    for (size_t i = 0; i < rounds.size(); ++i) {
        // round() gives a Due only once a change has lasted the set number of rounds. Its before
        // is the count last warned of, not the previous round's, so the text compares against what
        // the user was last told.
        if (const auto due = holdOff.round(rounds[i]))
            texts << QString::number(i + 1) + ": " +
                         alarmWarning(bothWatched(), due->now.ool, due->before.ool, due->now.nd,
                                      due->before.nd)
                             .text;
    }
    return texts;
}

// Every change from the round before is warned of at once, compared with that round.
QStringList warnedOfEveryChange(const Rounds& rounds) {
    QStringList texts;
    // Starts from a default AlarmCounts, which the "nothing changes" case requires to equal {0,
    // 0}.
    AlarmCounts before;
    for (size_t i = 0; i < rounds.size(); ++i) {
        const AlarmCounts now = rounds[i];
        if (now != before)
            texts << QString::number(i + 1) + ": " +
                         alarmWarning(bothWatched(), now.ool, before.ool, now.nd, before.nd).text;
        // The baseline moves every round, so a change and its reversal both warn.
        before = now;
    }
    return texts;
}

// Fragments the expected texts are built from: the out-of-limits part ends in three spaces and the
// no-data part in none, and "UP" is padded by two spaces where "down" is not.
const QString kOolUp1 = "Meters out of limits  UP  to 1   ";
const QString kOolDown0 = "Meters out of limits down to 0   ";
const QString kOolSame0 = "Meters out of limits same at 0   ";
const QString kOolSame1 = "Meters out of limits same at 1   ";
const QString kNdSame0 = "Meters not returning data same at 0";
const QString kNdUp1 = "Meters not returning data  UP  to 1";
const QString kNdDown0 = "Meters not returning data down to 0";

// Each case is checked three ways: one round against the expected list, the every-change reference
// against that same list, and three rounds against the list of lasting changes.
TEST(WarningHoldOff, SequencesOfCountsWarnAsTodayWithOneRoundAndOnlyLastingChangesWithThree) {
    struct Case {
        const char* what;
        Rounds rounds;
        QStringList withOne;   // every change, as it has always been
        QStringList withThree; // only changes that lasted three rounds
    };
    // Three-round trace for "a change that moves on": 1 at round 1, then 2 at rounds 2 to 4, so 2
    // is due at round 4 and compared with 0, giving UP to 2. In "no data a round after", the
    // no-data change is not yet due at round 3, so it reads same at 0 there.
    const Case cases[] = {
        {"flapping",
         {{1, 0}, {0, 0}, {1, 0}, {0, 0}, {1, 0}, {0, 0}},
         {"1: " + kOolUp1 + kNdSame0, "2: " + kOolDown0 + kNdSame0, "3: " + kOolUp1 + kNdSame0,
          "4: " + kOolDown0 + kNdSame0, "5: " + kOolUp1 + kNdSame0, "6: " + kOolDown0 + kNdSame0},
         {}},
        {"flapping, then settling above the limit",
         {{1, 0}, {0, 0}, {1, 0}, {0, 0}, {1, 0}, {1, 0}, {1, 0}, {1, 0}},
         {"1: " + kOolUp1 + kNdSame0, "2: " + kOolDown0 + kNdSame0, "3: " + kOolUp1 + kNdSame0,
          "4: " + kOolDown0 + kNdSame0, "5: " + kOolUp1 + kNdSame0},
         {"7: " + kOolUp1 + kNdSame0}},
        {"a steady change",
         {{2, 0}, {2, 0}, {2, 0}, {2, 0}},
         {"1: Meters out of limits  UP  to 2   " + kNdSame0},
         {"3: Meters out of limits  UP  to 2   " + kNdSame0}},
        {"a change and back",
         {{1, 0}, {1, 0}, {0, 0}, {0, 0}, {0, 0}},
         {"1: " + kOolUp1 + kNdSame0, "3: " + kOolDown0 + kNdSame0},
         {}},
        {"a change that moves on before it has lasted",
         {{1, 0}, {2, 0}, {2, 0}, {2, 0}},
         {"1: " + kOolUp1 + kNdSame0, "2: Meters out of limits  UP  to 2   " + kNdSame0},
         {"4: Meters out of limits  UP  to 2   " + kNdSame0}},
        {"up and down again, each lasting",
         {{2, 0}, {2, 0}, {2, 0}, {0, 0}, {0, 0}, {0, 0}},
         {"1: Meters out of limits  UP  to 2   " + kNdSame0,
          "4: Meters out of limits down to 0   " + kNdSame0},
         {"3: Meters out of limits  UP  to 2   " + kNdSame0,
          "6: Meters out of limits down to 0   " + kNdSame0}},
        {"no data and out of limits together",
         {{1, 1}, {1, 1}, {1, 1}},
         {"1: " + kOolUp1 + kNdUp1},
         {"3: " + kOolUp1 + kNdUp1}},
        {"no data a round after out of limits: each told when its own change has lasted",
         {{1, 0}, {1, 1}, {1, 1}, {1, 1}},
         {"1: " + kOolUp1 + kNdSame0, "2: " + kOolSame1 + kNdUp1},
         {"3: " + kOolUp1 + kNdSame0, "4: " + kOolSame1 + kNdUp1}},
        {"a meter missing a round now and then while another goes out of limits",
         {{1, 1}, {1, 0}, {1, 1}, {1, 0}, {1, 0}},
         {"1: " + kOolUp1 + kNdUp1, "2: " + kOolSame1 + kNdDown0, "3: " + kOolSame1 + kNdUp1,
          "4: " + kOolSame1 + kNdDown0},
         {"3: " + kOolUp1 + kNdSame0}},
        {"nothing changes", {{0, 0}, {0, 0}, {0, 0}}, {}, {}},
        {"no data only, flapping",
         {{0, 1}, {0, 0}, {0, 1}, {0, 0}},
         {"1: " + kOolSame0 + kNdUp1, "2: " + kOolSame0 + kNdDown0, "3: " + kOolSame0 + kNdUp1,
          "4: " + kOolSame0 + kNdDown0},
         {}},
    };
    for (const Case& c : cases) {
        // Names the case in any failure.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(warned(c.rounds, 1), c.withOne);
        EXPECT_EQ(warnedOfEveryChange(c.rounds), c.withOne) << "today's messages";
        EXPECT_EQ(warned(c.rounds, 3), c.withThree);
    }
}

TEST(WarningHoldOff, OneRoundGivesTodaysMessagesForAnyRunOfCounts) {
    // Seed 30 makes the 2000 rounds the same on each run; counts range over 0 to 2, so changes,
    // repeats and reversals all occur.
    QRandomGenerator random(30);
    Rounds rounds;
    for (int i = 0; i < 2000; ++i)
        rounds.push_back({int(random.bounded(3)), int(random.bounded(3))});
    EXPECT_EQ(warned(rounds, 1), warnedOfEveryChange(rounds));
}

TEST(WarningHoldOff, AWaitingChangeIsToldWithItsRoundsSoFarAndTheMetersOfItsLatestRound) {
    WarningHoldOff h;
    // Five rounds, so every change below is still waiting and pending() describes it.
    h.setRounds(5);
    const AlarmMeters twoOut{{"Comp Flow", "Dryer Out"}, {}};
    // One round of 2 out of limits: pending names both meters with 1 of 5 rounds.
    EXPECT_FALSE(h.round({2, 0}, twoOut));
    EXPECT_EQ(h.pending(),
              QStringList{"2 meters out of limits for 1 of 5 rounds: Comp Flow, Dryer Out"});
    EXPECT_FALSE(h.round({2, 0}, twoOut));
    // The out-of-limits change reaches round 3 while the new no-data change starts at 1 of 5; each
    // count keeps its own tally.
    EXPECT_FALSE(h.round({2, 1}, {{"Comp Flow", "Dryer Out"}, {"Dew 3"}}));
    EXPECT_EQ(h.pending(),
              (QStringList{"2 meters out of limits for 3 of 5 rounds: Comp Flow, Dryer Out",
                           "1 meter with no data for 1 of 5 rounds: Dew 3"}));
    // Both counts changed again, so both tallies restart at 1, with "meter" or "meters" chosen by
    // the count.
    EXPECT_FALSE(h.round({1, 2}, {{"Dryer Out"}, {"Comp Flow", "Dew 3"}}));
    EXPECT_EQ(h.pending(),
              (QStringList{"1 meter out of limits for 1 of 5 rounds: Dryer Out",
                           "2 meters with no data for 1 of 5 rounds: Comp Flow, Dew 3"}));
    // Another meter out with the count unchanged: the change goes on, naming the new one.
    EXPECT_FALSE(h.round({1, 2}, {{"Comp Flow"}, {"Dryer Out", "Dew 3"}}));
    EXPECT_EQ(h.pending().value(0), "1 meter out of limits for 2 of 5 rounds: Comp Flow");
    // Back to the counts last warned of, {0, 0}: nothing waits.
    EXPECT_FALSE(h.round({0, 0}));
    EXPECT_EQ(h.pending(), QStringList()) << "back where they were warned of";

    // Down to none is a change too, with no meter to name.
    for (int i = 0; i < 5; ++i)
        h.round({1, 0}, {{"Comp Flow"}, {}});
    // After five rounds of {1, 0} that change was given and {1, 0} became the baseline, so 0 is a
    // change with no meter to name.
    EXPECT_FALSE(h.round({0, 0}));
    EXPECT_EQ(h.pending(), QStringList{"0 meters out of limits for 1 of 5 rounds"});
    // With one round nothing ever waits.
    WarningHoldOff once;
    // A hold-off with no rounds set waits for none, so pending stays empty.
    once.round({3, 3}, {{"A", "B", "C"}, {"D", "E", "F"}});
    EXPECT_EQ(once.pending(), QStringList());
}

TEST(WarningHoldOff, AGivenWarningNamesTheMetersOfTheCountsThatChanged) {
    // The meters in configuration order, with the states their last readings left them in
    // (a meter of a type not selected is not judged).
    Model m;
    // Each record entry lines up by position with a meter in AdMeters; only the state is set.
    RoundRecord record;
    const std::vector<std::pair<QString, std::optional<LimitState>>> meters{
        {"Comp Flow", LimitState::High}, {"Dew 3", LimitState::NoData},
        {"Press 2", LimitState::Ok},     {"Flow 4", LimitState::Low},
        {"Temp 5", LimitState::WasOut},  {"Flow 6", LimitState::NoLimits},
        {"Flow 7", LimitState::NoData},  {"Other 8", std::nullopt}};
    // High and Low count as out of limits and NoData as without data; Ok, WasOut, NoLimits and no
    // state count as neither, giving 2 and 2.
    for (const auto& [label, state] : meters) {
        m.AdMeters.push_back({label, {0, 0}});
        record.meters.push_back({std::nullopt, std::nullopt, state});
    }
    const AlarmMeters round = alarmMeters(m, record);
    EXPECT_EQ(record.outOfLimits(), 2);
    EXPECT_EQ(record.withoutData(), 2);
    EXPECT_EQ(round.ool, (QStringList{"Comp Flow", "Flow 4"}));
    EXPECT_EQ(round.nd, (QStringList{"Dew 3", "Flow 7"}));

    // Due holds now, then before; given() names meters only for a count that differs between them.
    const struct {
        WarningHoldOff::Due due;
        AlarmMeters meters;
        QStringList told;
    } cases[] = {
        {{{1, 0}, {0, 0}}, {{"Comp Flow"}, {}}, {"1 meter out of limits: Comp Flow"}},
        {{{2, 2}, {0, 0}},
         round,
         {"2 meters out of limits: Comp Flow, Flow 4", "2 meters with no data: Dew 3, Flow 7"}},
        // A count whose own change has not lasted is not part of what was warned of.
        {{{1, 1}, {1, 0}}, {{"Comp Flow"}, {"Dew 3"}}, {"1 meter with no data: Dew 3"}},
        {{{0, 0}, {2, 0}}, {}, {"0 meters out of limits"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WarningHoldOff::given(c.due, c.meters), c.told);
}

TEST(WarningHoldOff, AStopSettlesTheCountsAndFewerRoundsTakeEffectAtTheNextRound) {
    // settle() clears what waits and makes the given counts the baseline; a new setRounds value is
    // used from the next round() call, and values are clamped to 1..99.
    WarningHoldOff h;
    h.setRounds(3);
    h.round({1, 0});
    // After the stop, {1, 0} is what later rounds are compared with, so the waiting change is
    // dropped.
    h.settle({1, 0}); // logging stopped with a change waiting
    EXPECT_EQ(h.pending(), QStringList());
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(h.round({1, 0})) << "the count at the stop is the one compared with";
    const auto down = [&] { return h.round({0, 0}); };
    // {0, 0} waits for two rounds out of three.
    EXPECT_FALSE(down());
    EXPECT_FALSE(down());
    h.setRounds(2); // lowered while a change waits two rounds
    // At the third round of 0, two rounds are now enough, so the change is due, compared with {1,
    // 0}.
    EXPECT_EQ(down(), (WarningHoldOff::Due{{0, 0}, {1, 0}}));

    // Asks out of range are clamped: 0 and -4 give 1, and 100 gives 99.
    for (const auto& [asked, taken] : {std::pair{0, 1}, {-4, 1}, {99, 99}, {100, 99}}) {
        h.setRounds(asked);
        EXPECT_EQ(h.rounds(), taken) << asked;
    }
}
} // namespace
