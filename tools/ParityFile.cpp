#include "tools/ParityFile.h"

#include "base/TextFile.h"

#include <QFileInfo>

namespace {
QString parityPath(const Model& m) {
    return m.userFile(QStringLiteral("ParityFile.txt"));
}

void setParity(Model& m, const QString& text) {
    m.SysParity = text;
    m.OldSysParity = text;
    m.Parity = text == QStringLiteral("Even") ? 2 : 0;
}
} // namespace

bool ReadParityFile(AppContext& ctx) {
    Model& m = ctx.m;
    const QString path = parityPath(m);
    if (!QFileInfo::exists(path)) {
        setParity(m, QStringLiteral("None"));
        m.TempStopBits = 2;
        WriteParityFile(ctx);
        return true;
    }
    const auto lines = TextFile::readLines(path);
    bool ok = lines && !lines->isEmpty();
    int stopBits = 2;
    if (ok && lines->size() > 1) stopBits = lines->at(1).trimmed().toInt(&ok);
    if (!ok) {
        // Read at every start, unattended ones too: told without waiting for anyone.
        ctx.prompts.showNotice(QStringLiteral("Parity file error - Parity set to  None"));
        setParity(m, QStringLiteral("None"));
        m.TempStopBits = 2;
        return true;
    }
    const QString first = lines->first();
    setParity(m, first == QStringLiteral("Even") ? first : QStringLiteral("None"));
    m.TempStopBits = stopBits;
    return true;
}

bool WriteParityFile(AppContext& ctx) {
    if (TextFile::writeLines(parityPath(ctx.m),
                             {ctx.m.SysParity, QString::number(ctx.m.TempStopBits)}))
        return true;
    // A full disk at an unattended start must not leave the program waiting for an OK.
    ctx.prompts.showNotice(QStringLiteral("error writing Parity file"));
    return false;
}
