/*
 * Keeps four separators, taken from the system locale or the defaults, for writing timestamps and
 * numbers and reading numbers back. Writers format in Qt's C-locale style and then swap '.' for
 * the decimal separator; parseDouble swaps back and parses strictly, so the output of fixed and
 * plain reads back.
 */
#include "base/LocaleFormat.h"

#include <QLocale>

#include <algorithm>

#include <cmath>

namespace {
// The first character of a date or time pattern that is not a field letter.
QChar separatorIn(const QString& pattern, QChar fallback) {
    // For "dd.MM.yyyy" this gives '.'; a pattern made only of letters and blanks gives the
    // fallback.
    for (const QChar c : pattern) {
        if (!c.isLetter() && !c.isSpace() && c != QChar('\'')) return c;
    }
    return fallback;
}
} // namespace

LocaleFormat::LocaleFormat(QChar decimalSep, QChar dateSep, QChar timeSep, QChar groupSep)
    : dec_(decimalSep), date_(dateSep), time_(timeSep), group_(groupSep) {}

LocaleFormat LocaleFormat::fromSystem() {
    const QLocale loc = QLocale::system();
    const QString dp = loc.decimalPoint();
    const QString gp = loc.groupSeparator();
    // An empty separator falls back to the default; of a longer one, only the first character is
    // kept.
    return LocaleFormat(dp.isEmpty() ? QChar('.') : dp.at(0),
                        separatorIn(loc.dateFormat(QLocale::ShortFormat), QChar('/')),
                        separatorIn(loc.timeFormat(QLocale::LongFormat), QChar(':')),
                        gp.isEmpty() ? QChar(',') : gp.at(0));
}

QString LocaleFormat::timestamp(const QDateTime& t) const {
    const QDate d = t.date();
    const QTime tm = t.time();
    auto two = [](int v) { return QString::number(v).rightJustified(2, QChar('0')); };
    return two(d.day()) + date_ + two(d.month()) + date_ +
           QString::number(d.year()).rightJustified(4, QChar('0')) + QChar(' ') + two(tm.hour()) +
           time_ + two(tm.minute()) + time_ + two(tm.second());
}

QString LocaleFormat::localise(QString cText) const {
    if (dec_ != QChar('.')) cText.replace(QChar('.'), dec_);
    return cText;
}

QString LocaleFormat::fixed(double value, int decimals) const {
    return localise(QString::number(value, 'f', decimals));
}

QString LocaleFormat::grouped(double value, int decimals, int width) const {
    const QString plain = QString::number(std::fabs(value), 'f', decimals);
    const qsizetype point = plain.indexOf(QChar('.'));
    QString intPart = point < 0 ? plain : plain.left(point);
    // Groups go in from the right: 1234567.5 at 1 decimal gives "1,234,567.5".
    for (qsizetype i = intPart.size() - 3; i > 0; i -= 3)
        intPart.insert(i, group_);
    QString text = intPart;
    if (point >= 0) text += dec_ + plain.mid(point + 1);
    // The minus is shown only when a digit is nonzero, so -0.004 at 2 decimals gives "0.00", not
    // "-0.00".
    const bool nonZero = std::any_of(plain.begin(), plain.end(),
                                     [](QChar c) { return c.isDigit() && c != QChar('0'); });
    if (value < 0 && nonZero) text.prepend(QChar('-'));
    return text.rightJustified(width);
}

QString LocaleFormat::plain(double value) const {
    // %g with 15 digits switches to the exponent exactly below 1e-4 and from 1e15 up.
    return localise(QString::number(value, 'g', 15));
}

bool LocaleFormat::parseDouble(const QString& text, double& value) const {
    QString t = text.trimmed();
    if (t.isEmpty()) return false;
    // With a ',' locale, text holding '.' is refused so that "1.234" is never misread; ',' then
    // becomes '.' for the C-locale parser.
    if (dec_ != QChar('.')) {
        if (t.contains(QChar('.'))) return false;
        t.replace(dec_, QChar('.'));
    }
    static const QLocale strictC = [] {
        QLocale c = QLocale::c();
        c.setNumberOptions(QLocale::RejectGroupSeparator);
        return c;
    }();
    bool ok = false;
    const double v = strictC.toDouble(t, &ok);
    // value changes only on success with a finite result.
    if (!ok || !std::isfinite(v)) return false;
    value = v;
    return true;
}
