/*
 * Checks ReadConfigFile, which reads an AdConfig.txt line list into the Model. It fills the log
 * interval and its display, the economy and time-out values, the adapters and their meters, the
 * per-meter limit and status arrays, and the parameter slots in use. The helpers build the file
 * line by line in the reader's layout: six header lines, five lines per adapter and five per
 * meter. ReaderEnv gives each test a model whose four parameter slots are already named. Failing
 * reads must report through the prompts and leave the model as it was, and a configuration window
 * reading the same file must agree with the running model.
 */
#include "logging/ConfigReader.h"

#include "config/AdConfigEditor.h"
#include "config/AdConfigFile.h"
#include "logging/MeterStatus.h"

#include "support/TempDir.h"
#include "support/TestPlatform.h"

#include <gtest/gtest.h>

namespace {
const QString OldFormat = "Your config files are in the old format - \n\rGo to Options: Adapter / "
                          "Meter Config and they will be reformatted";
const QString ConfigError =
    "Config File error - Please use  Options: Adapter / Meter Config  to correct";

struct Meter {
    QString type;
    int number;
    QString lLim, uLim, label;
};

// Each adapter is its type, Local, TRUE, the entry naming its port or address and the meter count.
// Each meter then adds its MPID, number, lower and upper limit and label.
QStringList adapterLines(const QString& type, const QString& entry, const std::vector<Meter>& ms) {
    QStringList l{type, "Local", "TRUE", entry, QString::number(ms.size())};
    for (const Meter& m : ms)
        l << m.type << QString::number(m.number) << m.lLim << m.uLim << m.label;
    return l;
}

QStringList configFile(const QString& interval, const std::vector<QStringList>& adapters) {
    // The header is the version, the interval code, the economy (read back as LogEconDisplay), the
    // time-out (read back as COMRTO), a further value and the adapter count.
    QStringList l{"Ad2.nn", interval, "5", "180", "300", QString::number(adapters.size())};
    for (const QStringList& a : adapters)
        l += a;
    return l;
}

// n meters of MPID 1 on one serial adapter.
QStringList metersFile(const QString& interval, int n) {
    std::vector<Meter> ms;
    for (int i = 1; i <= n; ++i)
        ms.push_back({"1", i, "-10000", "10000", QString("M%1").arg(i)});
    return configFile(interval, {adapterLines("COM", " A : COM1", ms)});
}

struct ReaderEnv {
    TempDir dir;
    TestApp app{dir.path()};
    Model& m = app.m;
    ReaderEnv() {
        // Slots 0 to 3: MPIDs 1, 7, 12 and 2; slots 0 and 3 log the same parameter name.
        ParamTables& p = m.P;
        p.ParamUnitsLoggeds[0] = "NM3Min";
        const char* types[] = {"1", "7", "12", "2"};
        const char* names[] = {"Flow {NM3Min}", "Gas Temperature {degC}", "Pressure {barg}",
                               "Flow {NM3Min}"};
        for (int i = 0; i < 4; ++i) {
            p.ParamMPTypes[i] = types[i];
            p.ParamNames[i] = names[i];
        }
    }
    bool read(const QStringList& file) {
        dir.write("AdConfig.txt", file);
        return ReadConfigFile(app.ctx, "AdConfig.txt");
    }
};
} // namespace

