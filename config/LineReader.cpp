/*
 * Parses the one-line values of a configuration file. Each take first moves the reader past one
 * line and only then converts it, so a line that fails to convert is still used up and the
 * caller's value is left unchanged.
 */
#include "config/LineReader.h"

bool parseWhole(const QString& text, int& value) {
    bool ok = false;
    const int v = text.trimmed().toInt(&ok, 10);
    if (!ok) return false;
    value = v;
    return true;
}

bool parseBool(const QString& text, bool& value, const LocaleFormat& fs) {
    if (text.compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0) {
        value = true;
        return true;
    }
    if (text.compare(QLatin1String("FALSE"), Qt::CaseInsensitive) == 0) {
        value = false;
        return true;
    }
    double number = 0;
    if (!fs.parseDouble(text, number)) return false;
    // Any non-zero number counts as true, so "2" gives true and "0" gives false.
    value = number != 0;
    return true;
}

bool LineReader::takeText(QString& text) {
    if (atEnd()) return false;
    text = lines_.at(next_++);
    return true;
}

bool LineReader::takeWhole(int& value) {
    QString text;
    return takeText(text) && parseWhole(text, value);
}

bool LineReader::takeBool(bool& value, const LocaleFormat& fs) {
    QString text;
    return takeText(text) && parseBool(text, value, fs);
}

bool LineReader::takeDouble(double& value, const LocaleFormat& fs) {
    QString text;
    return takeText(text) && fs.parseDouble(text, value);
}
