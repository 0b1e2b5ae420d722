// The files shipped beside the program must fit what the program relies on: the meter
// library's row positions and units, the adapter scripts, the SMS regions and the sounds.

#include "base/TextFile.h"
#include "config/AdConfigFile.h"
#include "config/MeterLibrary.h"

#include "support/TestPaths.h"
#include "support/TestPlatform.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {
// Every shipped file is looked up under the source tree's data folder, which is also what the
// parameter-table test sets as the program's main directory.
QString dataDir() {
    return sourceFile("data");
}

// A missing or unreadable file gives an empty list instead of failing here, so each test's own
// size or content checks report it.
QStringList dataLines(const QString& name) {
    return TextFile::readLines(QDir(dataDir()).filePath(name)).value_or(QStringList{});
}

// Column positions in a parsed library row. Positions 4 to 6 have no name and lie inside the
// identification span from IDFn to IDCode, which is five fields, columns 3 through 7.
enum Col {
    MPID = 0,
    Desc = 1,
    Group = 2,
    IDFn = 3,
    IDCode = 7,
    Param = 8,
    Fn = 9,
    Reg = 10,
    Count = 11,
    Format = 12,
    Units = 13,
    Factor = 14,
    CName = 15,
    CFn = 16,
    CReg = 17,
    CCount = 18,
    CFormat = 19,
    CUnits = 20,
    CFactor = 21
};

// The order matters: the triple tests pair index k of this list with the k-th row of each flow
// triple.
const QStringList SystemFlowUnits{"scfm", "NM3Min", "NM3Hr"};

class ShippedLibrary : public ::testing::Test {
protected:
    // Each test gets both the raw lines and the parsed rows of CVML.txt. A parse failure is fatal
    // in SetUp, so no test body reads rows that are not there.
    void SetUp() override {
        lines = dataLines("CVML.txt");
        const auto lib = MeterLibrary::parseLibrary(lines);
        ASSERT_TRUE(lib.has_value());
        rows = lib->rows;
    }
    // Row n counted from 1, as the selection window counts.
    const QStringList& row(int n) const { return rows.at(static_cast<size_t>(n - 1)); }
    // A flow parameter of one of the maker's flow meters: flow in tenths on input register 0,
    // the totaliser on input registers 1-2, low half first.
    bool makersFlowRow(int n) const {
        // This goes through row(), whose at() throws for a number outside 1..rows.size(). Every
        // field check is an exact string match, so a factor written "0.10" instead of "0.1" fails.
        const QStringList& r = row(n);
        return r[Desc].startsWith("ZLM ") && r[Desc].contains("Flow Meter") &&
               r[Param].contains("Flow") && r[Fn] == "4" && r[Reg] == "0" && r[Count] == "1" &&
               r[Factor] == "0.1" && !r[CName].isEmpty() && r[CFn] == "4" && r[CReg] == "1" &&
               r[CCount] == "2" && r[CFormat] == "F" && !r[CUnits].isEmpty();
    }
    // Raw file lines: index 1 holds the row count, and row n is at index n+1.
    QStringList lines;
    // Parsed rows in file order, with row n at index n-1.
    std::vector<QStringList> rows;
};
} // namespace

TEST_F(ShippedLibrary, RowsAreWellFormedAndNumberedInOrder) {
    ASSERT_GE(rows.size(), 30u);
    // The file is two header lines plus one line per row.
    EXPECT_EQ(lines[1], QString::number(rows.size()));
    EXPECT_EQ(lines.size(), int(rows.size()) + 2);
    std::set<QString> dropDowns;
    for (int n = 1; n <= int(rows.size()); ++n) {
        const QString& line = lines[n + 1];
        // Each line has exactly MeterLibrary::Fields tabs and ends in one, so an empty field
        // follows the last column.
        EXPECT_EQ(line.count(QChar('\t')), MeterLibrary::Fields) << "row " << n;
        EXPECT_TRUE(line.endsWith(QChar('\t'))) << "row " << n;
        const QStringList& r = row(n);
        // The MPID column must equal the row's place counted from 1; for example, the line at
        // lines[5] must have MPID "4".
        EXPECT_EQ(r[MPID], QString::number(n));
        EXPECT_FALSE(r[Desc].isEmpty() || r[Param].isEmpty() || r[Units].isEmpty()) << n;
        EXPECT_TRUE(r[Fn] == "3" || r[Fn] == "4") << n;
        EXPECT_TRUE(r[Count] == "1" || (r[Count] == "2" && (r[Format] == "E" || r[Format] == "F")))
            << "two registers are read as an IEEE float or a 32-bit integer: row " << n;
        // Factors must use a point, never a comma, because the next test builds tables from them
        // under both decimal separators.
        EXPECT_FALSE(r[Factor].contains(QChar(',')) || r[CFactor].contains(QChar(','))) << n;
        EXPECT_TRUE(r[CName].isEmpty() || r[CCount] == "2") << n;
        // insert returns false for a text already seen, so no two rows may show the same drop-down
        // entry.
        EXPECT_TRUE(dropDowns.insert(MeterLibrary::dropDownText(r)).second) << n;
    }
}