TEST(ConfigReader, IntervalCodeGivesTheIntervalFieldsAndTheirDisplay) {
    struct Row {
        const char* code;
        int meters;
        int val;
        const char* label;
        const char* shown;
    };
    // Code 0 is automatic at 500 ms a meter, so six meters give -3000 and three give -1500.
    // Negative codes are milliseconds and positive ones minutes. In these rows the display takes
    // the largest unit that divides the length evenly, so 120 minutes shows as 2 hours but 90
    // stays in minutes.
    for (const Row& r : {Row{"0", 6, -3000, "Log Interval (seconds)", "3"},
                         Row{"0", 3, -1500, "Log Interval (milliseconds)", "1500"},
                         Row{"-1500", 2, -1500, "Log Interval (milliseconds)", "1500"},
                         Row{"-2000", 2, -2000, "Log Interval (seconds)", "2"},
                         Row{"-60000", 2, -60000, "Log Interval (minutes)", "1"},
                         Row{"-120000", 2, -120000, "Log Interval (minutes)", "2"},
                         Row{"-61250", 2, -61250, "Log Interval (milliseconds)", "61250"},
                         Row{"90", 2, 90, "Log Interval (minutes)", "90"},
                         Row{"120", 2, 120, "Log Interval (hours)", "2"}}) {
        ReaderEnv env;
        ASSERT_TRUE(env.read(metersFile(r.code, r.meters))) << r.code;
        EXPECT_EQ(env.m.LogIntervalVal, r.val) << r.code;
        EXPECT_EQ(env.m.LogIntervalLabelText, r.label) << r.code;
        EXPECT_EQ(env.m.LogIntervalText, r.shown) << r.code;
        EXPECT_TRUE(env.m.ConfigBeenRead);
        EXPECT_TRUE(env.app.prompts.messages.isEmpty());
    }
}

TEST(ConfigReader, TheIntervalIsDecodedOnceFromTheCodeAsRead) {
    struct Row {
        const char* code;
        int meters;
        qint64 ms;
        bool valid;
    };
    // One model read after another: each reading replaces the length the last one left.
    ReaderEnv env;
    // The expected lengths are in milliseconds: code 0 with six meters is 3000, 120 minutes is
    // 7200000, and code 2 is two minutes, 120000. The hour given as -3600000 keeps its length but
    // is marked not valid.
    for (const Row& r :
         {Row{"0", 6, 3000, true}, Row{"-1500", 2, 1500, true}, Row{"120", 2, 7200000, true},
          Row{"-3600000", 2, 3600000, false}, Row{"0", 3, 1500, true}, Row{"2", 1, 120000, true}}) {
        ASSERT_TRUE(env.read(metersFile(r.code, r.meters))) << r.code;
        EXPECT_EQ(env.m.Interval.length.count(), r.ms) << r.code;
        EXPECT_EQ(env.m.Interval.valid, r.valid) << r.code;
    }
}

TEST(ConfigReader, FillsTheModelAndKeepsItsArraysInStep) {
    ReaderEnv env;
    env.m.MaxLabelLength = 3;
    // Type X becomes MPID 7 because slot 0 logs NM3Min units, and P becomes 4. The TCP adapter
    // with no meters still counts as an adapter, so there are three adapters and three meters in
    // all.
    const QStringList file = configFile(
        "5",
        {adapterLines("COM", " A : COM3",
                      {{"1", 7, "-10000", "10000", "LongLabel7"}, {"X", 8, "2.5", "10", "B8"}}),
         adapterLines("TCP", " B : 10.0.0.9", {}),
         adapterLines("TCP", " C : 10.0.0.7", {{"P", 9, "0", "100", "C9"}})});
    ASSERT_TRUE(env.read(file));
    const Model& m = env.m;
    EXPECT_EQ(m.AdCount, 3);
    EXPECT_EQ(m.MeterCount, 3);
    EXPECT_EQ(m.COMRTO, 180);
    EXPECT_EQ(m.LogEconDisplay, "5");
    EXPECT_EQ(m.Ads[0].MPType, QStringList({"1", "7"})); // X with NM3Min flow units
    EXPECT_EQ(m.Ads[2].MPType, QStringList{"4"});        // P is the fourth old letter
    EXPECT_EQ(m.Ads[0].MeterStatus, QStringList({"OK", "OK"}));
    EXPECT_EQ(m.Ads[1].MeterCount, 0);
    ASSERT_EQ(m.AdMeters.size(), 3u);
    EXPECT_EQ(m.AdMeters[1].MLabel, "B8");
    // IJ holds the adapter index and the meter's index within it: C9 is meter 0 of adapter 2.
    EXPECT_EQ(m.AdMeters[2].IJ, (std::array<int, 2>{2, 0}));
    EXPECT_EQ(m.MeterLLim, std::vector<double>({-10000, 2.5, 0}));
    EXPECT_EQ(m.MeterULim, std::vector<double>({10000, 10, 100}));
    EXPECT_EQ(m.MeterStatusArray, std::vector<unsigned>(3, StatusWhite));
    // MaxLabelLength grows from 3 to the 10 characters of LongLabel7.
    EXPECT_EQ(m.MaxLabelLength, 10);

    // A shorter configuration read later shrinks every array but not MaxLabelLength.
    ASSERT_TRUE(env.read(metersFile("5", 1)));
    EXPECT_EQ(m.MeterCount, 1);
    EXPECT_EQ(m.AdMeters.size(), 1u);
    EXPECT_EQ(m.MeterLLim.size(), 1u);
    EXPECT_EQ(m.MeterULim.size(), 1u);
    EXPECT_EQ(m.MeterStatusArray.size(), 1u);
    EXPECT_EQ(m.MaxLabelLength, 10);
}

