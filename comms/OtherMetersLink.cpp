/*
 * Answers requests from OtherMeters.txt. openNow only checks that the file exists, and each ask
 * rereads the whole file through valueOf and turns its outcome into a result.
 */
#include "comms/OtherMetersLink.h"

#include "base/TextFile.h"

#include <QDir>
#include <QFileInfo>

namespace {
QString otherMetersFile(const Model& m) {
    return m.userFile(QStringLiteral("OtherMeters.txt"));
}
} // namespace

bool OtherMetersLink::openNow() {
    open_ = QFileInfo::exists(otherMetersFile(ctx_.m));
    error_ = open_ ? CommsError::None : CommsError::NoFile;
    return open_;
}

ModbusResult OtherMetersLink::ask(const ModbusRequest& request) {
    ModbusResult result;
    const std::optional<float> read = valueOf(request.meter);
    // A meter without a line has no value; only a file that cannot be read is an error.
    const float value = read.value_or(NoValueSingle);
    result.single = value;
    // The integer form truncates toward zero, so 12.7 gives 12.
    result.value = value == NoValueSingle ? int(NoValue) : int(value);
    result.reading = value == NoValueSingle ? double(NoValue) : double(value);
    // A missing meter or a bad line still counts as None, carrying the no-value marker.
    result.error = read ? CommsError::None : CommsError::NoFile;
    error_ = result.error;
    return result;
}

std::optional<float> OtherMetersLink::valueOf(int number) const {
    const Model& m = ctx_.m;
    const auto lines = TextFile::readLines(otherMetersFile(m));
    if (!lines) return std::nullopt;
    float found = NoValueSingle;
    for (const QString& line : *lines) {
        // meter number TAB any text TAB value in the locale's number format
        const qsizetype tab1 = line.indexOf(QChar('\t'));
        const qsizetype tab2 = tab1 < 0 ? -1 : line.indexOf(QChar('\t'), tab1 + 1);
        bool numberOk = false;
        // A line without a tab leaves numberOk false and counts as malformed; "5\tPump\t12.5"
        // reads as meter 5 with value 12.5 in a locale that uses a point.
        const int lineNumber = tab1 < 0 ? 0 : line.left(tab1).trimmed().toInt(&numberOk);
        double value = 0;
        // A malformed line before the match ends the search with the no-value marker and never
        // reaches answered.
        if (!numberOk || tab2 < 0 || !m.FS.parseDouble(line.mid(tab2 + 1), value)) {
            const QString text =
                QStringLiteral("OtherMeters File error.  Please check the file format");
            reports_.once(address_.text(), text, text, QString(), ErrorLevel::Shown);
            return NoValueSingle;
        }
        // The first line with the number wins.
        if (lineNumber == number) {
            found = static_cast<float>(value);
            break;
        }
    }
    // Reached only when every line up to the match, or to the end, parsed.
    reports_.answered(address_.text());
    return found;
}
