#include "views/LogReader.h"

#include "base/ErrorAccounting.h"
#include "base/LogHeader.h"
#include "base/TextFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fast_float/fast_float.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {
const QString kPlaceholderType = QStringLiteral("fred");
const QString kLogBase = QStringLiteral("ZLMCD2009");

// Numbers as the log writes them: the locale's decimal separator, no thousands separators.
// Parsing works on the file's bytes and allocates nothing, except for a separator outside
// ASCII, which goes through the locale unit.
class NumberParser {
public:
    explicit NumberParser(const LocaleFormat& fs)
        : fs_(fs), ascii_(fs.decimalSep().unicode() < 128),
          separator_(ascii_ ? static_cast<char>(fs.decimalSep().unicode()) : '.'),
          options_(fast_float::chars_format::general, separator_) {}

    // The whole text (blanks around it allowed) is one finite number.
    bool parse(const char* b, const char* e, double& value) const {
        if (exact(b, e, value)) return true;
        while (b < e && static_cast<unsigned char>(*b) <= ' ')
            ++b;
        while (e > b && static_cast<unsigned char>(e[-1]) <= ' ')
            --e;
        return b < e && exact(b, e, value);
    }

    // Reads a number that starts at b and ends at a TAB or at e, as the log writes them:
    // true with `end` at that TAB (or e). Anything else is left to the slower rules.
    bool quick(const char* b, const char* e, double& value, const char*& end) const {
        if (!ascii_ || b == e) return false;
        const char* p = b;
        if (!plainDecimal(p, e, value)) {
            const auto r = fast_float::from_chars_advanced(b, e, value, options_);
            if (r.ec != std::errc() || !std::isfinite(value)) return false;
            p = r.ptr;
        }
        if (p != e && *p != '\t') return false;
        end = p;
        return true;
    }

    // A value cell: empty reads as missing, text that is not a number as 0.
    double cell(const char* b, const char* e) const {
        double v = 0;
        if (exact(b, e, v)) return v;
        while (b < e && static_cast<unsigned char>(*b) <= ' ')
            ++b;
        while (e > b && static_cast<unsigned char>(e[-1]) <= ' ')
            --e;
        if (b == e) return NoValue;
        return exact(b, e, v) ? v : 0.0;
    }

private:
    // What the log writes nearly always: an optional minus, digits, the separator and more
    // digits, at most 15 digits in all. The digits as a whole number are exact in a double,
    // and so is the power of ten, so one division rounds exactly as a full parse does.
    bool plainDecimal(const char*& p, const char* e, double& value) const {
        static constexpr double Scale[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                           1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
        const char* s = p;
        const bool negative = s < e && *s == '-';
        if (negative) ++s;
        std::uint64_t digits = 0;
        int count = 0;
        int decimals = 0;
        for (; s < e && unsigned(*s - '0') < 10; ++s, ++count)
            digits = digits * 10 + unsigned(*s - '0');
        if (s < e && *s == separator_) {
            for (++s; s < e && unsigned(*s - '0') < 10; ++s, ++count, ++decimals)
                digits = digits * 10 + unsigned(*s - '0');
        }
        if (count == 0 || count > 15) return false;
        const double v = double(digits) / Scale[decimals];
        value = negative ? -v : v;
        p = s;
        return true;
    }

    bool exact(const char* b, const char* e, double& value) const {
        if (!ascii_) {
            return fs_.parseDouble(QString::fromUtf8(b, static_cast<qsizetype>(e - b)), value);
        }
        double v = 0;
        const auto r = fast_float::from_chars_advanced(b, e, v, options_);
        if (r.ec != std::errc() || r.ptr != e || !std::isfinite(v)) return false;
        value = v;
        return true;
    }

    const LocaleFormat& fs_;
    bool ascii_;
    char separator_;
    fast_float::parse_options options_;
};

// Lines left out for their time: every one counted, the first few kept with their text.
constexpr size_t KeptBadTimes = 100;

// Where reading must start for the last `lines` complete lines of f (a line before them may
// come first, cut or whole).
qint64 tailStart(QFile& f, int lines) {
    constexpr qint64 Chunk = 1 << 16;
    std::vector<char> buf(size_t(Chunk), 0);
    qint64 from = f.size();
    int newlines = 0;
    // The line being written has no line end yet, and the first line found may be cut: one
    // line end more than the lines wanted.
    while (from > 0 && newlines <= lines) {
        const qint64 n = std::min(Chunk, from);
        from -= n;
        if (!f.seek(from) || f.read(buf.data(), n) != n) return 0;
        newlines += int(std::count(buf.data(), buf.data() + n, '\n'));
    }
    return from;
}
} // namespace

