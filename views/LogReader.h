#pragma once
// Reads a combined log back for the graphs: the header line becomes one record per meter
// column, every data line one time in Xvals and one value in each record's YVals. The
// reader is linear in the file's size, so a year of one-minute rounds opens in moments.

#include "base/AppContext.h"
#include "base/LargeArrays.h"
#include "base/LogFormat.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

// One meter column of the log.
struct TYRec {
    QString MLabel;
    QString ParamType;      // the meter's MPType; "fred" while it is being looked up
    int MeterPosition = -1; // index in AdMeters
    // Shared with the graphs drawn from it, never copied for them: the reader copies a
    // shared column before it changes one.
    std::shared_ptr<LogValues> YVals = std::make_shared<LogValues>();
};

// The configuration that was in force when the log was written: "AdConfig" + the suffix
// that follows "ZLMCD2009" in the log's file name + ".txt" ("ZLMCD20093.txt" ->
// "AdConfig3.txt"). Without "ZLMCD2009" the suffix is the name before its first "." less
// its first 8 characters.
QString companionConfigName(const QString& logFileName);

// Loads the configuration the log was written under into the runtime model through
// readConfigFile: its companion beside it, else AdConfig.txt after a message that names
// where the companion was looked for (unless that path is toldBefore). Returns the missing
// companion's path, or empty when it was there.
QString loadLogConfig(AppContext& ctx, const QString& LogFileName,
                      const std::function<bool(const QString& AdConfigFileName)>& readConfigFile,
                      const QString& toldBefore = {});

// Reads the data lines of the log at path for `columns` meter columns: every complete line,
// or with lastLines only the last that many. Opens no dialog and writes no diagnostics: what
// it finds wrong comes back in the result. It may run on a thread of its own: it stops
// early (with what it has) once stop is set, and keeps bytesRead up to date.
LogData readLogData(const QString& path, const LocaleFormat& fs, size_t columns, int lastLines = 0,
                    const std::atomic<bool>* stop = nullptr,
                    std::atomic<qint64>* bytesRead = nullptr);

// What to tell the user about the lines of fileName left out for their time: the first
// one's text, then how many more there were.
QStringList badTimeMessages(const LogData& data, const QString& fileName);

class LogReader {
public:
    explicit LogReader(AppContext& ctx) : ctx_(ctx) {}

    // Turns the header's columns into records up to the braced units column, each with its
    // meter's type and position in the configuration the model holds. True when every
    // column is a configured meter.
    bool ReadLogFileHeaders(const QString& LogFileName);
    // Reads every complete data line, or with lastLines only the last that many (the live
    // graph's need, which a long log must not make wait); true when there was at least one.
    // What was wrong with the lines is in Found for the caller to tell.
    bool ReadLogFileData(const QString& LogFileName, int lastLines = 0);
    // Takes the values readLogData found into the records (Found keeps the rest) and notes
    // the read in the diagnostics log; true when there was at least one data line.
    bool takeData(LogData&& data, const QString& LogFileName);
    // The log's path as ReadLogFileData opens it.
    QString pathOf(const QString& fileName) const;
    // Index of the first record labelled exactly MLabel, or -1.
    int FindYRecPos(const QString& MLabel);

    // Stores a live reading of record rec taken at Xn: a new time opens a new point, the
    // meters of one round share it. Returns the point index used.
    int storeLivePoint(int rec, double Xn, double Yn);
    // Keeps only the latest n points (the live graph draws no more than that).
    void keepLatest(int n);

    std::vector<TYRec> Yrecs;
    int YRecCount = 0;
    LogValues Xvals;
    int PointCount = 0;
    bool XvalsSorted = true;    // times never go backwards (a clock change or damage may)
    double XAxisMinV = 100000;  // the first time read (with a point read)
    double XAxisMaxV = -100000; // the last time read
    double OldXn = 0;
    // What the last data read found wrong (its values are in the records).
    LogData Found;

private:
    bool readHeaderColumns(const QString& header);
    bool addRecord(const QString& label);
    void sizeValues(TYRec& rec, size_t n) const;
    static LogValues& writable(TYRec& rec);

    AppContext& ctx_;
};
