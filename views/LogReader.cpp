#include "views/LogReader.h"

#include "base/ErrorAccounting.h"
#include "base/LogFormat.h"
#include "base/TextFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>

namespace {
const QString kPlaceholderType = QStringLiteral("fred");
const QString kLogBase = CombinedLogName.left(CombinedLogName.indexOf(QChar('.')));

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
        if (isUnitsField(column)) break;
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
    LogTextReader text(fs, columns);
    LogData& d = text.data();
    try {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            d.error = f.errorString();
            return std::move(d);
        }
        // Reading from the middle, the first (cut) line is passed over as the header is.
        if (lastLines > 0 && !f.seek(tailStart(f, lastLines))) f.seek(0);
        text.expectBytes(f.size() - f.pos());
        std::vector<char> buf(size_t(1) << 20);
        size_t held = 0;
        for (;;) {
            if (held == buf.size()) buf.resize(buf.size() * 2); // a line longer than the buffer
            const qint64 n = f.read(buf.data() + held, qint64(buf.size() - held));
            if (n < 0) {
                d.error = f.errorString();
                return std::move(d);
            }
            if (n == 0) break; // what is left has no line end: a line still being written
            if (bytesRead) *bytesRead = f.pos();
            if (stop && *stop) break;
            const char* end = buf.data() + held + size_t(n);
            const char* rest = text.read(buf.data(), end);
            held = size_t(end - rest);
            std::memmove(buf.data(), rest, held);
        }
        LogValues& Xvals = d.Xvals;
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
    return std::move(d);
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
