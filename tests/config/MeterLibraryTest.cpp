/*
 * Tests MeterLibrary with a library file at prog/CVML.txt and a selection file, CVMLConfig.txt, in
 * a temporary directory. ReadCVMLFiles reads the library first: a version line, a row count, then
 * rows of 22 TAB-terminated fields. A bad library ends the program. It then reads the selection:
 * an optional version line, two option lines, a pick count, the MPIDs, the temperature and units
 * lines, then one axis per pick. An unreadable selection is replaced by the defaults, and each
 * picked MPID fills a slot of the Model's parameter tables. WriteCVMLConfigFile writes the
 * selection back, appends it to PLDiagnostic.txt and reads both files again.
 */
#include "config/MeterLibrary.h"
#include "base/Version.h"

#include "support/TempDir.h"
#include "support/TestPlatform.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {
// A library row: every field followed by a TAB.
QString tabbed(const QStringList& fields) {
    // Every field, the last included, gets a TAB after it, matching what splitRow expects.
    QString row;
    for (const QString& f : fields)
        row += f + QChar('\t');
    return row;
}

// The tests read the fields this way: 3 to 7 are identification (function code, first register,
// register count, format, code), 8 to 14 are the parameter (name, function code, first register,
// count, format, units, factor), and 15 to 21 are the cumulative values. MPID 2 appears twice,
// rows 3 and 4 have no cumulative or identification fields, and row 6 has "x" in field 10.
const QStringList TestRows{
    tabbed({"1",    "ZLM FM-100 Flow Meter",
            "1",    "4",
            "5",    "1",
            "F",    "10",
            "Flow", "4",
            "0",    "1",
            "F",    "scfm",
            "0.1",  "Usage",
            "4",    "1",
            "2",    "F",
            "scf",  "1"}),
    tabbed({"2",    "ZLM FM-100 Flow Meter",
            "1",    "4",
            "5",    "1",
            "F",    "10",
            "Flow", "4",
            "0",    "1",
            "F",    "NM3Min",
            "0.1",  "Usage",
            "4",    "1",
            "2",    "F",
            "NM3",  "1"}),
    tabbed({"3",        "Brenmoor PX-300",
            "10",       "",
            "",         "",
            "",         "",
            "Pressure", "3",
            "0",        "2",
            "E",        "psig",
            "0.5",      "",
            "",         "",
            "",         "",
            "",         ""}),
    tabbed({"4",        "Brenmoor PX-300",
            "10",       "",
            "",         "",
            "",         "",
            "Pressure", "3",
            "0",        "2",
            "E",        "barg",
            "0.01",     "",
            "",         "",
            "",         "",
            "",         ""}),
    tabbed({"5",
            "Aldmere TX-40",
            "11",
            "3",
            "20",
            "1",
            "F",
            "33",
            "Temperature",
            "3",
            "0",
            "1",
            "N",
            "degC",
            "0.1",
            "",
            "",
            "",
            "",
            "",
            "",
            ""}),
    tabbed({"6", "Broken row", "12", "",  "", "", "", "", "Power", "4", "x",
            "2", "E",          "kW", "1", "", "", "", "", "",      "",  ""}),
    tabbed({"2",     "Second row with MPID 2",
            "13",    "",
            "",      "",
            "",      "",
            "Other", "4",
            "9",     "1",
            "F",     "m",
            "1",     "",
            "",      "",
            "",      "",
            "",      ""}),
};

const QString Missing = "CVMLConfig file missing - default values set.";
const QString Unreadable = "CVMLConfig file error - default values set.";
// The defaults in file order: version, WriteUsage TRUE, WriteOracle FALSE, one pick (MPID 1),
// temperature 20, units 0, axis L.
const QStringList DefaultFile{"V2.25", "TRUE", "FALSE", "1", "1", "20", "0", "L"};