TEST(ConfigReader, NoLimitsPairMakesTheMeterMagenta) {
    ReaderEnv env;
    ASSERT_TRUE(env.read(configFile(
        "5", {adapterLines("COM", " A : COM1",
                           {{"1", 1, "-10000", "10000", "Free"}, {"1", 2, "0", "50", "Bound"}})})));
    // The -10000 and 10000 pair stands for no limits, and such a meter turns magenta even at a
    // reading of 5, while 25 inside 0 to 50 stays white.
    SetStatus(env.app.ctx, 0, 5.0);  // Free
    SetStatus(env.app.ctx, 1, 25.0); // Bound
    EXPECT_EQ(env.m.MeterStatusArray, std::vector<unsigned>({StatusMagenta, StatusWhite}));
}

TEST(ConfigReader, SlotsInUseFollowTheMetersAndParameterNames) {
    ReaderEnv env;
    ParamTables& p = env.m.P;
    p.ParamInUse[2] = true;
    p.ParamCInUse[2] = true;
    // Two meters of type 1, one of type 2: slot 3 has the same name as slot 0.
    ASSERT_TRUE(env.read(configFile("5", {adapterLines("COM", " A : COM1",
                                                       {{"1", 1, "0", "1", "a"},
                                                        {"1", 2, "0", "1", "b"},
                                                        {"2", 3, "0", "1", "c"},
                                                        {"7", 4, "0", "1", "d"}})})));
    // Slot 0 (MPID 1) and slot 1 (MPID 7) have meters. Slot 2 loses its earlier flag because no
    // meter is MPID 12. Slot 3 stays off though an MPID 2 meter is present, because its name
    // duplicates slot 0's.
    EXPECT_EQ((std::array{p.ParamInUse[0], p.ParamInUse[1], p.ParamInUse[2], p.ParamInUse[3]}),
              (std::array{true, true, false, false}));
    // The cumulative flags are set for every slot with meters and never cleared here.
    EXPECT_EQ((std::array{p.ParamCInUse[0], p.ParamCInUse[1], p.ParamCInUse[2], p.ParamCInUse[3]}),
              (std::array{true, true, true, true}));
}

TEST(ConfigReader, LimitsAreReadInTheLocalesFormat) {
    for (QChar sep : {QChar('.'), QChar(',')}) {
        ReaderEnv env;
        env.m.FS = LocaleFormat(sep);
        const QString lim = QString("-2") + sep + "5";
        // With a comma separator the lower limit is written -2,5; the upper limit 1e3 shows that
        // exponent notation is read in both formats.
        ASSERT_TRUE(env.read(
            configFile("5", {adapterLines("COM", " A : COM1", {{"1", 1, lim, "1e3", "a"}})})));
        EXPECT_EQ(env.m.MeterLLim[0], -2.5);
        EXPECT_EQ(env.m.MeterULim[0], 1000);
    }
}