TEST_F(ShippedLibrary, EveryRowBuildsParameterTablesInEitherLocale) {
    for (QChar sep : {QChar('.'), QChar(',')}) {
        TestApp app;
        // Each pass uses a fresh TestApp that differs only in its decimal separator.
        app.m.FS = LocaleFormat(sep);
        app.m.MainDirectory = dataDir() + QChar('/');
        MeterLibrary lib(app.ctx);
        ASSERT_TRUE(lib.parseLibrary(lines).has_value());
        lib.CVMeters = rows;
        // Rows are selected in blocks of ParamSlots, and the last block is shorter. If ParamSlots
        // were 8 with 30 rows, blocks would start at 1, 9, 17 and 25, and the last would hold
        // min(8, 30-25+1) = 6 rows.
        for (int first = 1; first <= int(rows.size()); first += ParamSlots) {
            Selection& sel = app.m.Sel;
            sel.CVMLConfigCount = std::min(ParamSlots, int(rows.size()) - first + 1);
            // The selection holds row numbers as text, the same form the MPID column carries.
            for (int i = 0; i < sel.CVMLConfigCount; ++i)
                sel.CVMLConfig[i] = QString::number(first + i);
            // CVMLtoACV builds the parameter tables from the current selection, and each selected
            // slot must end up with a positive factor.
            EXPECT_TRUE(lib.CVMLtoACV()) << "rows from " << first;
            for (int i = 0; i < sel.CVMLConfigCount; ++i)
                EXPECT_GT(app.m.P.ParamFactors[i], 0.0f) << first + i;
        }
        // No prompt may be raised in either locale, even when every call returned true.
        EXPECT_TRUE(app.prompts.messages.isEmpty());
    }
}

TEST_F(ShippedLibrary, FirstPickRowsAreTheMakersFlowMeters) {
    // These listed rows are only the minimum. The loop below extends the same layout check to
    // every row that describes a flow meter with a flow parameter.
    for (int n : {1, 2, 3, 4, 5, 6, 9, 10, 11, 13, 14, 15})
        EXPECT_TRUE(makersFlowRow(n)) << "row " << n;
    // Every flow meter reports its flow with a totaliser.
    for (int n = 1; n <= int(rows.size()); ++n) {
        if (row(n)[Desc].contains("Flow Meter") && row(n)[Param].contains("Flow")) {
            EXPECT_TRUE(makersFlowRow(n)) << "row " << n;
        }
    }
}

TEST_F(ShippedLibrary, FlowTypesCarryTheSystemFlowUnits) {
    // Twelve rows form four triples, each in scfm, NM3Min, NM3Hr order. Every other row must keep
    // out of those three units.
    const std::map<int, QString> flowTypes{
        {1, "scfm"},    {6, "scfm"},    {21, "scfm"}, {25, "scfm"}, {2, "NM3Min"}, {7, "NM3Min"},
        {22, "NM3Min"}, {26, "NM3Min"}, {3, "NM3Hr"}, {8, "NM3Hr"}, {23, "NM3Hr"}, {27, "NM3Hr"}};
    for (int n = 1; n <= int(rows.size()); ++n) {
        const auto type = flowTypes.find(n);
        if (type != flowTypes.end()) {
            EXPECT_TRUE(makersFlowRow(n)) << n;
            EXPECT_EQ(row(n)[Units], type->second) << n;
        } else {
            // A row in the system's flow units would escape the units check when going online.
            EXPECT_FALSE(SystemFlowUnits.contains(row(n)[Units])) << n;
        }
    }
}

