/*
 * Checks the reader that turns a log's header into one record per meter, and the log's lines into
 * a time column plus one value column per record. The fixture saves a configuration with meters M1
 * of type "1" and M2 of type "30". readHeaders works the way the graph window does: it first loads
 * the log's companion configuration and then reads the header, so the records exist before
 * ReadLogFileData is called. Diagnostics go to PLDiagnostic.txt and messages to app.prompts, and
 * the tests check both. Later tests cover reading only the last lines, stopping a threaded read,
 * live points, and the column copies a graph keeps.
 */
#include "views/LogReader.h"

#include "config/AdConfigFile.h"
#include "logging/ConfigReader.h"
#include "support/ModelBuilder.h"
#include "support/TempDir.h"
#include "support/TestPlatform.h"

#include <QDir>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <random>

#include <gtest/gtest.h>

namespace {
const double kMissing = NoValue;

class LogReaderTest : public ::testing::Test {
protected:
    LogReaderTest() {
        const int a = addAdapter(app.m, "TCP", " A : 127.0.0.5");
        addMeter(app.m, a, "M1", "1", 1);
        addMeter(app.m, a, "M2", "30", 2);
        selectParams(app.m, {{"1", ""}, {"30", ""}});
        // Saved under the plain name, which is the companion of ZLMCD2009.txt.
        saveConfig(app.m.Ads);
    }
    // The configuration file the header read loads.
    void saveConfig(const std::vector<Ad>& ads, const QString& name = "AdConfig.txt") {
        dir.write(name, AdConfigFile::format("1", "0", 200, 200, ads, app.m.FS));
    }
    // The graph window's way: the configuration that wrote the log, then its header.
    bool readHeaders(const QString& log) {
        // loadLogConfig is handed a loader that reads the named configuration file into app.ctx.
        loadLogConfig(app.ctx, log,
                      [this](const QString& name) { return ReadConfigFile(app.ctx, name); });
        return reader.ReadLogFileHeaders(log);
    }
    // Writes the log with CR LF line ends.
    void writeLog(const QStringList& lines, const QString& name = "ZLMCD2009.txt") {
        dir.write(name, lines);
    }
    QStringList labels() const {
        QStringList l;
        for (int i = 0; i < reader.YRecCount; ++i)
            l << reader.Yrecs[size_t(i)].MLabel;
        return l;
    }
    QStringList diagnostics() const { return dir.lines("PLDiagnostic.txt"); }

