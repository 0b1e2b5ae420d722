#pragma once
// Reads a combined log back for the graphs: the header line becomes one record per meter
// column, every data line one time in Xvals and one value in each record's YVals. The
// reader is linear in the file's size, so a year of one-minute rounds opens in moments.

#include "base/AppContext.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// One meter column of the log.
struct TYRec {
    QString MLabel;
    QString ParamType;      // the meter's MPType; "fred" while it is being looked up
    int MeterPosition = -1; // index in AdMeters
    std::vector<double> YVals;
};

// The configuration that was in force when the log was written: "AdConfig" + the suffix
// that follows "ZLMCD2009" in the log's file name + ".txt" ("ZLMCD20093.txt" ->
// "AdConfig3.txt"). Without "ZLMCD2009" the suffix is the name before its first "." less
// its first 8 characters.
QString companionConfigName(const QString& logFileName);

class LogReader {
public:
    explicit LogReader(AppContext& ctx) : ctx_(ctx) {}

    // How an adapter configuration file (AdConfig.txt, or a copy kept beside an old log) is
    // read into the runtime model; the application, which owns that reader, supplies it.
    std::function<bool(const QString& AdConfigFileName)> readConfigFile;

    // Loads the log's companion configuration into the runtime model (AdConfig.txt when
    // there is none), then turns the header's columns into records up to the braced units
    // column. True when every column is a configured meter.
    bool ReadLogFileHeaders(const QString& LogFileName);
    // Reads every complete data line; true when there was at least one.
    bool ReadLogFileData(const QString& LogFileName);
    // Index of the first record labelled exactly MLabel, or -1.
    int FindYRecPos(const QString& MLabel);

    // Stores a live reading of record rec taken at Xn: a new time opens a new point, the
    // meters of one round share it. Returns the point index used.
    int storeLivePoint(int rec, double Xn, double Yn);
    // Keeps only the latest n points (the live graph draws no more than that).
    void keepLatest(int n);

    std::vector<TYRec> Yrecs;
    int YRecCount = 0;
    std::vector<double> Xvals;
    int PointCount = 0;
    bool XvalsSorted = true; // times never go backwards (a clock change or damage may)
    double XAxisMinV = 100000;
    double XAxisMaxV = -100000;
    double OldXn = 0;

    // The meters drawn in the graph window, in the order they were added, and those drawn
    // before it was last shown (so they can be drawn again).
    QStringList MetersInPlot;
    int MetersInPlotCount = 0;
    QStringList OldMetersInPlot;
    int OldMetersInPlotCount = 0;

private:
    QString pathOf(const QString& fileName) const;
    void loadCompanionConfig(const QString& LogFileName);
    bool readHeaderColumns(const QString& header);
    bool addRecord(const QString& label);
    void sizeValues(TYRec& rec, size_t n) const;

    AppContext& ctx_;
};
