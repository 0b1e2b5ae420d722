#pragma once
// The text of the combined and usage logs, written and read here only. A log is a header
// line (the time column's caption, a field per meter, the braced units field), then a line
// per round: its time as a day serial and the meters' values. Every field is followed by a
// TAB, numbers carry the user's decimal separator, lines end in CR LF. The logging run
// writes through this unit and everything that reads a log reads through it.

#include "base/LargeArrays.h"
#include "base/LocaleFormat.h"
#include "base/Model.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

inline const QString CombinedLogName = QStringLiteral("ZLMCD2009.txt");
inline const QString UsageLogName = QStringLiteral("ZLMUD2009.txt");

// What follows every field of a log line, the last one included.
inline const QString LogFieldEnd = QStringLiteral("\t");
inline constexpr int LogValueDigits = 7; // significant digits of a combined-log value

// ---- Writing a line's fields

// A round time: fixed, 6 decimals, the locale's decimal separator (44713.354340).
QString formatTimestamp(const LocaleFormat& fs, double serial);
// A combined-log value: rounded to 7 significant digits, 2 decimals; scientific once it has
// more than 7 digits before the point.
QString formatLogValue(const LocaleFormat& fs, double value);
// The value as the combined log holds it. Limits are judged on this, not on the product of
// a reading and its single-precision factor: 800 tenths x 0.1f is 80.0000012, logged and
// shown as 80.00, and equal to a limit of 80 is within it.
double loggedValue(double value);
// A usage-log value: the same with 11 significant digits.
QString formatUsageValue(const LocaleFormat& fs, double value);

// ---- The header line

QString combinedHeader(const Model& m);
QString usageHeader(const Model& m, bool withUnits);
// Labels of the meters that have a cumulative value, in column order.
QStringList usageLabels(const Model& m);
QStringList meterLabels(const Model& m);

// The fields after the first: each up to its TAB, a last one without its TAB included.
// nullopt when the line has no TAB at all (it is no log header).
std::optional<QStringList> headerColumns(const QString& header);
// The braced units field ("{scfm}") that follows the meters' columns.
bool isUnitsField(const QString& column);
// A header matches when each field after the first is a label of `labels` or a braced
// units field, and the labels found count exactly the meters.
bool headerMatches(const QString& header, const QStringList& labels);

// ---- Reading the data lines

// What reading a log's data lines found.
struct LogData {
    // A line whose time is not a number; lines count from the first line read (the header,
    // when the whole file is read).
    struct BadTime {
        qint64 line = 0;
        QString text;
    };
    LogValues Xvals;
    std::vector<LogValues> columns; // one per meter column, as many as asked for
    bool sorted = true;             // times never go backwards (a clock change or damage may)
    std::vector<BadTime> badTimes;  // the first few lines left out for their time
    qint64 badTimeCount = 0;        // all of them
    QString error;                  // why reading stopped short; empty when it reached the end
};

// Reads a log's text as it comes, in pieces of any size, into a LogData: a time per line in
// Xvals and a value per meter column (an empty field is NoValue, text that is no number 0).
// A line whose time is no number is left out and noted. The first line is the header, or a
// line cut short when reading starts in the middle, and is passed over. Works on the bytes
// and allocates nothing per line: a year of rounds opens in moments.
class LogTextReader {
public:
    LogTextReader(const LocaleFormat& fs, size_t columns);
    // The size of the text to come, if known: the arrays are sized for it from the first line.
    void expectBytes(qint64 bytes) { expectedBytes_ = bytes; }

    // Reads every line of [b, e) that has its line end (LF, a CR before it dropped) and
    // returns where the rest begins: a line not yet ended, still being written, to be given
    // again with what follows it.
    const char* read(const char* b, const char* e);

    LogData& data() { return d_; }

private:
    LocaleFormat fs_;
    LogData d_;
    qint64 expectedBytes_ = 0;
    qint64 lineNumber_ = 0;
    bool reserved_ = false;
};