    // The members are built in declaration order: app needs the directory's path, and the reader
    // needs app.ctx.
    TempDir dir;
    TestApp app{dir.path()};
    LogReader reader{app.ctx};
};

TEST_F(LogReaderTest, HeaderColumnsBecomeRecordsUntilTheUnitsColumn) {
    struct Row {
        QString header;
        bool result;
        QStringList records;
        QString error; // counted error written to the diagnostics log, if any
    };
    // Columns become records up to the first one in braces. A label the configuration does not
    // know, or an empty one, ends the read with false and writes one counted error, keeping the
    // records before it. A header without any TAB gives no records.
    const QList<Row> rows{
        {"CombDateTime\tM1\tM2\t{scfm}\t", true, {"M1", "M2"}, {}},
        {"CombDateTime\tM1\t{scfm}\tM2\t", true, {"M1"}, {}},
        {"CombDateTime\tM1\tM2\t", true, {"M1", "M2"}, {}},
        {"CombDateTime\tM1\tM2", true, {"M1", "M2"}, {}}, // last TAB missing
        {"CombDateTime\tM1\tX9\tM2\t",
         false,
         {"M1"},
         "ReadLogFileHeaders: Could not find type for meter \tX9"},
        {"CombDateTime\tM1\t\tM2\t",
         false,
         {"M1"},
         "ReadLogFileHeaders: Could not find type for meter \t"},
        {"CombDateTime", false, {}, "Error in: ReadLogFileHeaders: \tno TAB in the header line"},
        {"CombDateTime\t{scfm}\t", true, {}, {}},
    };
    for (const Row& r : rows) {
        // Removed for each row, so each row's diagnostics hold only its own lines.
        QFile::remove(dir.file("PLDiagnostic.txt"));
        writeLog({r.header});
        EXPECT_EQ(readHeaders("ZLMCD2009.txt"), r.result) << r.header.toStdString();
        EXPECT_EQ(labels(), r.records) << r.header.toStdString();
        // Yrecs and YRecCount stay in step on success and on failure.
        EXPECT_EQ(reader.Yrecs.size(), size_t(reader.YRecCount));
        const QStringList diag = diagnostics();
        if (r.error.isEmpty()) {
            EXPECT_TRUE(diag.isEmpty()) << r.header.toStdString();
        } else {
            ASSERT_EQ(diag.size(), 1) << r.header.toStdString();
            EXPECT_TRUE(diag[0].endsWith(r.error)) << diag[0].toStdString();
        }
    }
    EXPECT_TRUE(app.prompts.messages.isEmpty());
}

TEST_F(LogReaderTest, RecordsKnowTheirTypeAndPosition) {
    // M1 is defined again on a later adapter: its type comes from there, its position from
    // the first entry of the meter order.
    const int b = addAdapter(app.m, "COM", " B : COM4");
    addMeter(app.m, b, "M1", "7", 9);
    saveConfig(app.m.Ads);
    writeLog({"CombDateTime\tM2\tM1\t{scfm}\t"});
    ASSERT_TRUE(readHeaders("ZLMCD2009.txt"));
    // Records follow the header's order, so M2 is record 0.
    EXPECT_EQ(reader.Yrecs[0].ParamType, "30");
    EXPECT_EQ(reader.Yrecs[0].MeterPosition, 1);
    EXPECT_EQ(reader.Yrecs[1].ParamType, "7");
    EXPECT_EQ(reader.Yrecs[1].MeterPosition, 0);

    // Without any configuration file the model in use stays, however it was made: here
    // with a label an adapter holds that is missing from the meter order.
    QFile::remove(dir.file("AdConfig.txt"));
    app.m.Ads[0].MLabel[1] = "M9";
    writeLog({"CombDateTime\tM1\tM9\t"});
    // M9 stops the read: only M1 becomes a record, and the miss is noted in the diagnostics.
    EXPECT_FALSE(readHeaders("ZLMCD2009.txt"));
    EXPECT_EQ(app.prompts.messages,
              QStringList({"Config File " + QDir::toNativeSeparators(dir.file("AdConfig.txt")) +
                           " not found - using current config values"}));
    EXPECT_EQ(labels(), QStringList({"M1"}));
    EXPECT_TRUE(
        diagnostics().last().endsWith("ReadLogFileHeaders: Could not find MeterPosition \tM9"));
}

TEST_F(LogReaderTest, AnOldLogIsReadWithTheConfigurationThatWroteIt) {
    Model old;
    const int a = addAdapter(old, "TCP", " A : 127.0.0.9");
    addMeter(old, a, "OLD1", "7", 4, 50, 60);
    // AdConfig3.txt is the companion of ZLMCD20093.txt.
    saveConfig(old.Ads, "AdConfig3.txt");
    writeLog({"CombDateTime\tOLD1\t{NM3Min}\t"}, "ZLMCD20093.txt");
    ASSERT_TRUE(readHeaders("ZLMCD20093.txt"));
    EXPECT_TRUE(app.prompts.messages.isEmpty());
    EXPECT_EQ(labels(), QStringList({"OLD1"}));
    EXPECT_EQ(reader.Yrecs[0].ParamType, "7");
    // The old configuration is now the runtime model.
    ASSERT_EQ(app.m.MeterCount, 1);
    // The 50 passed to addMeter comes back as the first meter's lower limit.
    EXPECT_EQ(app.m.MeterLLim[0], 50);

    // A log kept in another folder finds its configuration beside it.
    Model moved;
    addMeter(moved, addAdapter(moved, "TCP", " A : 127.0.0.9"), "MOVED", "30", 5);
    saveConfig(moved.Ads, "archive.2021/AdConfig5.txt");
    writeLog({"CombDateTime\tMOVED\t"}, "archive.2021/ZLMCD20095.txt");
    // A full path is passed here, and the configuration is found in the log's own folder.
    ASSERT_TRUE(readHeaders(dir.file("archive.2021/ZLMCD20095.txt")));
    EXPECT_EQ(labels(), QStringList({"MOVED"}));

    // Without its companion the current configuration is used, after a message.
    writeLog({"CombDateTime\tM2\t"}, "ZLMCD20094.txt");
    ASSERT_TRUE(readHeaders("ZLMCD20094.txt"));
    // No AdConfig4.txt exists, so the message names it at the temporary directory.
    EXPECT_EQ(app.prompts.messages,
              QStringList({"Config File " + QDir::toNativeSeparators(dir.file("AdConfig4.txt")) +
                           " not found - using current config values"}));
    EXPECT_EQ(labels(), QStringList({"M2"}));
    EXPECT_EQ(app.m.MeterCount, 2);
}

TEST_F(LogReaderTest, AMissingLogGivesFalseWithoutAMessage) {
    EXPECT_FALSE(readHeaders("ZLMCD2009.txt"));
    EXPECT_TRUE(app.prompts.messages.isEmpty());
    // Without a file the data read fails as well: PointCount stays 0, and the failure goes to the
    // diagnostics rather than to a message.
    EXPECT_FALSE(reader.ReadLogFileData("ZLMCD2009.txt"));
    EXPECT_EQ(reader.PointCount, 0);
    EXPECT_TRUE(diagnostics().last().contains("Error in: ReadLogFileData: "));
}

TEST_F(LogReaderTest, DataCellsReadAsValuesMissingOrZero) {
    struct Row {
        QString line;
        double time;
        double m1, m2;
    };
    // A cell is missing when it is empty, blank or absent, and 0 when it is not wholly a finite
    // number. Otherwise it is the number, with surrounding spaces and exponents allowed. Cells
    // beyond the records are ignored.
    const QList<Row> rows{
        {"44000.5\t12.5\t\t", 44000.5, 12.5, kMissing}, // empty cell
        {"44000.5\tabc\t7.00\t", 44000.5, 0, 7},        // letters read as 0
        {"44000.5\t12.5\t", 44000.5, 12.5, kMissing},   // cells missing
        {"44000.5", 44000.5, kMissing, kMissing},       // no cells at all
        {"44000.5\t12.5\t7.25", 44000.5, 12.5, 7.25},   // no TAB after the last cell
        {"44000.5\t 12.5 \t-1.234568E+07\t", 44000.5, 12.5, -12345680},
        {"44000.5\t12.5x\tnan\t", 44000.5, 0, 0},            // not wholly a finite number
        {"44000.5\t  \t1e3\t\t\t", 44000.5, kMissing, 1000}, // blanks, extra cells
    };
    // The header is read once; each row then rewrites the same header with one line and reads only
    // the data.
    writeLog({"CombDateTime\tM1\tM2\t{scfm}\t"});
    ASSERT_TRUE(readHeaders("ZLMCD2009.txt"));
    for (const Row& r : rows) {
        writeLog({"CombDateTime\tM1\tM2\t{scfm}\t", r.line});
        ASSERT_TRUE(reader.ReadLogFileData("ZLMCD2009.txt")) << r.line.toStdString();
        ASSERT_EQ(reader.PointCount, 1);
        EXPECT_EQ(reader.Xvals[0], r.time) << r.line.toStdString();
        EXPECT_EQ((*reader.Yrecs[0].YVals)[0], r.m1) << r.line.toStdString();
        EXPECT_EQ((*reader.Yrecs[1].YVals)[0], r.m2) << r.line.toStdString();
    }
    EXPECT_TRUE(app.prompts.messages.isEmpty());
}

TEST_F(LogReaderTest, EveryNumberReadsAsTheCorrectlyRoundedDouble) {
    // Logged values of every shape: digits around the point from none to seventeen, signs,
    // zeros in front and behind, and a few an exact read must round.
    std::mt19937_64 random(20261213);
    QStringList texts{"0",
                      ".5",
                      "5.",
                      "-0.00",
                      "007.50",
                      "0.1",
                      "0.3",
                      "2.675",
                      "999999999999999",
                      "1e3",
                      "123456789012345.6",
                      "9007199254740993",
                      "-1.005",
                      "0.000000000000001",
                      "4503599627370497.5"};
    for (int i = 0; i < 4000; ++i) {
        // 0 to 16 digits before the point and 0 to 8 after it, with a minus on about a quarter of
        // them. A text with no whole digits gets a '0', so the point never starts it.
        const int whole = int(random() % 17);
        const int decimals = int(random() % 9);
        QString t = random() % 4 == 0 ? "-" : "";
        for (int d = 0; d < whole; ++d)
            t += QChar('0' + int(random() % 10));
        if (whole == 0) t += '0';
        if (decimals > 0) t += '.';
        for (int d = 0; d < decimals; ++d)
            t += QChar('0' + int(random() % 10));
        texts << t;
    }
    QStringList lines{"CombDateTime\tM1\tM2\t{scfm}\t"};
    for (const QString& t : texts)
        lines << "44000.5\t" + t + "\t" + t;
    writeLog(lines);
    ASSERT_TRUE(readHeaders("ZLMCD2009.txt"));
    ASSERT_TRUE(reader.ReadLogFileData("ZLMCD2009.txt"));
    ASSERT_EQ(reader.PointCount, texts.size());
    for (qsizetype i = 0; i < texts.size(); ++i) {
        // strtod on the Latin-1 text gives the value to compare against.
        const double want = std::strtod(texts[i].toLatin1().constData(), nullptr);
        // Bit for bit, the sign of a zero included; with and without a TAB after it.
        EXPECT_EQ(std::bit_cast<std::uint64_t>((*reader.Yrecs[0].YVals)[size_t(i)]),
                  std::bit_cast<std::uint64_t>(want))
            << texts[i].toStdString();
        EXPECT_EQ(std::bit_cast<std::uint64_t>((*reader.Yrecs[1].YVals)[size_t(i)]),
                  std::bit_cast<std::uint64_t>(want))
            << texts[i].toStdString();
    }
}

TEST_F(LogReaderTest, NumbersUseTheLocaleDecimalSeparator) {
    // Set before both reads, so the header read and the data read both use the comma.
    app.m.FS = LocaleFormat(QChar(','));
    writeLog({"CombDateTime\tM1\tM2\t", "44000,5\t12,5\t1.5\t"});
    ASSERT_TRUE(readHeaders("ZLMCD2009.txt"));
    ASSERT_TRUE(reader.ReadLogFileData("ZLMCD2009.txt"));
    EXPECT_EQ(reader.Xvals[0], 44000.5);
    EXPECT_EQ((*reader.Yrecs[0].YVals)[0], 12.5);
    EXPECT_EQ((*reader.Yrecs[1].YVals)[0], 0); // a point is no decimal separator here
}

TEST_F(LogReaderTest, ReadsEveryCompleteLineAndSkipsATornLastLine) {
    dir.writeRaw("ZLMCD2009.txt", "CombDateTime\tM1\tM2\t\r\n"
                                  "44000.000000\t1.00\t2.00\t\r\n"
                                  "44000.001000\t3.00\t\t\n" // a line end without CR
                                  "44000.002000\t5.0");      // still being written
    ASSERT_TRUE(readHeaders("ZLMCD2009.txt"));
    ASSERT_TRUE(reader.ReadLogFileData("ZLMCD2009.txt"));
    // The line end without CR still closes a line. The unterminated last line is left out, which
    // leaves two points.
    EXPECT_EQ(reader.PointCount, 2);
    EXPECT_EQ(reader.Xvals, (LogValues{44000.0, 44000.001}));
    EXPECT_EQ(*reader.Yrecs[0].YVals, (LogValues{1, 3}));
    EXPECT_EQ(*reader.Yrecs[1].YVals, (LogValues{2, kMissing}));
    EXPECT_EQ(reader.XAxisMinV, 44000.0);
    EXPECT_EQ(reader.XAxisMaxV, 44000.001);
    EXPECT_TRUE(reader.XvalsSorted);
    const QStringList diag = diagnostics();
    // Two diagnostic lines: the start of the read and the count of points.
    ASSERT_EQ(diag.size(), 2);
    EXPECT_TRUE(diag[0].endsWith("\tReading CombLogFile: \tZLMCD2009.txt"));
    EXPECT_TRUE(diag[1].endsWith("\tPointCount: \t2"));
}

TEST_F(LogReaderTest, TheLastLinesAloneAreReadFromTheEnd) {
    // Lines of about 20 bytes, so the longer logs span several of the blocks read backwards;
    // the last line is still being written.
    auto log = [](int lines) {
        QByteArray bytes = "CombDateTime\tM1\tM2\t\r\n";
        for (int i = 0; i < lines; ++i)
            bytes += QByteArray::number(44000 + i) + ".5\t" + QByteArray::number(i) + "\t1\t\r\n";
        return bytes + "44999.5\t7";
    };
    // The comma expression writes a one-line log and reads its header once; the rows below rewrite
    // only the data.
    ASSERT_TRUE((dir.writeRaw("ZLMCD2009.txt", log(1)), readHeaders("ZLMCD2009.txt")));
    struct Row {
        int lines, wanted, first; // lines in the log, lines asked for, first value read
    };
    // M1 holds each line's index, so when the log is longer than the request the first value read
    // is lines − wanted, as in 20000 − 3001 = 16999. The torn 44999.5 line is never read.
    for (const Row& r : {Row{1, 3001, 0}, Row{3001, 3001, 0}, Row{3002, 3001, 1},
                         Row{20000, 3001, 16999}, Row{20000, 1, 19999}}) {
        SCOPED_TRACE(r.lines);
        dir.writeRaw("ZLMCD2009.txt", log(r.lines));
        ASSERT_TRUE(reader.ReadLogFileData("ZLMCD2009.txt", r.wanted));
        const int expected = std::min(r.lines, r.wanted);
        ASSERT_EQ(reader.PointCount, expected);
        EXPECT_EQ(reader.Yrecs[0].YVals->front(), r.first);
        EXPECT_EQ(reader.Yrecs[0].YVals->back(), r.lines - 1);
        EXPECT_EQ(reader.Xvals.front(), 44000.5 + r.first);
        EXPECT_EQ(reader.XAxisMinV, 44000.5 + r.first);
        EXPECT_EQ(*reader.Yrecs[1].YVals, LogValues(size_t(expected), 1.0));
    }
    EXPECT_TRUE(app.prompts.messages.isEmpty()) << "no cut line is taken for a bad time";
}

TEST_F(LogReaderTest, AHeaderAloneHasNoData) {
    // None of these has a complete data line: a header alone, a header followed by an unterminated
    // line, and a header without a line end.
    for (const QByteArray& bytes : {QByteArray("CombDateTime\tM1\tM2\t\r\n"),
                                    QByteArray("CombDateTime\tM1\tM2\t\r\n44000.5\t1\t2\t"),
                                    QByteArray("CombDateTime\tM1\tM2\t")}) {
        dir.writeRaw("ZLMCD2009.txt", bytes);
        ASSERT_TRUE(readHeaders("ZLMCD2009.txt"));
        EXPECT_FALSE(reader.ReadLogFileData("ZLMCD2009.txt"));
        EXPECT_EQ(reader.PointCount, 0);
    }
}

TEST_F(LogReaderTest, BadTimesComeBackWithTheirLineNumbersAndOpenNoDialog) {
    writeLog({"CombDateTime\tM1\tM2\t", "44000.5\t1\t2\t", "1/6/2022\t3\t4\t", "\t5\t6\t",
              "44000.7\t7\t8\t", "x\t9\t10\t"});
    ASSERT_TRUE(readHeaders("ZLMCD2009.txt"));
    ASSERT_TRUE(reader.ReadLogFileData("ZLMCD2009.txt"));
    EXPECT_TRUE(app.prompts.messages.isEmpty()) << "the window tells them, not the reader";
    ASSERT_EQ(reader.Found.badTimes.size(), 3u);
    EXPECT_EQ(reader.Found.badTimeCount, 3);
    const std::vector<std::pair<qint64, QString>> expected{{3, "1/6/2022"}, {4, ""}, {6, "x"}};
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(reader.Found.badTimes[i].line, expected[i].first);
        EXPECT_EQ(reader.Found.badTimes[i].text, expected[i].second);
    }
    // The first bad text is shown in full, and the rest are counted together with the file name.
    EXPECT_EQ(badTimeMessages(reader.Found, "ZLMCD2009.txt"),
              QStringList({"Invalid Date / Time format: 1/6/2022",
                           "Invalid Date / Time format on 2 more lines of ZLMCD2009.txt"}));
    // The count is noted in the diagnostics log before the read itself.
    const QStringList diag = diagnostics();
    // The last line is the PointCount note, so the count sits three from the end.
    ASSERT_GE(diag.size(), 3);
    EXPECT_TRUE(diag[diag.size() - 3].contains(
        "\tInvalid Date / Time format on 2 more lines of ZLMCD2009.txt\t"));
    EXPECT_TRUE(diag[diag.size() - 2].endsWith("\tReading CombLogFile: \tZLMCD2009.txt"));
    // Those lines are left out: plotted at day 0 they would stretch the axis to 1899.
    EXPECT_EQ(reader.PointCount, 2);
    EXPECT_EQ(reader.Xvals, (LogValues{44000.5, 44000.7}));
    EXPECT_EQ(*reader.Yrecs[1].YVals, (LogValues{2, 8}));
    EXPECT_TRUE(reader.XvalsSorted);
    EXPECT_EQ(reader.XAxisMinV, 44000.5);

