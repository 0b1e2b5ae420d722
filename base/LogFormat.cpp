#include "base/LogFormat.h"

#include "base/NoValue.h"
#include "base/TextFile.h"

#include <fast_float/fast_float.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {
// The text with "." for the decimal point.
QString significant(double value, int digits) {
    // Round to the significant digits first, then lay the result out.
    const double rounded = QString::number(value, 'e', digits - 1).toDouble();
    const double magnitude = std::fabs(rounded);
    const int intDigits =
        magnitude < 1.0 ? 1 : static_cast<int>(std::floor(std::log10(magnitude))) + 1;
    return intDigits > digits ? QString::number(rounded, 'E', digits - 1)
                              : QString::number(rounded, 'f', 2);
}

QString significant(const LocaleFormat& fs, double value, int digits) {
    QString text = significant(value, digits);
    if (fs.decimalSep() != QChar('.')) text.replace(QChar('.'), fs.decimalSep());
    return text;
}

QString unitsField(const Model& m) {
    return QChar('{') + m.ZLMFlowUnits + QChar('}');
}

QString headerLine(const QString& first, const QStringList& labels, const QString& units) {
    QString line = first + LogFieldEnd;
    for (const QString& l : labels)
        line += l + LogFieldEnd;
    if (!units.isEmpty()) line += units + LogFieldEnd;
    return line;
}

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

    // A value field: empty reads as missing, text that is not a number as 0.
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
} // namespace

QString formatTimestamp(const LocaleFormat& fs, double serial) {
    return fs.fixed(serial, 6);
}

QString formatLogValue(const LocaleFormat& fs, double value) {
    return significant(fs, value, LogValueDigits);
}

double loggedValue(double value) {
    return significant(value, LogValueDigits).toDouble();
}

QString formatUsageValue(const LocaleFormat& fs, double value) {
    return significant(fs, value, 11);
}

QStringList meterLabels(const Model& m) {
    QStringList labels;
    for (const AdMeter& a : m.AdMeters)
        labels << a.MLabel;
    return labels;
}

QStringList usageLabels(const Model& m) {
    QStringList labels;
    for (const AdMeter& a : m.AdMeters) {
        const Ad& ad = m.Ads[static_cast<size_t>(a.IJ[0])];
        if (m.hasCumulative(ad.MPType.value(a.IJ[1]))) labels << a.MLabel;
    }
    return labels;
}

QString combinedHeader(const Model& m) {
    return headerLine(QStringLiteral("CombDateTime"), meterLabels(m), unitsField(m));
}

QString usageHeader(const Model& m, bool withUnits) {
    return headerLine(QStringLiteral("UsageDateTime"), usageLabels(m),
                      withUnits ? unitsField(m) : QString());
}

std::optional<QStringList> headerColumns(const QString& header) {
    const qsizetype firstTab = header.indexOf(LogFieldEnd);
    if (firstTab < 0) return std::nullopt;
    QStringList columns = header.mid(firstTab + 1).split(LogFieldEnd);
    if (columns.last().isEmpty()) columns.removeLast(); // the TAB that ends the last field
    return columns;
}

bool isUnitsField(const QString& column) {
    return column.startsWith(QChar('{'));
}

bool headerMatches(const QString& header, const QStringList& labels) {
    qsizetype matches = 0;
    for (const QString& field : headerColumns(header).value_or(QStringList())) {
        if (isUnitsField(field)) continue;
        const qsizetype n = labels.count(field);
        if (n == 0) return false;
        matches += n;
    }
    return matches == labels.size();
}

LogTextReader::LogTextReader(const LocaleFormat& fs, size_t columns) : fs_(fs) {
    d_.columns.resize(columns);
}

const char* LogTextReader::read(const char* b, const char* e) {
    const NumberParser number(fs_);
    LogData& d = d_;
    LogValues& Xvals = d.Xvals;
    qint64 lineNumber = lineNumber_;

    // One line, CR LF (or LF) removed.
    auto takeLine = [&](const char* b, const char* e) {
        if (e > b && e[-1] == '\r') --e;
        if (++lineNumber == 1) return; // the header, or a cut line
        if (!reserved_) {
            // The first data line tells roughly how many follow; the arrays still grow
            // geometrically when the guess is short.
            reserved_ = true;
            const qint64 lineBytes = std::max<qint64>(e - b + 2, 16);
            const size_t guess =
                static_cast<size_t>(std::max<qint64>(expectedBytes_, 0) / lineBytes) + 16;
            Xvals.reserve(guess);
            for (LogValues& c : d.columns)
                c.reserve(guess);
        }
        // Each field is parsed where it starts and ends where its number does; only a field
        // that is not a plain number is searched for its TAB.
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
                    next = cur; // an empty field: no reading
                } else if (!number.quick(cur, e, v, next)) {
                    next = fieldEnd(cur);
                    v = number.cell(cur, next);
                }
                cur = next < e ? next + 1 : nullptr;
            }
            column.push_back(v);
        }
    };

    const char* line = b;
    while (const char* nl = static_cast<const char*>(std::memchr(line, '\n', size_t(e - line)))) {
        takeLine(line, nl);
        line = nl + 1;
    }
    lineNumber_ = lineNumber;
    return line;
}
