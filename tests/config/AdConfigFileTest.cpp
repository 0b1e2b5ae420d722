/*
 * Tests the pieces the editor builds on, without an editor: the log interval code helpers, the old
 * meter letter table, lenient Boolean parsing, AdConfigFile::read sorting files by what they hold
 * and resolving the automatic interval, and AdConfigFile::format writing adapters back line for
 * line. Each table-driven case puts its input in the failure message, so one loop covers many
 * codes.
 */
#include "config/AdConfigFile.h"
#include "config/AdapterGrid.h"
#include "config/LineReader.h"
#include "config/LogIntervalCode.h"

#include "support/TempDir.h"

#include <QDir>

#include <gtest/gtest.h>

// A negative code is milliseconds and a non-negative one minutes. The value is shown in the
// largest unit that divides it evenly: -90000 becomes 90 seconds because 1.5 minutes is not whole,
// and -61500 stays in milliseconds. The most negative int code shows as 2147483648 without
// overflow because the value is 64-bit.
TEST(LogIntervalCode, ShownInTheLargestUnitThatKeepsItWhole) {
    struct Row {
        qint64 code;
        qint64 value;
        const char* unit;
    };
    for (const Row& r :
         {Row{-1500, 1500, "milliseconds"}, Row{-2000, 2, "seconds"}, Row{-3000, 3, "seconds"},
          Row{-60000, 1, "minutes"}, Row{-120000, 2, "minutes"}, Row{-61500, 61500, "milliseconds"},
          Row{-90000, 90, "seconds"}, Row{90, 90, "minutes"}, Row{120, 2, "hours"},
          Row{1, 1, "minutes"}, Row{0, 0, "minutes"},
          Row{-2147483648LL, 2147483648LL, "milliseconds"}}) {
        const LogIntervalShown s = showLogInterval(r.code);
        EXPECT_EQ(s.value, r.value) << r.code;
        EXPECT_EQ(s.unit, r.unit) << r.code;
    }
    // Automatic: half a second per meter.
    EXPECT_EQ(automaticLogInterval(3), -1500);
    EXPECT_EQ(automaticLogInterval(6), -3000);
}

// Positive codes are multiplied by 60000, so 2147483647 minutes gives 128849018820000 ms, which
// needs 64 bits. Negative codes are milliseconds and are valid only below an hour: -3599999 passes
// and -3600000 fails. round returns the length only when the code is valid.
TEST(LogIntervalCode, DecodedIntoALengthEvenWhereNoRunTakesIt) {
    struct Row {
        qint64 code;
        qint64 ms;
        bool valid;
    };
    // A negative code of an hour or more keeps its length (the time-outs are shared out from
    // it); an hour in minutes is as valid as any.
    for (const Row& r : {Row{1, 60000, true}, Row{59, 3540000, true}, Row{60, 3600000, true},
                         Row{1500, 90000000, true}, Row{2147483647LL, 128849018820000LL, true},
                         Row{0, 0, true}, Row{-1, 1, true}, Row{-500, 500, true},
                         Row{-3599999, 3599999, true}, Row{-3600000, 3600000, false},
                         Row{-7200000, 7200000, false}, Row{-2147483648LL, 2147483648LL, false}}) {
        const IntervalLength decoded = decodeLogInterval(r.code);
        EXPECT_EQ(decoded.length.count(), r.ms) << r.code;
        EXPECT_EQ(decoded.valid, r.valid) << r.code;
        const std::optional<std::chrono::milliseconds> round =
            r.valid ? std::optional(decoded.length) : std::nullopt;
        EXPECT_EQ(decoded.round(), round) << r.code;
    }
}

// Only whole non-negative numbers, trimmed of spaces, with the exact lowercase unit names are
// accepted. Seconds and milliseconds give negative millisecond codes (2 seconds is -2000), and
// hours give minutes (2 hours is 120). 3000000 seconds (3e9 ms) and 2147483647 hours overflow int
// and are refused, while 2147483647 ms fits as -2147483647.
TEST(LogIntervalCode, EnteredValueAndUnitBecomeTheCode) {
    struct Row {
        const char* value;
        const char* unit;
        std::optional<int> code;
    };
    for (const Row& r :
         {Row{"2", "seconds", -2000}, Row{"2", "hours", 120}, Row{"250", "milliseconds", -250},
          Row{"90", "minutes", 90}, Row{" 5 ", "minutes", 5}, Row{"0", "minutes", 0},
          Row{"2.5", "seconds", std::nullopt}, Row{"-1", "minutes", std::nullopt},
          Row{"x", "minutes", std::nullopt}, Row{"", "minutes", std::nullopt},
          Row{"5", "days", std::nullopt}, Row{"5", "Minutes", std::nullopt},
          Row{"3000000", "seconds", std::nullopt}, Row{"2147483647", "hours", std::nullopt},
          Row{"2147483647", "milliseconds", -2147483647}}) {
        EXPECT_EQ(logIntervalCode(r.value, r.unit), r.code) << r.value << " " << r.unit;
    }
}