    // Each read starts counting again; a single bad line gives a single message.
    writeLog({"CombDateTime\tM1\tM2\t", "oops\t1\t2\t", "44000.5\t1\t2\t"});
    ASSERT_TRUE(reader.ReadLogFileData("ZLMCD2009.txt"));
    EXPECT_EQ(badTimeMessages(reader.Found, "ZLMCD2009.txt"),
              QStringList({"Invalid Date / Time format: oops"}));
    writeLog({"CombDateTime\tM1\tM2\t", "44000.5\t1\t2\t"});
    ASSERT_TRUE(reader.ReadLogFileData("ZLMCD2009.txt"));
    EXPECT_TRUE(badTimeMessages(reader.Found, "ZLMCD2009.txt").isEmpty());
}

TEST_F(LogReaderTest, AReadOnAThreadOfItsOwnTellsHowFarItIsAndStopsWhenTold) {
    // More lines than one read of the file takes in (1 MiB).
    QByteArray bytes = "CombDateTime\tM1\tM2\t\r\n";
    // Each line is 19 bytes, so 100000 lines make about 1.9 MB, more than one read takes in.
    for (int l = 0; l < 100000; ++l)
        bytes += QByteArray::number(44000.0 + l / 1440.0, 'f', 6) + "\t1\t2\t\r\n";
    dir.writeRaw("ZLMCD2009.txt", bytes);
    std::atomic<bool> stop{false};
    std::atomic<qint64> done{0};
    // When the read runs to the end, done equals the file's size.
    const LogData all = readLogData(dir.file("ZLMCD2009.txt"), app.m.FS, 2, 0, &stop, &done);
    EXPECT_EQ(all.Xvals.size(), 100000u);
    EXPECT_EQ(done, bytes.size());
    // With stop set before the call, the read ends early: fewer lines, and less of the file
    // counted in done.
    stop = true;
    const LogData some = readLogData(dir.file("ZLMCD2009.txt"), app.m.FS, 2, 0, &stop, &done);
    EXPECT_LT(some.Xvals.size(), 100000u);
    EXPECT_LT(done, bytes.size());
    EXPECT_TRUE(app.prompts.messages.isEmpty());
}

