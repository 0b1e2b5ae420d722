#include "base/LogFormat.h"

#include "base/NoValue.h"
#include "base/TextFile.h"
#include "support/ModelBuilder.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The decimal separators a log is written with: a point, a comma, and one outside ASCII
// (the Arabic decimal separator), which the reader takes a slower way.
const LocaleFormat kLocales[] = {LocaleFormat(QChar('.')), LocaleFormat(QChar(',')),
                                 LocaleFormat(QChar(0x066B))};

struct Round {
    double time;
    std::vector<double> values; // NoValue: no reading, an empty field
};

// Rounds with values of every shape a log holds: fixed with 2 decimals, scientific beyond
// 7 (11) digits, negative, zero, below one, missing.
const std::vector<Round> kRounds = {
    {44713.35434027778, {1234.5678, -42.0, NoValue}},
    {44713.35503472222, {12345678.9, 0.0, 0.123456789}},
    {44713.35572916667, {NoValue, 9999999.96, -0.004}},
    {44713.35642361111, {1234567.85, 123456789012.0, 80.0000012}},
};

// A model of three meters, "{scfm}" flow units.
Model threeMeters() {
    Model m;
    const int a = addAdapter(m, "TCP", " A : 127.0.0.5");
    addMeter(m, a, "F1", "1", 1);
    addMeter(m, a, "P 2", "30", 2);
    addMeter(m, a, "Dew", "1", 3);
    m.ZLMFlowUnits = "scfm";
    return m;
}

// A log's lines as the logging run makes them: the time, then each value through `field`.
QStringList logLines(const QString& header, const LocaleFormat& fs,
                     QString (*field)(const LocaleFormat&, double)) {
    QStringList lines{header};
    for (const Round& r : kRounds) {
        QString line = formatTimestamp(fs, r.time) + LogFieldEnd;
        for (double v : r.values)
            line += (v == NoValue ? QString() : field(fs, v)) + LogFieldEnd;
        lines << line;
    }
    return lines;
}

LogData readAll(const QByteArray& text, const LocaleFormat& fs, size_t columns) {
    LogTextReader reader(fs, columns);
    EXPECT_EQ(reader.read(text.cbegin(), text.cend()), text.cend()) << "a line left unread";
    return std::move(reader.data());
}

std::vector<double> column(const LogData& d, size_t c) {
    return std::vector<double>(d.columns[c].begin(), d.columns[c].end());
}

TEST(LogText, ALogWrittenReadsBackAsTheNumbersItHolds) {
    const Model m = threeMeters();
    struct Log {
        const char* name;
        QString (*field)(const LocaleFormat&, double);
        // What a value written with a point reads back as.
        double (*held)(double);
    };
    const Log logs[] = {
        {"combined", formatLogValue, loggedValue},
        {"usage", formatUsageValue,
         [](double v) { return formatUsageValue(LocaleFormat(), v).toDouble(); }},
    };
    for (const LocaleFormat& fs : kLocales) {
        for (const Log& log : logs) {
            SCOPED_TRACE(QString(fs.decimalSep()).toStdString() + " " + log.name);
            // Through a real file as the logging run appends it: CR LF, UTF-8.
            TempDir dir;
            ASSERT_TRUE(TextFile::appendLines(dir.file(CombinedLogName),
                                              logLines(combinedHeader(m), fs, log.field)));
            const QByteArray text = dir.readRaw(CombinedLogName);

            const QString header = TextFile::decode(text.left(text.indexOf("\r\n")));
            EXPECT_TRUE(headerMatches(header, meterLabels(m)));
            EXPECT_EQ(headerColumns(header), QStringList({"F1", "P 2", "Dew", "{scfm}"}));

            const LogData d = readAll(text, fs, 3);
            std::vector<double> times;
            std::vector<std::vector<double>> values(3);
            for (const Round& r : kRounds) {
                times.push_back(QString::number(r.time, 'f', 6).toDouble());
                for (size_t c = 0; c < 3; ++c)
                    values[c].push_back(r.values[c] == NoValue ? NoValue : log.held(r.values[c]));
            }
            EXPECT_EQ(std::vector<double>(d.Xvals.begin(), d.Xvals.end()), times);
            for (size_t c = 0; c < 3; ++c)
                EXPECT_EQ(column(d, c), values[c]) << "column " << c;
            EXPECT_EQ(d.badTimeCount, 0);
            EXPECT_TRUE(d.sorted);
        }
    }
}

