/*
 * Drives AdConfigEditor against real files in a temporary folder. Each test builds an EditorEnv,
 * writes AdConfig.txt line by line, then calls ReadConfigFile, WriteConfigFile, ReformatConfigFile
 * or SetUpPLDiagnostic. It checks the editor's copies, the model shared through the test app, the
 * prompts raised and the files left behind. Reading fills the editor's adapter copies and grids
 * without touching in-use flags. Writing runs every check first, keeps the replaced file as
 * AdConfigOldFromCV.txt, marks parameter slots in use and logs to PLDiagnostic.txt. Refused reads
 * and failed writes must leave the editor and the files as they were.
 */
#include "config/AdConfigEditor.h"
#include "base/Version.h"

#include "support/TempDir.h"
#include "support/TestPlatform.h"

#include <QFile>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace {
// A configuration with two adapters and three meters; limits in the given locale.
QStringList sampleConfig(const QString& interval = "0", QChar sep = QChar('.')) {
    // The lines are the version line, the log interval code, log economy, COMRTO, TCPRTO and the
    // adapter count, then for each adapter its type, Local/Public, configured flag, address entry
    // and meter count, and five lines per meter: type, number, low limit, high limit and label. So
    // index 5 is the adapter count, 10 the first adapter's meter count, 16 the old letter X and 25
    // the second adapter's meter count, in 31 lines.
    QStringList lines{"Ad2.nn", interval, "5",     "250",    "300",
                      "2",      "COM",    "Local", "TRUE",   " A : COM3",
                      "2",      "1",      "7",     "-10000", "10000",
                      "A007_1", "X",      "8",     "2.5",    "10",
                      "A008_X", "TCP",    "",      "false",  " C : 192.168.1.55",
                      "1",      "3",      "12",    "0",      "150.25",
                      "C012_3"};
    // Only the two fractional limits change with the separator, so the same list serves both
    // locales.
    for (QString& l : lines)
        if (l == "2.5" || l == "150.25") l.replace(QChar('.'), sep);
    return lines;
}

// One COM adapter with n meters of MPID 1.
QStringList configWithMeters(const QString& interval, int n) {
    // Every meter has MPID 1, numbers 1 to n and limits -10000 to 10000, so only the interval code
    // and the meter count vary; the count decides what the automatic code 0 shows.
    QStringList lines{
        "Ad2.nn",    interval,          "0", "200", "200", "1", "COM", "Local", "TRUE",
        " A : COM1", QString::number(n)};
    for (int i = 1; i <= n; ++i)
        lines << "1" << QString::number(i) << "-10000"
              << "10000" << QString("M%1").arg(i);
    return lines;
}

// The old layout: no version line, two Booleans and two unit schemes first.
QStringList oldConfig() {
    // From index 4 on, the lines follow the current layout: interval, log economy, COMRTO, TCPRTO
    // and then the adapters, but the meters still carry old letters such as X and R.
    return {"TRUE",  "TRUE",   "SCFM",      "PSI",  "30", "10", "150",    "400",   "1",    "COM",
            "Local", "TRUE",   " A : COM1", "3",    "X",  "5",  "0",      "100",   "A005", "R",
            "6",     "-10000", "10000",     "A006", "5",  "7",  "-10000", "10000", "A007"};
}

// Members are built in declaration order, so dir must come before app, which takes its path, and
// app before ed, which takes its context.
struct EditorEnv {
    TempDir dir;
    TestApp app{dir.path()};
    AdConfigEditor ed{app.ctx};
    // A reference into app, so whatever is set through m is what the editor sees.
    Model& m = app.m;

    // These MPIDs match the sample's meters 1, 7 (X under NM3Min) and 3, so writing the sample
    // marks slots 0 to 2 in use.
    EditorEnv() {
        // The selection: system flow units NM3Min; slots 0 to 2 for MPIDs 1, 7 and 3.
        m.P.ParamUnitsLoggeds[0] = "NM3Min";
        m.P.ParamMPTypes[0] = "1";
        m.P.ParamMPTypes[1] = "7";
        m.P.ParamMPTypes[2] = "3";
    }
    void writeConfig(const QStringList& lines, const QString& name = "AdConfig.txt") const {
        dir.write(name, lines);
    }
    QStringList config(const QString& name = "AdConfig.txt") const { return dir.lines(name); }
    // Tests compare the whole list, in order, so an extra or missing prompt fails them.
    const QStringList& messages() const { return app.prompts.messages; }
};
} // namespace