QString companionConfigName(const QString& logFileName) {
    // Only the file name counts: a "." in a folder name must not cut the name short.
    const QString name = QFileInfo(logFileName).fileName();
    const qsizetype dot = name.indexOf(QChar('.'));
    const QString base = dot < 0 ? name : name.left(dot);
    const qsizetype at = base.indexOf(kLogBase, 0, Qt::CaseInsensitive);
    const QString suffix = at < 0 ? base.mid(8) : base.mid(at + kLogBase.size());
    return QStringLiteral("AdConfig") + suffix + QStringLiteral(".txt");
}

QString LogReader::pathOf(const QString& fileName) const {
    return QDir(ctx_.m.UsersDirectory).filePath(fileName);
}

bool LogReader::ReadLogFileHeaders(const QString& LogFileName) {
    try {
        const std::optional<QString> header = TextFile::readFirstLine(pathOf(LogFileName));
        if (!header) return false;
        return readHeaderColumns(*header);
    } catch (const std::exception& e) {
        WriteErrors(ctx_, QStringLiteral("Error in: ReadLogFileHeaders: "),
                    QString::fromLocal8Bit(e.what()), ErrorLevel::Counted);
        return false;
    }
}

QString loadLogConfig(AppContext& ctx, const QString& LogFileName,
                      const std::function<bool(const QString& AdConfigFileName)>& readConfigFile,
                      const QString& toldBefore) {
    // The companion is kept beside its log, which for the current log is the user directory.
    const QString name = companionConfigName(LogFileName);
    const QString log = QDir(ctx.m.UsersDirectory).filePath(LogFileName);
    const QString companion = QFileInfo(log).dir().filePath(name);
    if (QFileInfo::exists(companion)) {
        readConfigFile(companion);
        return {};
    }
    if (companion != toldBefore)
        ctx.prompts.showMessage(QStringLiteral("Config File ") +
                                QDir::toNativeSeparators(companion) +
                                QStringLiteral(" not found - using current config values"));
    readConfigFile(QStringLiteral("AdConfig.txt"));
    return companion;
}

bool LogReader::readHeaderColumns(const QString& header) {
    std::vector<TYRec> previous;
    previous.swap(Yrecs);
    YRecCount = 0;
    // A header without any TAB has no meter columns and is not a log of ours.
    const std::optional<QStringList> columns = headerColumns(header);
    if (!columns) {
        WriteErrors(ctx_, QStringLiteral("Error in: ReadLogFileHeaders: "),
                    QStringLiteral("no TAB in the header line"), ErrorLevel::Counted);
        return false;
    }
    for (const QString& column : *columns) {
        if (column.startsWith(QChar('{'))) break;
        if (!addRecord(column)) return false;
        // Values already read for this meter stay with it (new columns start empty).
        TYRec& rec = Yrecs.back();
        for (TYRec& old : previous) {
            if (old.MLabel == rec.MLabel && !old.YVals->empty()) {
                rec.YVals.swap(old.YVals);
                break;
            }
        }
        sizeValues(rec, static_cast<size_t>(PointCount));
    }
    return true;
}

bool LogReader::addRecord(const QString& label) {
    const Model& m = ctx_.m;
    TYRec rec;
    rec.MLabel = label;
    rec.ParamType = kPlaceholderType;
    // The later adapter wins when two define the same label.
    for (const Ad& ad : m.Ads) {
        for (int k = 0; k < ad.MeterCount && k < ad.MLabel.size(); ++k) {
            if (ad.MLabel[k] == label) {
                rec.ParamType = ad.MPType.value(k);
                break;
            }
        }
    }
    if (rec.ParamType == kPlaceholderType) {
        WriteErrors(ctx_, QStringLiteral("ReadLogFileHeaders: Could not find type for meter "),
                    label, ErrorLevel::Counted);
        return false;
    }
    for (size_t i = 0; i < m.AdMeters.size(); ++i) {
        if (m.AdMeters[i].MLabel == label) {
            rec.MeterPosition = static_cast<int>(i);
            break;
        }
    }
    if (rec.MeterPosition < 0) {
        WriteErrors(ctx_, QStringLiteral("ReadLogFileHeaders: Could not find MeterPosition "),
                    label, ErrorLevel::Counted);
        return false;
    }
    Yrecs.push_back(std::move(rec));
    YRecCount = static_cast<int>(Yrecs.size());
    return true;
}