// A program directory holding a library and a user directory for the selection.
struct LibraryEnv {
    // The declaration order matters because members are built in that order: app needs dir's path,
    // and lib needs app's context.
    TempDir dir;
    TestApp app{dir.path()};
    MeterLibrary lib{app.ctx};
    Model& m = app.m;

    explicit LibraryEnv(const QStringList& rows = TestRows) {
        // With the trailing '/', the library is looked for in prog/, where writeLibrary puts it.
        m.MainDirectory = dir.file("prog") + QChar('/');
        writeLibrary(rows);
    }
    void writeLibrary(const QStringList& rows) const {
        // The count written always equals the number of rows, so only tests that write their own
        // file give a wrong count.
        dir.write("prog/CVML.txt", QStringList{"2.22", QString::number(rows.size())} + rows);
    }
    void writeSelection(const QStringList& lines) const { dir.write("CVMLConfig.txt", lines); }
    QStringList selection() const { return dir.lines("CVMLConfig.txt"); }
    QStringList diagnostics() const { return dir.lines("PLDiagnostic.txt"); }
    const QStringList& messages() const { return app.prompts.messages; }
};
} // namespace

TEST(MeterLibrary, RowsSplitIntoTwentyTwoTabTerminatedFields) {
    QStringList full;
    for (int i = 0; i < 22; ++i)
        full << QString::number(i);
    // Exactly 22 TAB-terminated fields come back unchanged.
    EXPECT_EQ(MeterLibrary::splitRow(tabbed(full)), full);

    // With only 21 TABs the last field is empty; text after the last TAB is ignored.
    QStringList short21 = full.mid(0, 21);
    EXPECT_EQ(MeterLibrary::splitRow(tabbed(short21) + "tail"), short21 + QStringList{""});
    // "c" has no TAB after it and is dropped; the missing fields are filled with empty strings up
    // to 22.
    EXPECT_EQ(MeterLibrary::splitRow("a\tb\tc"), QStringList({"a", "b"}) + QStringList(20, ""));
    EXPECT_EQ(MeterLibrary::splitRow("no tab at all"), QStringList(22, ""));
    // Extra fields beyond 22 are not read.
    EXPECT_EQ(MeterLibrary::splitRow(tabbed(full) + "x\ty\t"), full);
}

TEST(MeterLibrary, DropDownTextNamesMpidModelParameterAndUnits) {
    QStringList row(22, "");
    row[0] = "7";
    row[1] = "ZLM FM-200 High Flow Meter";
    row[8] = "Flow";
    row[13] = "NM3Min";
    // The text is a space, the MPID, a point and two spaces, the model, " : ", then the parameter
    // in field 8 and the units in field 13.
    EXPECT_EQ(MeterLibrary::dropDownText(row), " 7.  ZLM FM-200 High Flow Meter : Flow in NM3Min");
}

TEST(MeterLibrary, MissingOrMalformedLibraryEndsTheProgram) {
    struct Row {
        const char* name;
        std::optional<QStringList> file; // nullopt: no file
    };
    for (const Row& r :
         {Row{"missing", std::nullopt}, Row{"empty", QStringList{}},
          Row{"version only", QStringList{"2.22"}},
          Row{"count not a number", QStringList{"2.22", "two"} + TestRows.mid(0, 2)},
          Row{"negative count", QStringList{"2.22", "-1"}},
          Row{"fewer rows than the count", QStringList{"2.22", "3"} + TestRows.mid(0, 2)}}) {
        LibraryEnv env;
        // The constructor has already written a good library, so it is removed first; a case with
        // no file then leaves nothing in its place.
        QFile::remove(env.dir.file("prog/CVML.txt"));
        if (r.file) env.dir.write("prog/CVML.txt", *r.file);
        env.writeSelection(DefaultFile);
        // Each bad library fails the read with one message and a quit request, before the
        // selection is touched.
        EXPECT_FALSE(env.lib.ReadCVMLFiles()) << r.name;
        EXPECT_EQ(env.messages(), QStringList{"Bad or Missing CVML.txt - program terminating."})
            << r.name;
        EXPECT_TRUE(env.app.events.quit) << r.name;
        // Nothing further: the selection is neither read nor rewritten.
        EXPECT_EQ(env.m.Sel.CVMLConfigCount, 0) << r.name;
        EXPECT_FALSE(env.dir.exists("PLDiagnostic.txt")) << r.name;
    }
}

