#include "tools/ParityFile.h"

#include "base/ErrorAccounting.h"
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
    // Odd is a parity the program does not offer, read as None; any other text is a damaged
    // file (one cut short holds "Eve" or nothing), which must not pass for None unsaid.
    const QStringList known{QStringLiteral("None"), QStringLiteral("Even"), QStringLiteral("Odd")};
    bool ok = lines && !lines->isEmpty() && known.contains(lines->first());
    int stopBits = 2;
    if (ok && lines->size() > 1) stopBits = lines->at(1).trimmed().toInt(&ok);
    if (!ok) {
        // Read once at every start, unattended ones too: told without waiting for anyone,
        // and kept in the diagnostics log for a machine nobody watches.
        const QString told = QStringLiteral("Parity file error - Parity set to  None");
        ctx.prompts.showNotice(told);
        WriteErrors(ctx, told, QFileInfo(path).fileName(), ErrorLevel::Logged);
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
