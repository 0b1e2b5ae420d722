#include "comms/OtherMetersLink.h"

#include "base/TextFile.h"

#include <QDir>
#include <QFileInfo>

namespace {
QString otherMetersFile(const Model& m) {
    return m.userFile(QStringLiteral("OtherMeters.txt"));
}
} // namespace

OtherMetersLink::OtherMetersLink(AppContext& ctx, AdapterAddress address)
    : MeterLink(std::move(address)), ctx_(ctx) {
    open_ = QFileInfo::exists(otherMetersFile(ctx.m));
    if (!open_) error_ = CommsError::NoFile;
}

double OtherMetersLink::read(TDevice_Value& request) {
    QString fileError;
    const float value = valueOf(ctx_, request.Device, &fileError);
    error_ = fileError.isEmpty() ? CommsError::None : CommsError::NoFile;
    request.ValSingle = value;
    request.Value = value == NoValueSingle ? int(NoValue) : int(value);
    return value == NoValueSingle ? double(NoValue) : double(value);
}

float OtherMetersLink::valueOf(AppContext& ctx, int number, QString* fileError) {
    const Model& m = ctx.m;
    const QString path = otherMetersFile(m);
    const auto lines = TextFile::readLines(path);
    if (!lines) {
        if (fileError)
            *fileError = QStringLiteral("Cannot open file ") + QDir::toNativeSeparators(path);
        return NoValueSingle;
    }
    for (const QString& line : *lines) {
        // meter number TAB any text TAB value in the locale's number format
        const qsizetype tab1 = line.indexOf(QChar('\t'));
        const qsizetype tab2 = tab1 < 0 ? -1 : line.indexOf(QChar('\t'), tab1 + 1);
        bool numberOk = false;
        const int lineNumber = tab1 < 0 ? 0 : line.left(tab1).trimmed().toInt(&numberOk);
        double value = 0;
        if (!numberOk || tab2 < 0 || !m.FS.parseDouble(line.mid(tab2 + 1), value)) {
            ctx.prompts.showMessage(
                QStringLiteral("OtherMeters File error.  Please check the file format"));
            return NoValueSingle;
        }
        if (lineNumber == number) return static_cast<float>(value);
    }
    return NoValueSingle;
}