TEST(MeterLibrary, WithoutSelectionFileTheDefaultsAreWrittenAndBuilt) {
    LibraryEnv env;
    EXPECT_TRUE(env.lib.ReadCVMLFiles());
    // A missing selection is reported once, and the defaults are written to disk and then read
    // like any file.
    EXPECT_EQ(env.messages(), QStringList{Missing});
    EXPECT_EQ(env.selection(), DefaultFile);
    EXPECT_FALSE(env.app.events.quit);

    EXPECT_EQ(env.lib.CVMLVersion, "2.22");
    EXPECT_EQ(env.lib.CVMLCount, 7);
    EXPECT_EQ(env.lib.DropDowns[0], " 1.  ZLM FM-100 Flow Meter : Flow in scfm");
    const Model& m = env.m;
    EXPECT_TRUE(m.WriteUsage);
    EXPECT_FALSE(m.WriteOracle);
    EXPECT_EQ(m.UnitsSelection, 0);
    EXPECT_EQ(m.Sel.CVMLConfigCount, 1);
    // After a read the Old copies match what was read, so an unchanged selection is not a change.
    EXPECT_EQ(m.Sel.OldCVMLConfigCount, 1);
    EXPECT_EQ(m.Sel.OldCVMLConfig[0], "1");
    EXPECT_TRUE(m.Sel.ConfigWritten);
    EXPECT_EQ(m.ZLMFlowUnits, "scfm");

    const ParamTables& p = m.P;
    EXPECT_EQ(p.ParamMPTypes[0], "1");
    // Names are the parameter name followed by its units in braces, "Flow" and "scfm" giving "Flow
    // {scfm}"; the cumulative name is built the same way.
    EXPECT_EQ(p.ParamNames[0], "Flow {scfm}");
    EXPECT_EQ(p.ParamMPDesc[0], "ZLM FM-100 Flow Meter");
    EXPECT_EQ((std::array{p.ParamFnCodes[0], p.Param1stRegs[0], p.ParamRegCounts[0]}),
              (std::array{4, 0, 1}));
    EXPECT_EQ(p.ParamNumFormats[0], "F");
    EXPECT_FLOAT_EQ(p.ParamFactors[0], 0.1f);
    EXPECT_EQ(p.ParamCNames[0], "Usage {scf}");
    EXPECT_EQ((std::array{p.ParamCFnCodes[0], p.ParamC1stRegs[0], p.ParamCRegCounts[0]}),
              (std::array{4, 1, 2}));
    EXPECT_EQ(p.ParamCUnitsLoggeds[0], "scf");
    EXPECT_FLOAT_EQ(p.ParamCFactors[0], 1.0f);
    EXPECT_EQ((std::array{p.ParamIDFnCodes[0], p.ParamID1stRegs[0], p.ParamIDRegCounts[0],
                          p.ParamIDCodes[0]}),
              (std::array{4, 5, 1, 10}));
    EXPECT_EQ(p.ParamIDFormats[0], "F");
    EXPECT_EQ(p.ParamAxes[0], "L");
    // With one pick only slot 0 is filled.
    EXPECT_EQ(p.ParamMPTypes[1], ""); // one slot only

    // The write appended the selection block to the diagnostics log.
    EXPECT_TRUE(env.diagnostics().contains("Device Config Values:"));
}