// The sample's second adapter is TCP with an empty Local/Public line and the flag false, which
// reads back as not configured.
TEST(AdConfigEditor, ReadFillsTheCopiesAndTheGrids) {
    EditorEnv env;
    env.writeConfig(sampleConfig());
    ASSERT_TRUE(env.ed.ReadConfigFile());
    EXPECT_TRUE(env.messages().isEmpty());
    const AdConfigEditor& ed = env.ed;
    ASSERT_EQ(ed.CAdCount(), 2);
    const Ad& a = ed.CAds[0];
    EXPECT_EQ(a.AdType, "COM");
    EXPECT_EQ(a.LocalPublic, "Local");
    EXPECT_TRUE(a.AdConfigured);
    EXPECT_EQ(a.MeterCount, 2);
    EXPECT_EQ(a.MPType, QStringList({"1", "7"})); // X with NM3Min flow units
    EXPECT_EQ(a.Number, std::vector<int>({7, 8}));
    // The point-separated sample reads 2.5 in the default locale.
    EXPECT_EQ(a.LLim, std::vector<double>({-10000, 2.5}));
    EXPECT_EQ(a.ULim, std::vector<double>({10000, 10}));
    EXPECT_EQ(a.MLabel, QStringList({"A007_1", "A008_X"}));
    EXPECT_FALSE(ed.CAds[1].AdConfigured);
    EXPECT_EQ(ed.CAds[1].LocalPublic, "");

    EXPECT_EQ(ed.LogEcon, "5");
    // The read time-outs go into the shared model and also into the editor's Old copies.
    EXPECT_EQ(env.m.COMRTO, 250);
    EXPECT_EQ(ed.OldCOMRTO, 250);
    EXPECT_EQ(env.m.TCPRTO, 300);
    EXPECT_EQ(ed.OldTCPRTO, 300);
    EXPECT_TRUE(ed.ConfigValid);
    EXPECT_TRUE(ed.LogIntervalValid);
    EXPECT_TRUE(ed.LogEconValid);
    EXPECT_FALSE(ed.ConfigChanged);

    // AdAddrs is indexed by the address entry's prefix: A fills slot 1 and C fills slot 3, leaving
    // slot 2 empty.
    EXPECT_EQ(ed.AdAddrs[1], "COM3");
    EXPECT_EQ(ed.AdAddrs[2], "");
    EXPECT_EQ(ed.AdAddrs[3], "192.168.1.55");
    EXPECT_EQ(ed.SelectAdItems, QStringList({" A : COM3", " C : 192.168.1.55"}));
    EXPECT_EQ(ed.OldSelectAdIndex, 0);
    // The reader leaves the in-use flags to the writer.
    EXPECT_FALSE(env.m.P.ParamInUse[0]);

    // The next opening starts from scratch.
    env.ed.LogIntervalValid = false;
    // reset restores what a new opening expects: no adapters, 1 minutes, economy 0, the interval
    // marked valid again and empty grids and addresses.
    env.ed.reset();
    EXPECT_EQ(env.ed.CAdCount(), 0);
    EXPECT_EQ((QStringList{env.ed.LogInterval, env.ed.LogIntUnits, env.ed.LogEcon}),
              QStringList({"1", "minutes", "0"}));
    EXPECT_TRUE(env.ed.LogIntervalValid);
    EXPECT_TRUE(env.ed.SelectAdItems.isEmpty());
    EXPECT_EQ(env.ed.AdAddrs[3], "");
}