TEST(ConfigReader, UnusableFilesLeaveTheModelAsItWas) {
    struct Row {
        const char* name;
        std::optional<QStringList> file;
        QStringList messages;
    };
    QStringList cut = metersFile("5", 2);
    cut.removeLast();
    QStringList badNumber = metersFile("5", 2);
    badNumber[12] = "seven";
    QStringList tooMany = metersFile("5", 2);
    tooMany[10] = "3";
    QStringList badLimit = metersFile("5", 2);
    badLimit[13] = "low";
    for (const Row& r :
         {Row{"missing", std::nullopt, {}},
          Row{"old layout", QStringList{"TRUE", "FALSE", "SCFM", "PSI", "5"}, {OldFormat}},
          Row{"empty", QStringList{}, {OldFormat}}, Row{"cut short", cut, {ConfigError}},
          Row{"version only", QStringList{"Ad2.nn"}, {ConfigError}},
          Row{"not a number", badNumber, {ConfigError}},
          Row{"count beyond the file", tooMany, {ConfigError}},
          Row{"bad limit", badLimit, {ConfigError}}}) {
        ReaderEnv env;
        // A good four-meter read comes first and ConfigBeenRead is then cleared, so any change
        // left by the failing read would show.
        ASSERT_TRUE(env.read(metersFile("-2000", 4)));
        env.m.ConfigBeenRead = false;
        QFile::remove(env.dir.file("AdConfig.txt"));
        if (r.file) env.dir.write("AdConfig.txt", *r.file);
        EXPECT_FALSE(ReadConfigFile(env.app.ctx, "AdConfig.txt")) << r.name;
        EXPECT_EQ(env.app.prompts.messages, r.messages) << r.name;
        EXPECT_FALSE(env.m.ConfigBeenRead) << r.name;
        EXPECT_EQ(env.m.MeterCount, 4) << r.name;
        EXPECT_EQ(env.m.AdMeters.size(), 4u) << r.name;
        EXPECT_EQ(env.m.MeterLLim.size(), 4u) << r.name;
        EXPECT_EQ(env.m.LogIntervalVal, -2000) << r.name;
    }
}

TEST(ConfigReader, ReadsAnArchivedCopyByPath) {
    ReaderEnv env;
    env.dir.write("Archive/AdConfig3.txt", metersFile("10", 2));
    // The reader also takes a full path, not only a bare file name.
    ASSERT_TRUE(ReadConfigFile(env.app.ctx, env.dir.file("Archive/AdConfig3.txt")));
    EXPECT_EQ(env.m.MeterCount, 2);
    EXPECT_EQ(env.m.LogIntervalVal, 10);
}

TEST(ConfigReader, TheRunningModelAndTheConfigurationWindowReadTheSameFileAlike) {
    // Both take the file from one reader: the interval in force (automatic is half a second
    // a meter), the economy, the time-out and the adapters are the same on both sides.
    struct Row {
        const char* code;
        int meters;
        int val; // the running model's interval code
    };
    for (const Row& r :
         {Row{"0", 1, -500}, Row{"0", 3, -1500}, Row{"0", 6, -3000}, Row{"0", 130, -65000},
          Row{"-1500", 3, -1500}, Row{"90", 2, 90}, Row{"120", 2, 120}}) {
        SCOPED_TRACE(std::string(r.code) + " with " + std::to_string(r.meters) + " meters");
        ReaderEnv env;
        ASSERT_TRUE(env.read(metersFile(r.code, r.meters)));
        const Model running = env.m;
        AdConfigEditor window(env.app.ctx);
        ASSERT_TRUE(window.ReadConfigFile());

        // Here too code 0 becomes -500 per meter, so 130 meters give -65000. The window keeps the
        // text and the units separately, and the running model joins them into its label.
        EXPECT_EQ(running.LogIntervalVal, r.val);
        EXPECT_EQ(running.LogIntervalText, window.LogInterval);
        EXPECT_EQ(running.LogIntervalLabelText, "Log Interval (" + window.LogIntUnits + ")");
        EXPECT_EQ(running.LogEconDisplay, window.LogEcon);
        EXPECT_EQ(running.COMRTO, window.OldCOMRTO);
        const LocaleFormat& fs = env.m.FS;
        // Formatting both adapter lists with the same writer compares them field by field.
        EXPECT_EQ(AdConfigFile::format("", "", 0, 0, running.Ads, fs),
                  AdConfigFile::format("", "", 0, 0, window.CAds, fs));
        EXPECT_TRUE(env.app.prompts.messages.isEmpty());
    }
}