TEST(MeterLibrary, OptionLinesAreLenientBooleans) {
    struct Row {
        const char* text;
        std::optional<bool> value; // nullopt: the file is unreadable
    };
    // Case is ignored for TRUE and FALSE, and any nonzero number is true. "yes" or an empty line
    // makes the whole file unreadable, not just that option.
    for (const Row& r :
         {Row{"TRUE", true}, Row{"true", true}, Row{"False", false}, Row{"-1", true},
          Row{"0", false}, Row{"7", true}, Row{"yes", std::nullopt}, Row{"", std::nullopt}}) {
        LibraryEnv env;
        // The first option line sets WriteUsage; the second, the one under test, sets WriteOracle.
        env.writeSelection({"V2.25", "FALSE", r.text, "1", "2", "20", "1", "R"});
        env.lib.ReadCVMLFiles();
        if (r.value) {
            EXPECT_TRUE(env.messages().isEmpty()) << r.text;
            EXPECT_EQ(env.m.WriteOracle, *r.value) << r.text;
            EXPECT_FALSE(env.m.WriteUsage) << r.text;
            EXPECT_EQ(env.m.Sel.CVMLConfig[0], "2") << r.text;
        } else {
            EXPECT_EQ(env.messages(), QStringList{Unreadable}) << r.text;
            EXPECT_EQ(env.selection(), DefaultFile) << r.text;
        }
    }
}

TEST(MeterLibrary, OldKindSelectionFilesHaveNoVersionLine) {
    struct Row {
        QStringList file;
        int count;
        bool nonStandard;
    };
    const QString nonStandard = "You have been logging non-standard meters - \n\r"
                                "Please redefine your meter/parameter selection\n\r"
                                "If in doubt please contact Zelmark";
    // Without a version line the first line is an option. The picks with MPID 5 bring the
    // non-standard message, while 1 and 4 do not.
    for (const Row& r : {Row{{"TRUE", "TRUE", "2", "1", "5"}, 2, true},
                         Row{{"TRUE", "TRUE", "3", "5", "1", "3"}, 3, true},
                         Row{{"TRUE", "TRUE", "2", "1", "4"}, 2, false},
                         Row{{"TRUE", "TRUE", "1", "1", "20", "2", "L"}, 1, false}}) {
        LibraryEnv env;
        env.m.P.ParamAxes[0] = "R";
        env.writeSelection(r.file);
        EXPECT_TRUE(env.lib.ReadCVMLFiles());
        EXPECT_EQ(env.messages(), r.nonStandard ? QStringList{nonStandard} : QStringList{})
            << r.file.join(",").toStdString();
        EXPECT_TRUE(env.m.WriteUsage);
        EXPECT_TRUE(env.m.WriteOracle);
        EXPECT_EQ(env.m.Sel.CVMLConfigCount, r.count);
        // Two option lines and the count come before the MPIDs, so the last MPID is at index 2 +
        // count; with count 3 that is file[5], "3".
        EXPECT_EQ(env.m.P.ParamMPTypes[r.count - 1], r.file[2 + r.count]);
        // The file is read as it is, not rewritten.
        EXPECT_EQ(env.selection(), r.file);
    }
}

TEST(MeterLibrary, SelectionMayEndAfterTheMpidsOrTheUnits) {
    {
        LibraryEnv env;
        env.m.P.ParamAxes = {"R", "R", "R", "R", "R", "R", "R", "R", "R", "R"};
        // The file ends after the MPIDs: temperature falls back to 20, units to -1, and the preset
        // axes stay.
        env.writeSelection({"V2.25", "TRUE", "FALSE", "2", "1", "3"});
        EXPECT_TRUE(env.lib.ReadCVMLFiles());
        EXPECT_EQ(env.m.UnitsTemperature, 20);
        EXPECT_EQ(env.m.UnitsSelection, -1);
        EXPECT_EQ(env.m.P.ParamAxes[0], "R");
        EXPECT_EQ(env.m.P.ParamAxes[1], "R");
    }
    {
        LibraryEnv env;
        env.m.P.ParamAxes[0] = "R";
        // Temperature and units are given but no axes, so the preset axis stays.
        env.writeSelection({"V2.25", "TRUE", "FALSE", "2", "1", "3", "25", "2"});
        EXPECT_TRUE(env.lib.ReadCVMLFiles());
        EXPECT_EQ(env.m.UnitsTemperature, 25);
        EXPECT_EQ(env.m.UnitsSelection, 2);
        EXPECT_EQ(env.m.P.ParamAxes[0], "R");
    }
    {
        // Only the axis lines present are taken.
        LibraryEnv env;
        env.writeSelection({"V2.25", "TRUE", "FALSE", "2", "1", "3", "25", "2", "R"});
        EXPECT_TRUE(env.lib.ReadCVMLFiles());
        EXPECT_EQ(env.m.P.ParamAxes[0], "R");
        EXPECT_EQ(env.m.P.ParamAxes[1], "R");
        EXPECT_TRUE(env.messages().isEmpty());
    }
}