// Code 0 is automatic at half a second per meter. With 3 meters that gives 1500 ms, which is not a
// whole second, so it stays in milliseconds; 6 meters give 3000 ms, shown as 3 seconds. Positive
// codes are minutes: 120 becomes 2 hours, while 90 stays 90 minutes.
TEST(AdConfigEditor, IntervalCodeIsShownAsValueAndUnit) {
    struct Row {
        const char* code;
        int meters;
        const char* value;
        const char* unit;
    };
    for (const Row& r : {Row{"0", 3, "1500", "milliseconds"}, Row{"0", 6, "3", "seconds"},
                         Row{"-1500", 3, "1500", "milliseconds"}, Row{"-2000", 3, "2", "seconds"},
                         Row{"-60000", 3, "1", "minutes"}, Row{"-120000", 3, "2", "minutes"},
                         Row{"90", 3, "90", "minutes"}, Row{"120", 3, "2", "hours"}}) {
        EditorEnv env;
        env.writeConfig(configWithMeters(r.code, r.meters));
        ASSERT_TRUE(env.ed.ReadConfigFile()) << r.code;
        EXPECT_EQ(env.ed.LogInterval, r.value) << r.code << " with " << r.meters;
        EXPECT_EQ(env.ed.LogIntUnits, r.unit) << r.code << " with " << r.meters;
    }
}

// With no file the read fails without a prompt.
TEST(AdConfigEditor, NoUsableFileLeavesTheFirstUseState) {
    {
        EditorEnv env;
        EXPECT_FALSE(env.ed.ReadConfigFile());
        EXPECT_TRUE(env.messages().isEmpty());
        EXPECT_FALSE(env.ed.ConfigValid);
    }
    // An empty file, an empty first line, or a current file declaring zero adapters each fail with
    // the empty-file prompt, and the file is not rewritten.
    for (const QStringList& file : {QStringList{}, QStringList{"", "0"},
                                    QStringList{"Ad2.nn", "1", "0", "200", "200", "0"}}) {
        EditorEnv env;
        env.writeConfig(file);
        EXPECT_FALSE(env.ed.ReadConfigFile());
        EXPECT_EQ(env.messages(), QStringList{"Config file empty.  Set all values."});
        EXPECT_FALSE(env.ed.ConfigValid);
        EXPECT_EQ(env.config(), file);
    }
}

// Every damaged variant must fail with a single Config File error prompt, keep the file byte for
// byte and keep the adapter copies the editor held before the read.
TEST(AdConfigEditor, DamagedFilesAreRefusedAndLeftAsTheyWere) {
    const QStringList good = sampleConfig();
    std::vector<QStringList> damaged;
    // Cut short after every line.
    for (int n = 1; n < good.size(); ++n)
        damaged.push_back(good.mid(0, n));
    // A non-number in every numeric line.
    for (int line : {1, 3, 4, 5, 10, 12, 13, 14, 17, 25, 27}) {
        // Indices 1, 3, 4, 5 and 10 are the header numbers and the first meter count, 12 to 14 and
        // 17 the first adapter's meter numbers and limits, and 25 and 27 the second adapter's
        // meter count and number.
        QStringList bad = good;
        bad[line] = "1x";
        damaged.push_back(bad);
    }
    // Counts larger than the lines that follow, negative, or far too large.
    for (auto [line, count] : {std::pair{5, "3"},
                               {5, "-1"},
                               {5, "2147483647"},
                               {5, "99999999999"},
                               {10, "9"},
                               {10, "-2"},
                               {25, "2"},
                               {10, "1e3"}}) {
        // Index 5 is the adapter count, and 10 and 25 are meter counts. All of these are refused:
        // 3 adapters or 9 meters where only 2 follow, a count of 2 where 1 meter follows,
        // negatives, counts at or past the int range, and the exponent form 1e3.
        QStringList bad = good;
        bad[line] = count;
        damaged.push_back(bad);
    }
    // A Boolean that is none.
    QStringList badBool = good;
    // Index 8 is the first adapter's configured flag; maybe is neither a Boolean word nor a
    // number.
    badBool[8] = "maybe";
    damaged.push_back(badBool);

    for (const QStringList& file : damaged) {
        EditorEnv env;
        env.writeConfig(file);
        const QByteArray before = env.dir.readRaw("AdConfig.txt");
        // A prior state that a refused read must not replace.
        env.ed.CAds.resize(1);
        env.ed.CAds[0].AddressEntry = " Q : COM9";
        EXPECT_FALSE(env.ed.ReadConfigFile()) << file.join("|").toStdString();
        EXPECT_EQ(env.messages(), QStringList{"Config File error"}) << file.join("|").toStdString();
        EXPECT_FALSE(env.ed.ConfigValid);
        EXPECT_EQ(env.dir.readRaw("AdConfig.txt"), before);
        ASSERT_EQ(env.ed.CAdCount(), 1);
        EXPECT_EQ(env.ed.CAds[0].AddressEntry, " Q : COM9");
    }
}