void LogReader::sizeValues(TYRec& rec, size_t n) const {
    // Points the meter has no value for are missing, not zero.
    if (rec.YVals->size() < n) writable(rec).resize(n, NoValue);
}

LogValues& LogReader::writable(TYRec& rec) {
    // A graph drawn from the column keeps what it drew.
    if (rec.YVals.use_count() > 1) rec.YVals = std::make_shared<LogValues>(*rec.YVals);
    return *rec.YVals;
}

LogData readLogData(const QString& path, const LocaleFormat& fs, size_t columns, int lastLines,
                    const std::atomic<bool>* stop, std::atomic<qint64>* bytesRead) {
    LogData d;
    d.columns.resize(columns);
    try {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            d.error = f.errorString();
            return d;
        }
        // Reading from the middle, the first (cut) line is passed over as the header is.
        if (lastLines > 0 && !f.seek(tailStart(f, lastLines))) f.seek(0);
        const qint64 startPos = f.pos();
        const NumberParser number(fs);
        LogValues& Xvals = d.Xvals;
        qint64 lineNumber = 0;
        bool reserved = false;

        // One line, CR LF (or LF) removed.
        auto takeLine = [&](const char* b, const char* e) {
            if (e > b && e[-1] == '\r') --e;
            if (++lineNumber == 1) return; // the header, or a cut line
            if (!reserved) {
                // The first data line tells roughly how many follow; the arrays still grow
                // geometrically when the guess is short.
                reserved = true;
                const qint64 lineBytes = std::max<qint64>(e - b + 2, 16);
                const size_t guess = static_cast<size_t>((f.size() - startPos) / lineBytes) + 16;
                Xvals.reserve(guess);
                for (LogValues& c : d.columns)
                    c.reserve(guess);
            }
            // Each field is parsed where it starts and ends where its number does; only a
            // field that is not a plain number is searched for its TAB.
            auto fieldEnd = [e](const char* f) {
                const char* tab = static_cast<const char*>(std::memchr(f, '\t', size_t(e - f)));
                return tab ? tab : e;
            };
            double t = 0;
            const char* timeEnd = nullptr;
            if (!number.quick(b, e, t, timeEnd)) {
                timeEnd = fieldEnd(b);
                if (!number.parse(b, timeEnd, t)) {
                    // Left out: at day 0 it would stretch the time axis to 1899.
                    if (d.badTimes.size() < KeptBadTimes) {
                        d.badTimes.push_back(
                            {lineNumber,
                             TextFile::decode(QByteArray(b, static_cast<qsizetype>(timeEnd - b)))});
                    }
                    ++d.badTimeCount;
                    return;
                }
            }
            if (!Xvals.empty() && t < Xvals.back()) d.sorted = false;
            Xvals.push_back(t);
            const char* cur = timeEnd < e ? timeEnd + 1 : nullptr;
            for (LogValues& column : d.columns) {
                double v = NoValue;
                if (cur) {
                    const char* next = nullptr;
                    if (cur < e && *cur == '\t') {
                        next = cur; // an empty cell: no reading
                    } else if (!number.quick(cur, e, v, next)) {
                        next = fieldEnd(cur);
                        v = number.cell(cur, next);
                    }
                    cur = next < e ? next + 1 : nullptr;
                }
                column.push_back(v);
            }
        };

        std::vector<char> buf(size_t(1) << 20);
        size_t held = 0;
        for (;;) {
            if (held == buf.size()) buf.resize(buf.size() * 2); // a line longer than the buffer
            const qint64 n = f.read(buf.data() + held, qint64(buf.size() - held));
            if (n < 0) {
                d.error = f.errorString();
                return d;
            }
            if (n == 0) break; // what is left has no line end: a line still being written
            if (bytesRead) *bytesRead = f.pos();
            if (stop && *stop) break;
            const char* begin = buf.data();
            const char* end = begin + held + size_t(n);
            const char* line = begin;
            while (const char* nl =
                       static_cast<const char*>(std::memchr(line, '\n', size_t(end - line)))) {
                takeLine(line, nl);
                line = nl + 1;
            }
            held = size_t(end - line);
            std::memmove(buf.data(), line, held);
        }
        if (lastLines > 0 && Xvals.size() > size_t(lastLines)) {
            const auto drop = static_cast<std::ptrdiff_t>(Xvals.size() - size_t(lastLines));
            Xvals.erase(Xvals.begin(), Xvals.begin() + drop);
            for (LogValues& c : d.columns)
                c.erase(c.begin(), c.begin() + drop);
        }
        // A big old log read before must not keep its memory for the rest of the run.
        auto fit = [](LogValues& v) {
            if (v.capacity() > 2 * v.size() + 4096) v.shrink_to_fit();
        };
        fit(Xvals);
        for (LogValues& c : d.columns)
            fit(c);
    } catch (const std::exception& e) {
        d.error = QString::fromLocal8Bit(e.what());
    }
    return d;
}

