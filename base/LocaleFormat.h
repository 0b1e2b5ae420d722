#pragma once
// Numbers and dates in user files follow the user's locale: its decimal separator, and
// its date and time separators inside the fixed "dd/mm/yyyy hh:mm:ss" pattern. Every
// reader and writer of those files goes through this one unit.

#include <QChar>
#include <QDateTime>
#include <QString>

class LocaleFormat {
public:
    LocaleFormat(QChar decimalSep = QChar('.'), QChar dateSep = QChar('/'),
                 QChar timeSep = QChar(':'), QChar groupSep = QChar(','));
    static LocaleFormat fromSystem();

    QChar decimalSep() const { return dec_; }
    QChar dateSep() const { return date_; }
    QChar timeSep() const { return time_; }
    QChar groupSep() const { return group_; }
    // DecSep: the decimal separator as a one-character string.
    QString DecSep() const { return QString(dec_); }

    // "dd/mm/yyyy hh:mm:ss" with this locale's separators.
    QString timestamp(const QDateTime& t) const;

    // Fixed notation with the given decimals, locale separator, no thousands separators.
    QString fixed(double value, int decimals) const;
    // Thousands separators, the given decimals, right-aligned to at least `width`.
    QString grouped(double value, int decimals, int width) const;
    // Up to 15 significant digits (so a number typed with no more reads back exactly),
    // written plainly: the exponent form only below 0.0001 or from 1e15 up.
    QString plain(double value) const;
    // Parses a number written with this locale's decimal separator (blanks around it are
    // allowed, thousands separators are not).
    bool parseDouble(const QString& text, double& value) const;

private:
    QString localise(QString cText) const;
    QChar dec_;
    QChar date_;
    QChar time_;
    QChar group_;
};