TEST(MeterLibrary, UnreadableSelectionIsReplacedByTheDefaults) {
    for (const QStringList& file :
         {QStringList{"V2.25", "TRUE", "FALSE", "11", "1", "2", "3", "4", "5", "1", "2", "3", "4",
                      "5", "1", "20", "0"},                      // more than ten picks
          QStringList{"V2.25", "TRUE", "FALSE", "0", "20", "0"}, // no pick at all
          QStringList{"V2.25", "TRUE", "FALSE", "-3"},
          QStringList{"V2.25", "TRUE", "FALSE", "two", "1", "2"},
          QStringList{"V2.25", "TRUE", "FALSE", "3", "1", "2"}, // count beyond the file
          QStringList{"V2.25", "TRUE", "FALSE", "1", "1", "warm", "0"},
          QStringList{"V2.25", "TRUE", "FALSE", "1", "1", "20"}, // cut inside the units
          QStringList{"V2.25", "TRUE"}, QStringList{"V2.25"}, QStringList{}}) {
        LibraryEnv env;
        env.writeSelection(file);
        // An unreadable selection still reads as a success: the defaults are written, take effect,
        // and no quit is asked for.
        EXPECT_TRUE(env.lib.ReadCVMLFiles()) << file.join(",").toStdString();
        EXPECT_EQ(env.messages(), QStringList{Unreadable}) << file.join(",").toStdString();
        EXPECT_EQ(env.selection(), DefaultFile);
        EXPECT_EQ(env.m.Sel.CVMLConfigCount, 1);
        EXPECT_EQ(env.m.P.ParamMPTypes[0], "1");
        EXPECT_FALSE(env.app.events.quit);
    }
}

TEST(MeterLibrary, AFailedDefaultWriteIsTriedOnceAndSaid) {
    LibraryEnv env;
    // The user directory does not exist, so the defaults cannot be written.
    env.m.UsersDirectory = env.dir.file("no/such/folder") + QChar('/');
    EXPECT_TRUE(env.lib.ReadCVMLFiles());
    EXPECT_EQ(env.messages(),
              QStringList({Missing, "Could not write CVMLConfig.txt\n\rMeter / Parameter Selection "
                                    "not saved"}));
    // ConfigWritten stays false because the write failed, yet the defaults are used for this run.
    EXPECT_FALSE(env.m.Sel.ConfigWritten);
    // The defaults are in force for this run all the same.
    EXPECT_EQ(env.m.P.ParamMPTypes[0], "1");
    EXPECT_EQ(env.m.ZLMFlowUnits, "scfm");
}

