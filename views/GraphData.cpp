/*
 * Stateless helpers of the graph window: each result follows from the arguments alone, and the
 * time texts go through the day serial conversion.
 */
#include "views/GraphData.h"

#include <QDateTime>

#include "base/DaySerial.h"

#include <cmath>

int firstPlottedIndex(int PointCount, bool graphingOldLogs) {
    return !graphingOldLogs && PointCount > LivePointLimit ? PointCount - LivePointLimit - 1 : 0;
}

// Each limit is raised 0.02 for every earlier slot holding the same value, so {5, 5, 7, 5} gives
// {5, 5.02, 7, 5.04}.
std::vector<double> limitOffsets(const std::vector<double>& limits) {
    std::vector<double> g(limits.size());
    for (size_t r = 0; r < limits.size(); ++r) {
        int number = 0;
        for (size_t q = 0; q < r; ++q) {
            if (limits[q] == limits[r]) ++number;
        }
        g[r] = limits[r] + 0.02 * number;
    }
    return g;
}

QString withAxisTitle(const QString& title, const QString& prefix, const QString& name) {
    if (title.isEmpty()) return prefix + name;
    // A substring test: a name already inside the title, even as part of a longer word, adds
    // nothing.
    if (title.contains(name)) return title;
    return title + QStringLiteral("  or  ") + name;
}

std::pair<double, double> withMargins(double lo, double hi) {
    // A range of 0 to 50 gives a margin of 5, so -5 to 55.
    const double m = (hi - lo) / 10;
    return {lo - m, hi + m};
}

std::pair<double, double> doubled(double lo, double hi) {
    // A range of 10 to 20 keeps its centre of 15 and spreads 10 each way, giving 5 to 25.
    const double c = (lo + hi) / 2;
    const double d = hi - lo;
    return {c - d, c + d};
}

QString coordsTimeText(const LocaleFormat& fs, double serial) {
    const QDateTime t = fromDaySerial(serial);
    auto two = [](int v) { return QString::number(v).rightJustified(2, QChar('0')); };
    return two(t.date().day()) + fs.dateSep() + two(t.date().month()) + QChar(' ') +
           two(t.time().hour()) + fs.timeSep() + two(t.time().minute());
}

QString coordsValueText(const LocaleFormat& fs, double value) {
    QString text = QString::number(value, 'f', 2);
    // The value is fixed to two decimals first, so only zeros after the point are dropped: 10.00
    // becomes 10. and then 10, while -0.001 ends as -0 and is shown as 0.
    while (text.endsWith(QChar('0')))
        text.chop(1);
    if (text.endsWith(QChar('.'))) text.chop(1);
    if (text == QStringLiteral("-0") || text.isEmpty()) text = QStringLiteral("0");
    // "#.##": no leading zero before the decimal point.
    if (text.startsWith(QStringLiteral("0.")))
        text.remove(0, 1);
    else if (text.startsWith(QStringLiteral("-0.")))
        text.remove(1, 1);
    text.replace(QChar('.'), fs.decimalSep());
    return text;
}

QString averagedOverText(const LocaleFormat& fs, const QString& editText, int N, bool logging,
                         double lastPlotted) {
    // An exact text match, so " 1" or "01" falls through to the averaged text.
    if (editText == QStringLiteral("1")) return QStringLiteral("Not averaged - all values");
    QString text = QStringLiteral("Averaged Over ") + QString::number(N);
    if (logging) text += QStringLiteral(" to ") + fs.timestamp(fromDaySerial(lastPlotted));
    return text;
}

bool parseWholeNumber(const QString& text, int& value) {
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (ok) value = v;
    return ok;
}

QString timeTickFormat(double stepSeconds, double lower, double upper) {
    constexpr double Day = 86400;
    if (stepSeconds < 60) return QStringLiteral("hh:mm:ss");
    if (stepSeconds < Day) return QStringLiteral("MMM dd hh:mm");
    auto year = [](double secs) {
        return QDateTime::fromSecsSinceEpoch(qint64(secs), Qt::UTC).date().year();
    };
    return year(lower) != year(upper) ? QStringLiteral("MMM dd yyyy") : QStringLiteral("MMM dd");
}