TEST_F(LogReaderTest, LinesLongerThanTheReadBufferAreWhole) {
    // 3 × 2^20 digits in one cell, longer than the read buffer.
    const QString longCell = QString(3 << 20, QChar('7')); // 3 MiB of digits
    writeLog({"CombDateTime\tM1\tM2\t", "44000.5\t" + longCell + "\t2\t", "44000.6\t1\t2\t"});
    ASSERT_TRUE(readHeaders("ZLMCD2009.txt"));
    ASSERT_TRUE(reader.ReadLogFileData("ZLMCD2009.txt"));
    EXPECT_EQ(reader.PointCount, 2);
    EXPECT_EQ((*reader.Yrecs[0].YVals)[0], 0); // too large for a double: not a number
    EXPECT_EQ(*reader.Yrecs[1].YVals, (LogValues{2, 2}));
}

TEST(CompanionConfig, NameFollowsTheLogsSuffix) {
    struct Row {
        QString log;
        QString config;
    };
    for (const Row& r :
         {Row{"ZLMCD2009.txt", "AdConfig.txt"}, Row{"ZLMCD20093.txt", "AdConfig3.txt"},
          Row{"ZLMCD200912.txt", "AdConfig12.txt"},
          Row{"/home/u/logs.old/ZLMCD20094.txt", "AdConfig4.txt"},
          Row{"Copy of ZLMCD20095.txt", "AdConfig5.txt"}, Row{"zlmcd20096.txt", "AdConfig6.txt"},
          Row{"ZLMCD20097.bak.txt", "AdConfig7.txt"},
          Row{"MyLog12345.txt", "AdConfig45.txt"}, // last (length - 8)
          Row{"Plant.txt", "AdConfig.txt"},        // 8 characters or fewer
          Row{"12345678.txt", "AdConfig.txt"}}) {
        // The folder is ignored and the prefix is matched in any case. A name too short to carry a
        // number gives the plain AdConfig.txt.
        EXPECT_EQ(companionConfigName(r.log), r.config) << r.log.toStdString();
    }
}