TEST(LogText, TextGivenInPiecesReadsAsTheWhole) {
    // The reader is given the file a buffer at a time: a line cut by a buffer's end waits
    // for the rest of it, and only the file's first line is the header.
    for (const LocaleFormat& fs : kLocales) {
        SCOPED_TRACE(QString(fs.decimalSep()).toStdString());
        const QByteArray text =
            logLines(combinedHeader(threeMeters()), fs, formatLogValue).join("\r\n").toUtf8() +
            "\r\n";
        const LogData whole = readAll(text, fs, 3);
        ASSERT_EQ(whole.Xvals.size(), kRounds.size());
        for (qsizetype cut = 0; cut <= text.size(); ++cut) {
            LogTextReader reader(fs, 3);
            const QByteArray first = text.left(cut);
            const char* rest = reader.read(first.cbegin(), first.cend());
            const QByteArray second = QByteArray(rest, first.cend() - rest) + text.mid(cut);
            EXPECT_EQ(reader.read(second.cbegin(), second.cend()), second.cend()) << cut;
            const LogData& d = reader.data();
            EXPECT_EQ(std::vector<double>(d.Xvals.begin(), d.Xvals.end()),
                      std::vector<double>(whole.Xvals.begin(), whole.Xvals.end()))
                << "cut at " << cut;
            for (size_t c = 0; c < 3; ++c)
                EXPECT_EQ(column(d, c), column(whole, c)) << "cut at " << cut;
        }
    }
}

TEST(LogText, ATornLastLineWaitsForItsLineEnd) {
    // A log read while the logging run writes it, or left by a crash, ends in part of a line.
    const LocaleFormat comma(QChar(','));
    const QByteArray complete = "CombDateTime\tF1\t{scfm}\t\r\n44713,5\t1,25\t\r\n";
    const QByteArray line = "44713,6\t2,50\t\r\n";
    for (qsizetype torn = 0; torn < line.size(); ++torn) {
        const QByteArray text = complete + line.left(torn);
        LogTextReader reader(comma, 1);
        const char* rest = reader.read(text.cbegin(), text.cend());
        EXPECT_EQ(rest - text.cbegin(), complete.size()) << torn;
        EXPECT_EQ(reader.data().Xvals.size(), 1u) << torn;
        // Its end arriving completes it.
        const QByteArray more = QByteArray(rest, text.cend() - rest) + line.mid(torn);
        EXPECT_EQ(reader.read(more.cbegin(), more.cend()), more.cend());
        EXPECT_EQ(std::vector<double>(reader.data().Xvals.begin(), reader.data().Xvals.end()),
                  std::vector<double>({44713.5, 44713.6}))
            << torn;
        EXPECT_EQ(column(reader.data(), 0), std::vector<double>({1.25, 2.5})) << torn;
    }
}