TEST(MeterLibrary, SelectedMpidMissingFromTheLibraryEndsTheProgram) {
    LibraryEnv env;
    // MPID 99 is in no library row, so the read fails and the selection is not replaced.
    env.writeSelection({"V2.25", "TRUE", "FALSE", "2", "1", "99", "20", "0", "L", "R"});
    const int errorsBefore = env.m.ErrorCount;
    EXPECT_FALSE(env.lib.ReadCVMLFiles());
    const QString userDir = env.m.UsersDirectory;
    EXPECT_EQ(env.messages(), QStringList{"Error in CVMLConfig.txt in \n\r" + userDir +
                                          "\n\rDelete this file and rebuild Meter / Parameter "
                                          "Selection\n\rApplication will now terminate"});
    EXPECT_TRUE(env.app.events.quit);
    // Events are processed at least once before quitting, and the error is counted and logged as
    // one diagnostic line ending in the user directory.
    EXPECT_GE(env.app.events.pumped, 1);
    EXPECT_EQ(env.m.ErrorCount, errorsBefore + 1);
    ASSERT_EQ(env.diagnostics().size(), 1);
    EXPECT_TRUE(env.diagnostics()[0].endsWith("\tError in CVMLConfig.txt \t" + userDir));
}

TEST(MeterLibrary, SelectedRowWithABadNumberEndsTheProgram) {
    LibraryEnv env;
    env.writeSelection({"V2.25", "TRUE", "FALSE", "1", "1", "20", "0", "L"});
    // A bad number is only found in a picked row, so the library as a whole still loads.
    EXPECT_TRUE(env.lib.ReadCVMLFiles()); // the broken row 6 is not selected
    EXPECT_TRUE(env.messages().isEmpty());

    env.writeSelection({"V2.25", "TRUE", "FALSE", "2", "1", "6", "20", "0", "L", "R"});
    EXPECT_FALSE(env.lib.ReadCVMLFiles());
    ASSERT_EQ(env.messages().size(), 1);
    // The message gives the MPID, the row, and field index 10, where the "x" is.
    EXPECT_EQ(env.messages()[0], "Error in CVML.txt: row 6 (MPID 6) has no valid number in "
                                 "column 10\n\rApplication will now terminate");
    EXPECT_TRUE(env.app.events.quit);
    // Slot 1 was not half filled.
    EXPECT_EQ(env.m.P.ParamMPTypes[1], "");
}

TEST(MeterLibrary, LibraryFactorsUseThePointWhateverTheLocale) {
    LibraryEnv env;
    env.m.FS = LocaleFormat(QChar(','));
    // Slot 1 is MPID 3, whose factor "0.5" has to be read with a point even when the locale
    // separator is a comma.
    env.writeSelection({"V2.25", "TRUE", "FALSE", "2", "1", "3", "20", "0", "L", "R"});
    EXPECT_TRUE(env.lib.ReadCVMLFiles());
    EXPECT_FLOAT_EQ(env.m.P.ParamFactors[1], 0.5f);
    EXPECT_FLOAT_EQ(env.m.P.ParamFactors[0], 0.1f);
}

TEST(MeterLibrary, RowForMpidFindsTheFirstMatchingRow) {
    LibraryEnv env;
    ASSERT_TRUE(env.lib.ReadCVMLFiles());
    // The first match wins, and rows count from 0: MPID 2 gives row 1, not the later row 6 with
    // the same MPID.
    EXPECT_EQ(env.lib.RowForMPID("2"), 1);
    EXPECT_EQ(env.lib.RowForMPID("5"), 4);
    // An unknown or empty MPID gives -1.
    EXPECT_EQ(env.lib.RowForMPID("42"), -1);
    EXPECT_EQ(env.lib.RowForMPID(""), -1);
}