TEST_F(ShippedLibrary, FlowGroupsHoldTheFlowTriples) {
    const std::map<QString, std::vector<int>> flowGroups{
        {"1", {1, 2, 3}}, {"4", {6, 7, 8}}, {"18", {21, 22, 23}}, {"20", {25, 26, 27}}};
    for (const auto& [group, members] : flowGroups) {
        std::vector<int> found;
        for (int n = 1; n <= int(rows.size()); ++n)
            if (row(n)[Group] == group) found.push_back(n);
        // Comparing with the whole vector means each group holds exactly these three rows, in
        // ascending order, and no other row.
        EXPECT_EQ(found, members) << "group " << group.toStdString();
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(row(members[k])[Units], SystemFlowUnits[k]);
    }
}

TEST_F(ShippedLibrary, GroupsAreTheSameMeasurementInDifferentUnits) {
    std::map<QString, std::vector<int>> groups;
    for (int n = 1; n <= int(rows.size()); ++n)
        groups[row(n)[Group]].push_back(n);
    for (const auto& [group, members] : groups) {
        std::set<QString> units;
        for (int n : members) {
            EXPECT_EQ(row(n)[Desc], row(members[0])[Desc]) << "group " << group.toStdString();
            EXPECT_EQ(row(n)[Param], row(members[0])[Param]) << "group " << group.toStdString();
            // A duplicate unit inside one group fails, because insert reports it as not new.
            EXPECT_TRUE(units.insert(row(n)[Units]).second) << "group " << group.toStdString();
        }
    }
}

TEST_F(ShippedLibrary, Rows28And30AreTheScfmAndMetricAlternatives) {
    const QStringList& scfmOnly = row(28);
    const QStringList& otherwise = row(30);
    EXPECT_EQ(scfmOnly[Group], otherwise[Group]);
    EXPECT_EQ(scfmOnly[Desc], otherwise[Desc]);
    EXPECT_EQ(scfmOnly[Param], otherwise[Param]);
    // Only rows 28 and 30 are paired here: one reads in psi units and the other in bar units.
    EXPECT_TRUE(scfmOnly[Units].startsWith("psi"));
    EXPECT_TRUE(otherwise[Units].startsWith("bar"));
}

TEST_F(ShippedLibrary, OldMeterLettersLandOnSensibleRows) {
    const auto& letters = AdConfigFile::GetOldMPs();
    // Copying into a set tests each distinct letter once, whatever duplicates GetOldMPs holds.
    for (const QString& letter : std::set<QString>(letters.begin(), letters.end())) {
        std::vector<int> targets;
        for (const QString& units : SystemFlowUnits) {
            // toInt gives 0 for text that is not a number, which the lower-bound assert then
            // catches.
            const int n = AdConfigFile::translateOldMPType(letter, units).toInt();
            ASSERT_GE(n, 1) << letter.toStdString();
            ASSERT_LE(n, int(rows.size())) << letter.toStdString();
            targets.push_back(n);
        }
        if (letter == "F" || letter == "X" || letter == "O") {
            // A flow triple of one model, in the system's three flow units.
            for (int k = 0; k < 3; ++k) {
                EXPECT_TRUE(makersFlowRow(targets[k])) << letter.toStdString();
                EXPECT_EQ(row(targets[k])[Units], SystemFlowUnits[k]) << letter.toStdString();
                EXPECT_EQ(row(targets[k])[Desc], row(targets[0])[Desc]) << letter.toStdString();
            }
        } else {
            // Any letter other than F, X or O must map to the same row whichever system flow unit
            // is passed.
            EXPECT_EQ(targets, std::vector<int>(3, targets[0])) << letter.toStdString();
        }
    }
}

