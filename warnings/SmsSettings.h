#pragma once
// The warning settings and their file SMS.txt: a line for each setting, the scrambled bytes
// of it as hexadecimal digits (a scrambled byte may be CR or LF), the key starting afresh on
// each line. The file holds the user's gateway password, so only its owner may
// read it. Also the gateway regions of SMSRegions.txt and the number check.

#include "base/SiteSettings.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

struct SmsSettings {
    QString MyNumber = QStringLiteral("Number to Call");
    QString NDFM = QStringLiteral("true");  // watch: no data from a meter
    QString MOOL = QStringLiteral("true");  // watch: meters out of limits
    QString CVSS = QStringLiteral("false"); // watch: logging starts or stops
    QString Away = QStringLiteral("false"); // away from the computer: send SMS
    QString UseZLM = QStringLiteral("true");
    QString ZLMCredits = QStringLiteral("25");
    QString AUserName = QStringLiteral("AUserName");
    QString APassword = QStringLiteral("APassword");
    QString AudibleOn = QStringLiteral("false");
    QString VoiceOn = QStringLiteral("true");
    QString Region = QStringLiteral("Select");
    // How many rounds a changed count must last before it is warned of, "1" to "99".
    QString HoldOffRounds = QStringLiteral("1");

    static constexpr int Count = 13;
    // The lines every SMS.txt has had. The settings after them were added later: a file
    // without their lines leaves them at their defaults, and a program that reads only the
    // first lines takes a longer file's first lines as they are.
    static constexpr int OriginalCount = 12;
    // The settings in the file's order.
    QString* field(int i);
    const QString* field(int i) const { return const_cast<SmsSettings*>(this)->field(i); }
    static bool on(const QString& setting) { return setting == QLatin1String("true"); }
    bool anyWatched() const { return on(NDFM) || on(MOOL) || on(CVSS); }
    // HoldOffRounds as a number; 1 when it is not one from 1 to 99.
    int holdOffRounds() const;
};

enum class SmsFileState { Missing, Read, Damaged };

// Reads SMS.txt into s. Missing: s is left as it is. Damaged (unreadable or short): the
// settings read before the damage are kept, the rest are left as they were.
SmsFileState readSmsFile(const QString& path, const SiteSettings& site, SmsSettings& s);
// Unscrambles the settings from `from` up to `to` out of the file's lines into s; false when
// the lines end before them (the settings before that are read).
bool readSmsLines(const QStringList& lines, int from, int to, const SiteSettings& site,
                  SmsSettings& s);
bool writeSmsFile(const QString& path, const SiteSettings& site, const SmsSettings& s);

// A number to send to: 11 or 12 digits 0 to 9 once blanks around it are trimmed.
bool validSmsNumber(const QString& text);

struct SmsRegion {
    QString name;
    QString url;
    bool operator==(const SmsRegion&) const = default;
};
// SMSRegions.txt: a region's name, then its gateway address, pairs until the end; nothing
// when the file cannot be read.
std::optional<QList<SmsRegion>> readSmsRegions(const QString& path);