QStringList badTimeMessages(const LogData& data, const QString& fileName) {
    QStringList messages;
    if (data.badTimes.empty()) return messages;
    messages << QStringLiteral("Invalid Date / Time format: ") + data.badTimes.front().text;
    // The rest only counted, so a damaged file cannot bury the user in dialogs.
    if (data.badTimeCount > 1) {
        messages << QStringLiteral("Invalid Date / Time format on ") +
                        QString::number(data.badTimeCount - 1) + QStringLiteral(" more lines of ") +
                        fileName;
    }
    return messages;
}

bool LogReader::ReadLogFileData(const QString& LogFileName, int lastLines) {
    return takeData(readLogData(pathOf(LogFileName), ctx_.m.FS, Yrecs.size(), lastLines),
                    LogFileName);
}

bool LogReader::takeData(LogData&& data, const QString& LogFileName) {
    // Moved, not swapped: the values held before are let go of at once (a graph still drawing
    // a column keeps it until it lets it go too).
    Xvals = std::move(data.Xvals);
    XvalsSorted = data.sorted;
    for (size_t i = 0; i < Yrecs.size(); ++i) {
        Yrecs[i].YVals = i < data.columns.size()
                             ? std::make_shared<LogValues>(std::move(data.columns[i]))
                             : std::make_shared<LogValues>(Xvals.size(), NoValue);
    }
    data.columns.clear();
    Found = std::move(data);
    PointCount = static_cast<int>(Xvals.size());
    if (!Found.error.isEmpty()) {
        WriteErrors(ctx_, QStringLiteral("Error in: ReadLogFileData: "), Found.error,
                    ErrorLevel::Counted);
        return false;
    }
    const QStringList told = badTimeMessages(Found, LogFileName);
    if (told.size() > 1) WriteErrors(ctx_, told.last(), QStringLiteral(" "), ErrorLevel::Logged);
    WriteErrors(ctx_, QStringLiteral("Reading CombLogFile: "), LogFileName, ErrorLevel::Logged);
    WriteErrors(ctx_, QStringLiteral("PointCount: "), QString::number(PointCount),
                ErrorLevel::Logged);
    if (PointCount == 0) return false;
    XAxisMinV = Xvals.front();
    XAxisMaxV = Xvals.back();
    return true;
}

int LogReader::FindYRecPos(const QString& MLabel) {
    for (int i = 0; i < YRecCount; ++i) {
        if (Yrecs[size_t(i)].MLabel == MLabel) return i;
    }
    WriteErrors(ctx_, QStringLiteral("Label not found in Yrecs: "), MLabel, ErrorLevel::Logged);
    return -1;
}

int LogReader::storeLivePoint(int rec, double Xn, double Yn) {
    if (Xn != OldXn && PointCount > 0) PointCount += 1;
    OldXn = Xn;
    const int index = std::max(PointCount - 1, 0);
    const size_t size = size_t(index) + 1;
    if (Xvals.size() < size) {
        Xvals.resize(size, 0.0);
        for (TYRec& r : Yrecs)
            sizeValues(r, size);
    }
    if (index > 0 && Xn < Xvals[size_t(index) - 1]) XvalsSorted = false;
    Xvals[size_t(index)] = Xn;
    TYRec& r = Yrecs[size_t(rec)];
    sizeValues(r, size);
    writable(r)[size_t(index)] = Yn;
    return index;
}

void LogReader::keepLatest(int n) {
    if (PointCount <= n) return;
    const auto drop = static_cast<std::ptrdiff_t>(PointCount - n);
    Xvals.erase(Xvals.begin(), Xvals.begin() + drop);
    Xvals.resize(size_t(n));
    for (TYRec& r : Yrecs) {
        sizeValues(r, size_t(PointCount));
        LogValues& ys = writable(r);
        ys.erase(ys.begin(), ys.begin() + drop);
        ys.resize(size_t(n));
    }
    PointCount = n;
}