TEST(LogText, LineEndsAndShortLinesReadAlike) {
    struct Row {
        QByteArray line;
        double time; // NoValue: left out for its time
        std::vector<double> values;
        QString badTime = {};
    };
    const Row rows[] = {
        {"44713.5\t1.25\t2.50\t\r\n", 44713.5, {1.25, 2.5}},
        {"44713.5\t1.25\t2.50\t\n", 44713.5, {1.25, 2.5}},
        {"44713.5\t1.25\t2.50\r\n", 44713.5, {1.25, 2.5}}, // the last TAB missing
        {"44713.5\t\t2.50\t\r\n", 44713.5, {NoValue, 2.5}},
        {"44713.5\t1.25\t\t\r\n", 44713.5, {1.25, NoValue}},
        {"44713.5\t1.25\r\n", 44713.5, {1.25, NoValue}}, // a line cut short by a crash
        {"44713.5\r\n", 44713.5, {NoValue, NoValue}},
        {"44713.5\t-1.5E+07\tjunk\t\r\n", 44713.5, {-1.5e7, 0.0}},
        {" 44713.5 \t 1.25 \t2.50\t\r\n", 44713.5, {1.25, 2.5}},
        {"not a time\t1.25\t2.50\t\r\n", NoValue, {}, "not a time"},
        {"\r\n", NoValue, {}, ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.line.toStdString());
        const QByteArray text = "CombDateTime\tA\tB\t\r\n" + r.line;
        const LogData d = readAll(text, LocaleFormat(), 2);
        if (r.time == NoValue) {
            EXPECT_TRUE(d.Xvals.empty());
            ASSERT_EQ(d.badTimes.size(), 1u);
            EXPECT_EQ(d.badTimes[0].line, 2);
            EXPECT_EQ(d.badTimes[0].text, r.badTime);
            continue;
        }
        EXPECT_EQ(std::vector<double>(d.Xvals.begin(), d.Xvals.end()),
                  std::vector<double>({r.time}));
        EXPECT_EQ(column(d, 0), std::vector<double>({r.values[0]}));
        EXPECT_EQ(column(d, 1), std::vector<double>({r.values[1]}));
    }
}

TEST(LogHeader, ColumnsAfterTheTimeColumn) {
    struct Row {
        QString header;
        std::optional<QStringList> columns;
    };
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

TEST(LogNumbers, FormatsFollowTheirSignificantDigits) {
    const LocaleFormat point;
    const LocaleFormat comma(QChar(','));
    EXPECT_EQ(formatTimestamp(point, 44713.35434027778), "44713.354340");
    EXPECT_EQ(formatTimestamp(comma, 44713.35434027778), "44713,354340");

    struct Row {
        double value;
        QString combined;
        QString usage;
    };
    for (const Row& r :
         {Row{12345678.9, "1.234568E+07", "12345678.90"}, Row{1234.5678, "1234.57", "1234.57"},
          Row{0.123456789, "0.12", "0.12"}, Row{-42.0, "-42.00", "-42.00"},
          Row{0.0, "0.00", "0.00"}, Row{9999999.96, "1.000000E+07", "9999999.96"},
          Row{1234567.85, "1234568.00", "1234567.85"},
          Row{123456789012.0, "1.234568E+11", "1.2345678901E+11"}}) {
        EXPECT_EQ(formatLogValue(point, r.value), r.combined) << r.value;
        EXPECT_EQ(formatUsageValue(point, r.value), r.usage) << r.value;
    }
    EXPECT_EQ(formatLogValue(comma, 2.5), "2,50");
    EXPECT_EQ(formatLogValue(comma, 12345678.9), "1,234568E+07");
}

TEST(LogHeader, MatchesLabelsAndIgnoresTheUnitsField) {
    const QStringList labels{"A1", "B2"};
    struct Row {
        QString header;
        bool match;
    };
    for (const Row& r :
         {Row{"CombDateTime\tA1\tB2\t{scfm}\t", true},
          Row{"CombDateTime\tB2\tA1\t", true},          // units removed by hand
          Row{"CombDateTime\tA1\tB2", true},            // last TAB missing
          Row{"CombDateTime\tA1\tB3\t{scfm}\t", false}, // a label renamed
          Row{"CombDateTime\tA1\t{scfm}\t", false},     // a meter added since
          Row{"CombDateTime\tA1\tB2\tC3\t", false}, Row{"CombDateTime", false}, Row{"", false}}) {
        EXPECT_EQ(headerMatches(r.header, labels), r.match) << r.header.toStdString();
    }
}
} // namespace
