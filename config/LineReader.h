#pragma once
// A cursor over the lines of a configuration file, taking one typed item per line. Every
// take fails once the lines run out, so a count in the file can never drive a read past
// what the file actually holds.

#include "base/LocaleFormat.h"

#include <QString>
#include <QStringList>

class LineReader {
public:
    explicit LineReader(const QStringList& lines, qsizetype start = 0)
        : lines_(lines), next_(start) {}

    bool atEnd() const { return next_ >= lines_.size(); }
    qsizetype remaining() const { return atEnd() ? 0 : lines_.size() - next_; }

    bool takeText(QString& text);
    // A whole decimal number (blanks around it allowed) that fits an int.
    bool takeWhole(int& value);
    // "TRUE" or "FALSE" in any letter case, or a number in the locale's format (non-zero
    // is true).
    bool takeBool(bool& value, const LocaleFormat& fs);
    bool takeDouble(double& value, const LocaleFormat& fs);

private:
    const QStringList& lines_;
    qsizetype next_;
};

bool parseWhole(const QString& text, int& value);
bool parseBool(const QString& text, bool& value, const LocaleFormat& fs);
// The Boolean text written to configuration files.
inline QString boolText(bool b) {
    return b ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
}