// With every check failing, all five prompts appear in this fixed order and nothing is written,
// not even the diagnostics file. A lone adapter whose entry names DELETED counts as no adapter.
TEST(AdConfigEditor, WriteChecksComeFirstAndAreAllShownInOrder) {
    EditorEnv env;
    env.ed.LogIntervalValid = false;
    env.ed.LogEconValid = false;
    env.ed.AdAddrsValid = false;
    env.ed.LabelsValid = false;
    env.ed.CAds.resize(1);
    env.ed.CAds[0].AddressEntry = " A : DELETED";
    EXPECT_FALSE(env.ed.WriteConfigFile());
    EXPECT_EQ(
        env.messages(),
        QStringList({"Log interval invalid", "Log economy invalid", "Adapter addresses invalid",
                     "Labels invalid - duplicates", "No valid adapters - all DELETED!"}));
    EXPECT_FALSE(env.ed.ConfigValid);
    EXPECT_FALSE(env.ed.ConfigUpdated);
    EXPECT_FALSE(env.dir.exists("AdConfig.txt"));
    EXPECT_FALSE(env.dir.exists("PLDiagnostic.txt"));

    // One failing check at a time, against a file already there.
    struct Row {
        void (*spoil)(AdConfigEditor&);
        const char* message;
    };
    // Each row breaks a single check after a good read: a cleared flag, an interval that is no
    // number, an unknown unit, or no adapters. Only that prompt may appear, and neither the file
    // nor a backup may change.
    for (const Row& r :
         {Row{[](AdConfigEditor& e) { e.LogIntervalValid = false; }, "Log interval invalid"},
          Row{[](AdConfigEditor& e) { e.LogInterval = "soon"; }, "Log interval invalid"},
          Row{[](AdConfigEditor& e) { e.LogIntUnits = "weeks"; }, "Log interval invalid"},
          Row{[](AdConfigEditor& e) { e.LogEconValid = false; }, "Log economy invalid"},
          Row{[](AdConfigEditor& e) { e.AdAddrsValid = false; }, "Adapter addresses invalid"},
          Row{[](AdConfigEditor& e) { e.LabelsValid = false; }, "Labels invalid - duplicates"},
          Row{[](AdConfigEditor& e) { e.CAds.clear(); }, "No valid adapters - all DELETED!"}}) {
        EditorEnv one;
        one.writeConfig(sampleConfig());
        ASSERT_TRUE(one.ed.ReadConfigFile());
        r.spoil(one.ed);
        EXPECT_FALSE(one.ed.WriteConfigFile()) << r.message;
        EXPECT_EQ(one.messages(), QStringList{r.message});
        EXPECT_EQ(one.config(), sampleConfig());
        EXPECT_FALSE(one.dir.exists("AdConfigOldFromCV.txt"));
    }
}