TEST_F(LogReaderTest, FindYRecPosIsExactAndNotesAMiss) {
    writeLog({"CombDateTime\tM1\tM2\t"});
    ASSERT_TRUE(readHeaders("ZLMCD2009.txt"));
    // Labels match exactly: M2 is record 1, while m2 is not found and gives −1.
    EXPECT_EQ(reader.FindYRecPos("M2"), 1);
    EXPECT_EQ(reader.FindYRecPos("m2"), -1);
    EXPECT_TRUE(diagnostics().last().endsWith("\tLabel not found in Yrecs: \tm2"));
    EXPECT_EQ(app.m.ErrorCount, 10); // an uncounted note
}

TEST_F(LogReaderTest, LivePointsOfOneRoundShareATime) {
    writeLog({"CombDateTime\tM1\tM2\t", "44000.0\t1\t2\t", "44000.1\t3\t4\t"});
    ASSERT_TRUE(readHeaders("ZLMCD2009.txt"));
    ASSERT_TRUE(reader.ReadLogFileData("ZLMCD2009.txt"));
    // storeLivePoint returns the point's index. A time equal to the last point's reuses that
    // point, so 44000.2 is point 2 for both meters, and a new time appends point 3.
    EXPECT_EQ(reader.storeLivePoint(0, 44000.2, 5), 2);
    EXPECT_EQ(reader.storeLivePoint(1, 44000.2, 6), 2);
    EXPECT_EQ(reader.storeLivePoint(1, 44000.3, 7), 3);
    EXPECT_EQ(reader.PointCount, 4);
    EXPECT_EQ(reader.Xvals, (LogValues{44000.0, 44000.1, 44000.2, 44000.3}));
    // M1 got no reading at point 3, so it holds a missing value there.
    EXPECT_EQ(*reader.Yrecs[0].YVals, (LogValues{1, 3, 5, kMissing}));
    EXPECT_EQ(*reader.Yrecs[1].YVals, (LogValues{2, 4, 6, 7}));

    // Without a log in the window every reading lands on the first point.
    LogReader empty(app.ctx);
    // Only a header has been read here, so the reader holds no points.
    empty.ReadLogFileHeaders("ZLMCD2009.txt");
    EXPECT_EQ(empty.storeLivePoint(0, 44000.2, 5), 0);
    EXPECT_EQ(empty.storeLivePoint(0, 44000.3, 6), 0);
    EXPECT_EQ(empty.PointCount, 0);
}