// Each letter's 1-based position in the table is its MPID. A letter listed more than once is
// chosen by flow units: X gives 6, 7 or 8 for scfm, NM3Min or NM3Hr, and F gives 3 with empty
// units. Anything that is not a single capital letter (digits, lowercase, two letters or empty)
// comes back unchanged.
TEST(OldMeterLetters, TranslateByPositionAndFlowUnits) {
    const auto& letters = AdConfigFile::GetOldMPs();
    EXPECT_EQ(QStringList(letters.begin(), letters.end()).join(""), "FFFPKXXXBDEQACGHJLMNOOOR");
    struct Row {
        const char* type;
        const char* flowUnits;
        const char* mpid;
    };
    for (const Row& r : {Row{"X", "NM3Min", "7"}, Row{"X", "scfm", "6"}, Row{"X", "NM3Hr", "8"},
                         Row{"F", "scfm", "1"}, Row{"F", "NM3Min", "2"}, Row{"F", "", "3"},
                         Row{"O", "scfm", "21"}, Row{"O", "kg/Hr", "23"}, Row{"P", "scfm", "4"},
                         Row{"K", "NM3Hr", "5"}, Row{"B", "scfm", "9"}, Row{"N", "scfm", "20"},
                         Row{"R", "NM3Min", "24"}, Row{"5", "scfm", "5"}, Row{"x", "scfm", "x"},
                         Row{"FF", "scfm", "FF"}, Row{"", "scfm", ""}}) {
        EXPECT_EQ(AdConfigFile::translateOldMPType(r.type, r.flowUnits), r.mpid)
            << r.type << " " << r.flowUnits;
    }
}

// True and false are accepted in any case, and so is a number in the given locale, where only zero
// is false. Leading spaces, abbreviations and a decimal separator from the other locale are
// refused.
TEST(LineReader, BooleansAreReadLeniently) {
    const LocaleFormat point;
    const LocaleFormat comma(QChar(','));
    struct Row {
        const char* text;
        const LocaleFormat& fs;
        std::optional<bool> value;
    };
    for (const Row& r :
         {Row{"TRUE", point, true}, Row{"true", point, true}, Row{"False", point, false},
          Row{"fAlSe", point, false}, Row{"-1", point, true}, Row{"0", point, false},
          Row{"2", point, true}, Row{"0.0", point, false}, Row{"0,5", comma, true},
          Row{"0.5", comma, std::nullopt}, Row{"yes", point, std::nullopt},
          Row{"T", point, std::nullopt}, Row{"", point, std::nullopt},
          Row{" TRUE", point, std::nullopt}}) {
        bool b = false;
        const bool ok = parseBool(r.text, b, r.fs);
        EXPECT_EQ(ok ? std::optional<bool>(b) : std::nullopt, r.value) << r.text;
    }
}