// The sample's MPIDs 1, 7 and 3 fill slots 0 to 2, which become in use. Slot 5 was set beforehand
// but matches no meter, so the write clears it. The interval 2 seconds is stored as code -2000.
TEST(AdConfigEditor, WriteStoresTheCopiesAndMarksTheSlotsInUse) {
    EditorEnv env;
    env.writeConfig(sampleConfig());
    ASSERT_TRUE(env.ed.ReadConfigFile());
    env.m.P.ParamInUse[5] = true;
    env.ed.LogInterval = "2";
    env.ed.LogIntUnits = "seconds";
    env.ed.LIWarningShowing = true;
    ASSERT_TRUE(env.ed.WriteConfigFile());

    EXPECT_EQ(env.messages(), QStringList{"Configuration Updated"});
    EXPECT_TRUE(env.ed.ConfigUpdated);
    EXPECT_TRUE(env.ed.ConfigValid);
    QStringList expected = sampleConfig("-2000");
    expected[16] = "7";     // the old letter is stored as its MPID
    expected[23] = "FALSE"; // Booleans are written in capitals
    EXPECT_EQ(env.config(), expected);
    EXPECT_EQ(env.config("AdConfigOldFromCV.txt"), sampleConfig());

    const ParamTables& p = env.m.P;
    EXPECT_EQ((std::array{p.ParamInUse[0], p.ParamInUse[1], p.ParamInUse[2], p.ParamInUse[5]}),
              (std::array{true, true, true, false}));
    EXPECT_TRUE(p.ParamCInUse[1]);

    // After the header come the entered interval rather than its code, and a warning line because
    // LIWarningShowing was set. Then each adapter follows as type, address entry, Local/Public,
    // flag and meter count, with its meters' five lines; X is already 7, the flag is in capitals,
    // and no adapter count line appears.
    EXPECT_EQ(env.dir.lines("PLDiagnostic.txt"), QStringList({"Updated:       01/06/2022 08:30:15",
                                                              "S/W Version:   " + VersionText(),
                                                              "Config File Values:",
                                                              "  Log Interval: 2",
                                                              "  Log Economy: 5",
                                                              "  COMRTO: 250",
                                                              "  TCPRTO: 300",
                                                              "Log Interval Warning",
                                                              "COM",
                                                              " A : COM3",
                                                              "Local",
                                                              "TRUE",
                                                              "2",
                                                              "1",
                                                              "7",
                                                              "-10000",
                                                              "10000",
                                                              "A007_1",
                                                              "7",
                                                              "8",
                                                              "2.5",
                                                              "10",
                                                              "A008_X",
                                                              "TCP",
                                                              " C : 192.168.1.55",
                                                              "",
                                                              "FALSE",
                                                              "1",
                                                              "3",
                                                              "12",
                                                              "0",
                                                              "150.25",
                                                              "C012_3"}));
}

// With no earlier file the first write makes no backup, and the defaults written are interval code
// 1, economy 0 and both time-outs 200. The second write copies the first file byte for byte into
// the backup.
TEST(AdConfigEditor, SecondSaveKeepsTheFirstAsBackup) {
    EditorEnv env;
    env.ed.CAds.resize(1);
    Ad& a = env.ed.CAds[0];
    a.AdType = "COM";
    a.LocalPublic = "Local";
    a.AdConfigured = true;
    a.AddressEntry = " A : COM2";
    ASSERT_TRUE(env.ed.WriteConfigFile());
    EXPECT_FALSE(env.dir.exists("AdConfigOldFromCV.txt"));
    const QByteArray first = env.dir.readRaw("AdConfig.txt");
    EXPECT_EQ(env.config(), QStringList({"Ad2.nn", "1", "0", "200", "200", "1", "COM", "Local",
                                         "TRUE", " A : COM2", "0"}));

    env.ed.LogEcon = "10";
    ASSERT_TRUE(env.ed.WriteConfigFile());
    EXPECT_EQ(env.dir.readRaw("AdConfigOldFromCV.txt"), first);
    EXPECT_EQ(env.config()[2], "10");
    EXPECT_EQ(env.messages(), QStringList({"Configuration Updated", "Configuration Updated"}));
}

