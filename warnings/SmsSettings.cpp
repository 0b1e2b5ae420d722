/*
 * Keeps the warning settings as thirteen strings, turns them to and from the scrambled file lines,
 * checks a number to send to and reads the region list. The fields are reached by position through
 * field(), so the file's line order is the order of its array. Reading fills the first
 * OriginalCount fields and fails when the file has fewer lines; only after that are the later
 * fields reset to their defaults and read from any extra lines.
 */
#include "warnings/SmsSettings.h"

#include "base/Scramble.h"
#include "base/TextFile.h"
#include "warnings/WarningHoldOff.h"

#include <QFileInfo>

#include <algorithm>

QString* SmsSettings::field(int i) {
    // The position in this array is the line in the file, so a new setting goes at the end and
    // Count grows with it.
    QString* fields[Count] = {&MyNumber, &NDFM,       &MOOL,         &CVSS,      &Away,
                              &UseZLM,   &ZLMCredits, &AUserName,    &APassword, &AudibleOn,
                              &VoiceOn,  &Region,     &HoldOffRounds};
    return i >= 0 && i < Count ? fields[i] : nullptr;
}

int SmsSettings::holdOffRounds() const {
    bool ok = false;
    const int n = HoldOffRounds.toInt(&ok);
    // "abc", "0" and "" all give 1.
    return ok && n >= 1 && n <= WarningHoldOff::MaxRounds ? n : 1;
}

bool readSmsLines(const QStringList& lines, int from, int to, const SiteSettings& site,
                  SmsSettings& s) {
    for (int i = from; i < to; ++i) {
        // The settings before this line keep what was read.
        if (i >= lines.size()) return false;
        // Each line is scrambled on its own, with the key starting again, so a line can be read
        // without the ones before it.
        const QByteArray scrambled = QByteArray::fromHex(lines.at(i).toLatin1());
        *s.field(i) = QString::fromLatin1(
            Decrypt(scrambled, site.settingsKey, site.multiplier, site.addend, false));
    }
    return true;
}

SmsFileState readSmsFile(const QString& path, const SiteSettings& site, SmsSettings& s) {
    if (!QFileInfo::exists(path)) return SmsFileState::Missing;
    const std::optional<QStringList> lines = TextFile::readLines(path);
    if (!lines) return SmsFileState::Damaged;
    if (!readSmsLines(*lines, 0, SmsSettings::OriginalCount, site, s)) return SmsFileState::Damaged;
    // A file from before the later settings were added: theirs are the defaults.
    const SmsSettings defaults;
    for (int i = SmsSettings::OriginalCount; i < SmsSettings::Count; ++i)
        *s.field(i) = *defaults.field(i);
    // Its result is dropped: a 12-line file is still Read, with HoldOffRounds left at "1".
    readSmsLines(*lines, SmsSettings::OriginalCount, SmsSettings::Count, site, s);
    return SmsFileState::Read;
}

bool writeSmsFile(const QString& path, const SiteSettings& site, const SmsSettings& s) {
    QStringList lines;
    for (int i = 0; i < SmsSettings::Count; ++i) {
        const QByteArray scrambled =
            Encrypt(s.field(i)->toLatin1(), site.settingsKey, site.multiplier, site.addend, false);
        lines << QString::fromLatin1(scrambled.toHex());
    }
    return TextFile::writeLines(path, lines, true);
}

bool validSmsNumber(const QString& text) {
    const QString n = text.trimmed();
    // "12345678901" passes; "+12345678901" fails on the "+", and 10 digits fail on length.
    return (n.size() == 11 || n.size() == 12) &&
           std::all_of(n.begin(), n.end(), [](QChar c) { return c >= '0' && c <= '9'; });
}

std::optional<QList<SmsRegion>> readSmsRegions(const QString& path) {
    const std::optional<QStringList> lines = TextFile::readLines(path);
    if (!lines) return std::nullopt;
    QList<SmsRegion> regions;
    for (qsizetype i = 0; i < lines->size(); i += 2) {
        // A blank name line skips its pair, address line included; a name on the last line gets an
        // empty address.
        if (lines->at(i).trimmed().isEmpty()) continue;
        regions.append({lines->at(i).trimmed(),
                        i + 1 < lines->size() ? lines->at(i + 1).trimmed() : QString()});
    }
    return regions;
}