TEST(MeterLibrary, SlotsWithoutCumulativeOrIdentificationKeepTheirOtherEntries) {
    LibraryEnv env;
    ParamTables& p = env.m.P;
    p.ParamMPTypes[3] = "left alone";
    p.ParamCFnCodes[1] = 77;
    p.ParamCNames[1] = "stale {x}";
    p.ParamID1stRegs[1] = 55;
    p.ParamIDFnCodes[1] = 3;
    env.writeSelection({"V2.25", "TRUE", "FALSE", "3", "1", "3", "5", "20", "0", "L", "R", "L"});
    ASSERT_TRUE(env.lib.ReadCVMLFiles());
    // MPID 3 has no cumulative fields, so its name becomes empty while the cumulative function
    // code keeps its old 77.
    EXPECT_EQ(p.ParamCNames[1], "");
    EXPECT_EQ(p.ParamCFnCodes[1], 77);
    // The identification function code is reset to 0, but the first register keeps 55.
    EXPECT_EQ(p.ParamIDFnCodes[1], 0);
    EXPECT_EQ(p.ParamID1stRegs[1], 55);
    // Slot 3 is beyond the three picks and is not touched.
    EXPECT_EQ(p.ParamMPTypes[3], "left alone");
    EXPECT_EQ(p.ParamIDCodes[2], 33);
    EXPECT_EQ(p.ParamNames[2], "Temperature {degC}");
}

TEST(MeterLibrary, WrittenSelectionReadsBackInBothLocales) {
    for (QChar sep : {QChar('.'), QChar(',')}) {
        LibraryEnv env;
        env.m.FS = LocaleFormat(sep);
        ASSERT_TRUE(env.lib.ReadCVMLFiles());
        env.app.prompts.messages.clear();
        // ConfigWritten is set back to false so the next check shows that this write set it.
        env.m.Sel.ConfigWritten = false;

        Model& m = env.m;
        m.Sel.CVMLConfig = {"1", "3", "5"};
        m.Sel.CVMLConfigCount = 3;
        m.WriteUsage = false;
        m.WriteOracle = true;
        m.UnitsTemperature = 25;
        m.UnitsSelection = 2;
        m.P.ParamAxes[0] = "R";
        m.P.ParamAxes[1] = "L";
        m.P.ParamAxes[2] = "R";
        // The log is removed so that exactly one written block can be compared.
        QFile::remove(env.dir.file("PLDiagnostic.txt"));
        EXPECT_TRUE(env.lib.WriteCVMLConfigFile());

        EXPECT_TRUE(env.messages().isEmpty());
        EXPECT_TRUE(m.Sel.ConfigWritten);
        // The file order is version, WriteUsage, WriteOracle, count, MPIDs, temperature, units,
        // then one axis per pick.
        EXPECT_EQ(env.selection(), QStringList({"V2.25", "FALSE", "TRUE", "3", "1", "3", "5", "25",
                                                "2", "R", "L", "R"}));
        // In the log the booleans are 0 and -1, and each MPID is followed by a TAB.
        EXPECT_EQ(
            env.diagnostics(),
            QStringList({"Updated:       01:06:2022:08:30:15", "S/W Version:   " + VersionText(),
                         "CVML Version:   2.22", "Device Config Values:", "WriteUsage: 0",
                         "WriteOracle: -1", "UnitsSelection: 2", "UnitsTemperature: 25", "3", "1\t",
                         "3\t", "5\t"}));
        // The write re-read both files: the tables and the Old copies follow the file.
        EXPECT_EQ(m.P.ParamMPTypes[2], "5");
        // The write reads the file back, so the Old copies now hold the written selection.
        EXPECT_EQ(m.Sel.OldCVMLConfigCount, 3);
        EXPECT_EQ(m.Sel.OldCVMLConfig[1], "3");
        EXPECT_FALSE(m.Sel.OldWriteUsage);
        EXPECT_TRUE(m.Sel.OldWriteOracle);

        // A fresh read of the same files gives the same selection.
        LibraryEnv again;
        again.m.FS = LocaleFormat(sep);
        // Reading the written file in a new environment with the same separator gives the same
        // picks, axes and units.
        again.writeSelection(env.selection());
        ASSERT_TRUE(again.lib.ReadCVMLFiles());
        EXPECT_EQ(again.m.Sel.CVMLConfig, m.Sel.CVMLConfig);
        EXPECT_EQ(again.m.P.ParamAxes, m.P.ParamAxes);
        EXPECT_EQ(again.m.UnitsTemperature, 25);
        EXPECT_EQ(again.m.UnitsSelection, 2);
    }
}