// The lengthened label makes the new file far longer than the old, so a size limit just above the
// old size lets the backup copy succeed while the new file cannot be written. SIGXFSZ is ignored
// so the oversize write fails with an error instead of ending the process; the limit and the
// handler are restored before the checks.
TEST(AdConfigEditor, FailedWriteKeepsThePreviousFileAndSaysSo) {
    EditorEnv env;
    env.writeConfig(sampleConfig());
    ASSERT_TRUE(env.ed.ReadConfigFile());
    const QByteArray before = env.dir.readRaw("AdConfig.txt");
    for (int i = 0; i < 200; ++i)
        env.ed.CAds[1].MLabel[0] += "long label ";

    // The disk fills up: no file may grow beyond what the old configuration needs.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    small.rlim_cur = static_cast<rlim_t>(before.size() + 16);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written = env.ed.WriteConfigFile();
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, SIG_DFL);

    EXPECT_FALSE(written);
    EXPECT_EQ(env.messages(),
              QStringList{"Could not write AdConfig.txt - the previous configuration is kept"});
    EXPECT_FALSE(env.ed.ConfigUpdated);
    EXPECT_EQ(env.dir.readRaw("AdConfig.txt"), before);
    EXPECT_EQ(env.dir.readRaw("AdConfigOldFromCV.txt"), before);
    EXPECT_FALSE(env.dir.exists("PLDiagnostic.txt"));
}

// For each separator the sample is read in a matching locale, then eight awkward limits are
// written and read back by a fresh editor, which must return the same doubles exactly. The low
// limit of meter i sits at index 13 + 5 × i, so 13 + 6 × 5 = 43 holds the seventh limit, 1e6.
TEST(AdConfigEditor, LimitsReadBackExactlyInTheirLocale) {
    for (QChar sep : {QChar('.'), QChar(',')}) {
        EditorEnv env;
        env.m.FS = LocaleFormat(sep);
        env.writeConfig(sampleConfig("5", sep));
        ASSERT_TRUE(env.ed.ReadConfigFile()) << sep.toLatin1();
        EXPECT_EQ(env.ed.CAds[0].LLim[1], 2.5);
        EXPECT_EQ(env.ed.CAds[1].ULim[0], 150.25);

        const std::vector<double> limits{2.5,  -0.125, 1e-7,  123456.789, 0.333333333333333,
                                         1e21, 1e6,    0.0001};
        Ad& a = env.ed.CAds[0];
        a.MeterCount = static_cast<int>(limits.size());
        a.sizeMeters();
        a.LLim = limits;
        a.ULim = limits;
        ASSERT_TRUE(env.ed.WriteConfigFile());
        EXPECT_EQ(env.config()[13], sep == QChar(',') ? "2,5" : "2.5");
        // Limits typed as 1000000 and 0.0001 are written the way they were typed.
        EXPECT_EQ(env.config()[13 + 6 * 5], "1000000");
        EXPECT_EQ(env.config()[13 + 7 * 5], sep == QChar(',') ? "0,0001" : "0.0001");

        AdConfigEditor again(env.app.ctx);
        ASSERT_TRUE(again.ReadConfigFile());
        EXPECT_EQ(again.CAds[0].LLim, limits);
        EXPECT_EQ(again.CAds[0].ULim, limits);
        // Files written earlier in the exponent form still read.
        QStringList earlier = env.config();
        earlier[13 + 6 * 5] = "1e+06";
        env.writeConfig(earlier);
        AdConfigEditor old(env.app.ctx);
        ASSERT_TRUE(old.ReadConfigFile());
        EXPECT_EQ(old.CAds[0].LLim[6], 1e6);
        // The other locale cannot read these limits: the file is refused, not misread.
        EditorEnv other;
        other.m.FS = LocaleFormat(sep == QChar(',') ? QChar('.') : QChar(','));
        other.writeConfig(env.config());
        EXPECT_FALSE(other.ed.ReadConfigFile());
    }
}

