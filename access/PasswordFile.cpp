/*
 * Keeps the configuration password as one hex line: the password plus a fixed suffix is scrambled
 * with the site's key settings and hex-encoded on write, then decoded, unscrambled and stripped of
 * the suffix on read. A read that finds the file missing, empty or too short tells the user,
 * rewrites it with the site default and returns that default.
 */
#include "access/PasswordFile.h"

#include "base/Scramble.h"
#include "base/TextFile.h"

#include <QFileInfo>

namespace {
const QString kSuffix = QStringLiteral("Supplement");

QString passwordPath(const Model& m) {
    return m.userFile(QStringLiteral("PLPW.txt"));
}
} // namespace

// A scrambled byte may be CR or LF, which a one-line file cannot carry, so the line holds
// the scrambled bytes as hexadecimal digits.
bool WritePWFile(AppContext& ctx, const QString& Password) {
    const SiteSettings& s = ctx.site;
    const QByteArray scrambled =
        Encrypt((Password + kSuffix).toLatin1(), s.passwordKey, s.multiplier, s.addend, true);
    return TextFile::writeLines(passwordPath(ctx.m), {QString::fromLatin1(scrambled.toHex())},
                                true);
}

QString ReadPWFile(AppContext& ctx) {
    const SiteSettings& s = ctx.site;
    const QString path = passwordPath(ctx.m);
    const auto lines = TextFile::readLines(path);
    QString problem;
    if (!QFileInfo::exists(path)) {
        problem = QStringLiteral("Password File has been deleted - Password set to default");
    } else if (!lines || lines->isEmpty() || lines->first().isEmpty()) {
        problem = QStringLiteral("Password File corrupt - Password set to default");
    }
    QString plain;
    if (problem.isEmpty()) {
        plain = QString::fromLatin1(Decrypt(QByteArray::fromHex(lines->first().toLatin1()),
                                            s.passwordKey, s.multiplier, s.addend, true));
        // Nine characters or fewer cannot hold the ten-character suffix; exactly ten leaves an
        // empty password.
        if (plain.size() <= 9)
            problem = QStringLiteral("Password File corrupt - Password set to default");
    }
    if (!problem.isEmpty()) {
        ctx.prompts.showMessage(problem);
        WritePWFile(ctx, s.defaultPassword);
        return s.defaultPassword;
    }
    // Strips by length without checking the suffix: "abcSupplement", thirteen characters, leaves
    // "abc".
    const QString password = plain.left(plain.size() - kSuffix.size());
    return password == QStringLiteral("Blank") ? QString() : password;
}
