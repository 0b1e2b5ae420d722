#include "logging/NewLogFileSetting.h"

#include "base/TextFile.h"

namespace {
QString settingPath(const Model& m) {
    return m.userFile(QStringLiteral("NewLogFileData.txt"));
}
} // namespace

int readNewLogFileInterval(const Model& m) {
    const auto lines = TextFile::readLines(settingPath(m));
    if (!lines || lines->isEmpty()) return NeverNewLogFiles;
    bool ok = false;
    const int hours = lines->first().trimmed().toInt(&ok);
    return ok && hours > 0 ? hours : NeverNewLogFiles;
}

bool SNLFEveryExit(AppContext& ctx, const QString& text) {
    Model& m = ctx.m;
    m.NewLogFileInterval = NeverNewLogFiles;
    bool valid = true;
    const QString t = text.trimmed();
    if (!t.isEmpty() && t != QStringLiteral("0")) {
        // A negative interval would put every new-file time in the past and start new
        // files after every round, so it is refused like any other bad text.
        const int hours = t.toInt(&valid);
        valid = valid && hours > 0;
        if (valid)
            m.NewLogFileInterval = hours;
        else
            ctx.prompts.showMessage(text + QStringLiteral(": Invalid New Log File interval ") +
                                    QStringLiteral("- must be integer, zero or blank"));
    }
    storeNewLogFileInterval(ctx);
    return valid;
}

bool storeNewLogFileInterval(AppContext& ctx) {
    ctx.m.NewLogFileIntChanged = false;
    return TextFile::writeLines(settingPath(ctx.m), {QString::number(ctx.m.NewLogFileInterval)});
}