// AdConfig.txt and archived copies such as adCONFIG3.txt are converted in any letter case, but
// AdConfig100.txt, AdConfig05.txt and the backup are not. Conversion drops the two Booleans and
// the two unit schemes and puts the version line first. It keeps the old letters in the file and
// lists each converted file in PLDiagnostic.txt.
TEST(AdConfigEditor, OldLayoutFilesAreReformattedWhateverTheirLetterCase) {
    EditorEnv env;
    env.writeConfig(oldConfig());
    env.writeConfig(oldConfig(), "adCONFIG3.txt");
    env.writeConfig(oldConfig(), "AdConfig100.txt"); // not an archived copy
    env.writeConfig(oldConfig(), "AdConfig05.txt");  // nor this
    env.writeConfig(sampleConfig(), "AdConfigOldFromCV.txt");

    ASSERT_TRUE(env.ed.ReadConfigFile());
    const QStringList converted{"Ad2.nn", "30",   "10",        "150",   "400",    "1",     "COM",
                                "Local",  "TRUE", " A : COM1", "3",     "X",      "5",     "0",
                                "100",    "A005", "R",         "6",     "-10000", "10000", "A006",
                                "5",      "7",    "-10000",    "10000", "A007"};
    EXPECT_EQ(env.config(), converted);
    EXPECT_EQ(env.config("adCONFIG3.txt"), converted);
    EXPECT_EQ(env.config("AdConfig100.txt"), oldConfig());
    EXPECT_EQ(env.config("AdConfig05.txt"), oldConfig());
    EXPECT_EQ(env.config("AdConfigOldFromCV.txt"), sampleConfig());
    EXPECT_EQ(env.dir.lines("PLDiagnostic.txt"),
              QStringList({"AdConfig.txt Reformatted", "adCONFIG3.txt Reformatted"}));

    // Letters become MPIDs when read; the rest of the file as it was.
    EXPECT_EQ(env.ed.CAds[0].MPType, QStringList({"7", "24", "5"}));
    EXPECT_EQ(env.ed.LogInterval, "30");
    EXPECT_EQ(env.ed.LogIntUnits, "minutes");
    EXPECT_EQ(env.ed.LogEcon, "10");
    EXPECT_EQ(env.ed.OldCOMRTO, 150);
    EXPECT_TRUE(env.m.WriteOracle);
    EXPECT_EQ(env.m.FlowUnitsScheme, "SCFM");
    EXPECT_EQ(env.m.PressUnitsScheme, "PSI");
    EXPECT_TRUE(env.messages().isEmpty());
}

// A non-number in the old layout makes the conversion fail, so the read is refused, the file keeps
// its bytes and nothing is logged.
TEST(AdConfigEditor, OldFileThatCannotBeConvertedIsLeftUntouched) {
    EditorEnv env;
    QStringList bad = oldConfig();
    bad[6] = "fast"; // COMRTO
    env.writeConfig(bad);
    const QByteArray before = env.dir.readRaw("AdConfig.txt");
    EXPECT_FALSE(env.ed.ReadConfigFile());
    EXPECT_EQ(env.messages(), QStringList{"Config File error"});
    EXPECT_EQ(env.dir.readRaw("AdConfig.txt"), before);
    EXPECT_FALSE(env.dir.exists("PLDiagnostic.txt"));

    // ReformatConfigFile prompts on a missing file, and on a file already in the current layout it
    // returns true without changing it.
    EXPECT_FALSE(env.ed.ReformatConfigFile("Nowhere.txt"));
    EXPECT_EQ(env.messages().last(), "File Nowhere.txt not found");
    env.writeConfig(sampleConfig(), "Current.txt");
    EXPECT_TRUE(env.ed.ReformatConfigFile("Current.txt"));
    EXPECT_EQ(env.config("Current.txt"), sampleConfig());
}

// SetUpPLDiagnostic creates the file only when it is absent; an existing file keeps its contents.
TEST(AdConfigEditor, DiagnosticsFileIsSetUpWhenMissing) {
    EditorEnv env;
    EXPECT_TRUE(env.ed.SetUpPLDiagnostic());
    EXPECT_TRUE(env.dir.exists("PLDiagnostic.txt"));
    env.dir.write("PLDiagnostic.txt", {"kept"});
    EXPECT_TRUE(env.ed.SetUpPLDiagnostic());
    EXPECT_EQ(env.dir.lines("PLDiagnostic.txt"), QStringList{"kept"});
}