TEST_F(ShippedLibrary, ModelsSharingAValueRequestCanBeToldApart) {
    // Per value request: the identification of every model that answers it.
    std::map<QString, std::map<QString, QString>> byRequest;
    std::map<QString, QString> idOfModel;
    for (int n = 1; n <= int(rows.size()); ++n) {
        const QStringList& r = row(n);
        // Joins columns 3 to 7; a row with all five fields empty gives ",,,,", the unidentified
        // case below.
        const QString id = r.mid(IDFn, IDCode - IDFn + 1).join(",");
        // emplace keeps the first identification seen for a description, so a later row of the
        // same model with a different one fails the next check.
        const auto known = idOfModel.emplace(r[Desc], id);
        EXPECT_EQ(known.first->second, id) << "one identification per model: row " << n;
        // The value request is the Fn, Reg and Count columns joined; every maker's flow row gives
        // "4,0,1".
        byRequest[r.mid(Fn, 3).join(",")][r[Desc]] = id;
    }
    for (const auto& [request, models] : byRequest) {
        std::set<QString> ids;
        int unidentified = 0;
        for (const auto& [model, id] : models) {
            if (id == ",,,,") {
                ++unidentified;
            } else {
                // Models answering the same request must each have a different non-empty
                // identification.
                EXPECT_TRUE(ids.insert(id).second) << request.toStdString();
            }
        }
        // The scan lists an unidentified answer only until an identification matches.
        EXPECT_LE(unidentified, 1) << request.toStdString();
    }
    EXPECT_EQ(idOfModel["ZLM FM-100 Flow Meter"], "4,5,1,F,10");
}

TEST_F(ShippedLibrary, PressureAndTemperatureMetersInCommonUnits) {
    std::set<QString> pressure, temperature;
    bool otherMakers = false, floats = false;
    for (const QStringList& r : rows) {
        if (r[Param].contains("Pressure")) pressure.insert(r[Units]);
        if (r[Param].contains("Temperature")) temperature.insert(r[Units]);
        if ((r[Param].contains("Pressure") || r[Param].contains("Temperature")) &&
            !r[Desc].startsWith("ZLM "))
            otherMakers = true;
        // Set once any two-register row reads as an IEEE float (format E).
        if (r[Count] == "2" && r[Format] == "E") floats = true;
    }
    for (const char* u : {"psig", "barg", "kPa"})
        EXPECT_TRUE(pressure.count(u)) << u;
    for (const char* u : {"degC", "degF"})
        EXPECT_TRUE(temperature.count(u)) << u;
    EXPECT_TRUE(otherMakers);
    EXPECT_TRUE(floats);
}

TEST(ShippedData, AdapterScriptsSmsRegionsAndSounds) {
    for (const char* name : {"Net485Config23.txt", "Net485Config33.txt"}) {
        const QStringList script = dataLines(name);
        ASSERT_GT(script.size(), 2) << name;
        // The keys are the script lines after the first two.
        const QStringList keys = script.mid(2);
        // The emptiness check covers the two leading lines as well as the keys.
        EXPECT_FALSE(std::any_of(script.begin(), script.end(), [](auto& l) { return l.isEmpty(); }))
            << name;
        EXPECT_TRUE(keys.contains("NOE") && keys.contains("Stop")) << name;
        EXPECT_EQ(keys.first(), "cr") << name;
    }
    const QStringList regions = dataLines("SMSRegions.txt");
    // Regions come in pairs: a name at each even index, followed by its address.
    ASSERT_EQ(regions.size() % 2, 0);
    const qsizetype own = regions.indexOf("Intnational"); // the program account's region
    ASSERT_GE(own, 0);
    // "Intnational" must sit at a name position, not an address position.
    EXPECT_EQ(own % 2, 0);
    for (int i = 1; i < regions.size(); i += 2)
        EXPECT_TRUE(regions[i].startsWith("http://") || regions[i].startsWith("https://"));

    for (const char* sound : {"AlarmTone", "ClearTone", "MOOL", "MND", "Increased", "Decreased"}) {
        QFile f(QDir(dataDir()).filePath(QString("Sounds/%1.wav").arg(sound)));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << sound;
        // A WAV header has "RIFF" in bytes 0 to 3 and "WAVE" in bytes 8 to 11; mid(8) of the 12
        // bytes read is those last four.
        const QByteArray head = f.read(12);
        EXPECT_TRUE(head.startsWith("RIFF") && head.mid(8) == "WAVE") << sound;
        // Each sound file must be smaller than 64 KiB.
        EXPECT_LT(f.size(), 64 * 1024) << sound;
    }
}