TEST_F(LogReaderTest, AColumnAGraphDrawsStaysAsItWasWhileLivePointsChangeTheReaders) {
    writeLog({"CombDateTime\tM1\tM2\t", "44000.0\t1\t2\t", "44000.1\t3\t4\t"});
    ASSERT_TRUE(readHeaders("ZLMCD2009.txt"));
    ASSERT_TRUE(reader.ReadLogFileData("ZLMCD2009.txt"));
    // YVals points to const values, so this copy keeps the column as it was read.
    const std::shared_ptr<const LogValues> drawn = reader.Yrecs[0].YVals;
    reader.storeLivePoint(0, 44000.2, 5);
    // Only the last two points are kept.
    reader.keepLatest(2);
    EXPECT_EQ(*drawn, (LogValues{1, 3}));
    EXPECT_EQ(*reader.Yrecs[0].YVals, (LogValues{3, 5}));
    EXPECT_EQ(*reader.Yrecs[1].YVals, (LogValues{4, kMissing}));
}

TEST_F(LogReaderTest, ReadingTheHeaderAgainKeepsTheValuesOfKnownMeters) {
    writeLog({"CombDateTime\tM1\tM2\t", "44000.0\t1\t2\t"});
    ASSERT_TRUE(readHeaders("ZLMCD2009.txt"));
    ASSERT_TRUE(reader.ReadLogFileData("ZLMCD2009.txt"));
    const int c = addAdapter(app.m, "TCP", " C : 127.0.0.6");
    addMeter(app.m, c, "M3", "1", 3);
    saveConfig(app.m.Ads);
    // M3 now comes first. Reading the header again gives its column a missing value for the one
    // point already read, while M1 and M2 keep their values at their new positions.
    writeLog({"CombDateTime\tM3\tM1\tM2\t"});
    ASSERT_TRUE(readHeaders("ZLMCD2009.txt"));
    EXPECT_EQ(*reader.Yrecs[0].YVals, (LogValues{kMissing}));
    EXPECT_EQ(*reader.Yrecs[1].YVals, (LogValues{1}));
    EXPECT_EQ(*reader.Yrecs[2].YVals, (LogValues{2}));
}
} // namespace