// Found tells missing, empty, old-layout, damaged and current files apart; a folder in the file's
// place reads as damaged. Only current files are checked further. The automatic code 0 comes back
// resolved: 3 meters give -1500, 1 meter -500 and none 0. The old letter X becomes 7 under NM3Min.
TEST(AdConfigFile, ReadTellsWhatAFileHoldsAndWhatAutomaticStandsFor) {
    using Found = AdConfigFile::Reading::Found;
    // One COM adapter with the meters' MPIDs (or old letters), numbered from 1.
    auto config = [](const QString& interval, const QStringList& types) {
        QStringList lines{"Ad2.nn",
                          interval,
                          "0",
                          "200",
                          "250",
                          "1",
                          "COM",
                          "Local",
                          "TRUE",
                          " A : COM1",
                          QString::number(types.size())};
        for (qsizetype i = 0; i < types.size(); ++i)
            lines << types[i] << QString::number(i + 1) << "-10000"
                  << "10000" << QString("M%1").arg(i + 1);
        return lines;
    };
    struct Row {
        const char* what;
        std::optional<QStringList> lines; // nullopt: no file; {"/"}: a folder in its place
        Found found;
        qint64 interval = 0; // the code in force
        QStringList types = {};
    };
    const Row rows[] = {
        {"no file", std::nullopt, Found::Missing},
        {"a folder", QStringList{"/"}, Found::Damaged},
        {"empty first line", QStringList{"", "0"}, Found::Empty},
        {"old layout", QStringList{"TRUE", "TRUE", "SCFM", "PSI", "30", "10"}, Found::OldLayout},
        {"interval no number", config("soon", {"1"}), Found::Damaged},
        {"more meters than lines", config("0", {"1"}).mid(0, 12), Found::Damaged},
        {"automatic, 3 meters",
         config("0", {"1", "7", "X"}),
         Found::Current,
         -1500,
         {"1", "7", "7"}},
        {"automatic, 1 meter", config("0", {"1"}), Found::Current, -500, {"1"}},
        {"automatic, no meters", config("0", {}), Found::Current, 0, {}},
        {"minutes", config("15", {"1", "2"}), Found::Current, 15, {"1", "2"}},
        {"milliseconds", config("-2500", {"1"}), Found::Current, -2500, {"1"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        TempDir dir;
        // The lone-slash marker makes a directory named AdConfig.txt instead of a file.
        if (r.lines == QStringList{"/"})
            ASSERT_TRUE(QDir(dir.path()).mkdir("AdConfig.txt"));
        else if (r.lines)
            dir.write("AdConfig.txt", *r.lines);
        const AdConfigFile::Reading read =
            AdConfigFile::read(dir.file("AdConfig.txt"), LocaleFormat(), QStringLiteral("NM3Min"));
        EXPECT_EQ(read.found, r.found);
        if (r.found != Found::Current) continue;
        EXPECT_EQ(read.contents.logInterval(), r.interval);
        EXPECT_EQ(read.contents.TCPRTO, 250);
        ASSERT_EQ(read.contents.Ads.size(), 1u);
        EXPECT_EQ(read.contents.Ads[0].MPType, r.types); // "X" is 7 with NM3Min flow units
    }
}

// Each adapter takes ten lines here: type, Local/Public, flag, prefixed address, a meter count of
// 1 and that meter's five lines. COM, TCP and OTH read as the serial, TCP and other-meters kinds
// and RTU as RTU over TCP, while AdType keeps the text. Formatting the adapters with the same
// header values must give back the file line for line, with and without an RTU adapter.
TEST(AdConfigFile, AdapterTypesReadAsTheirKindsAndAreWrittenBackAsTheyWere) {
    struct Row {
        const char* type;
        const char* address;
        AdapterKind kind;
    };
    const std::vector<Row> old{{"COM", "COM1", AdapterKind::Serial},
                               {"TCP", "192.168.1.20", AdapterKind::Tcp},
                               {"OTH", "OTHERMETERS", AdapterKind::OtherMeters}};
    std::vector<Row> withRtu = old;
    // Inserted second, so the adapters after it move to the next prefixes.
    withRtu.insert(withRtu.begin() + 1, Row{"RTU", "192.168.1.21", AdapterKind::RtuTcp});
    for (const std::vector<Row>& rows : {old, withRtu}) {
        SCOPED_TRACE(rows.size());
        QStringList lines{"Ad2.nn", "0", "0", "200", "250", QString::number(rows.size())};
        for (size_t i = 0; i < rows.size(); ++i)
            lines << rows[i].type << "Local"
                  << "TRUE" << AdapterGrid::prefix(int(i) + 1) + " : " + rows[i].address << "1"
                  << "1" << QString::number(i + 1) << "-10000"
                  << "10000" << QString("M%1").arg(i + 1);
        TempDir dir;
        dir.write("AdConfig.txt", lines);
        const AdConfigFile::Reading read =
            AdConfigFile::read(dir.file("AdConfig.txt"), LocaleFormat(), QStringLiteral("scfm"));
        ASSERT_EQ(read.found, AdConfigFile::Reading::Found::Current);
        const std::vector<Ad>& ads = read.contents.Ads;
        ASSERT_EQ(ads.size(), rows.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(ads[i].kind(), rows[i].kind) << rows[i].type;
            EXPECT_EQ(ads[i].AdType, rows[i].type);
        }
        EXPECT_EQ(AdConfigFile::format("0", "0", 200, 250, ads, LocaleFormat()), lines);
    }
}
