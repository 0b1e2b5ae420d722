#pragma once
// The warning settings and their file SMS.txt: twelve lines, each the scrambled bytes of
// one setting as hexadecimal digits (a scrambled byte may be CR or LF), the key starting
// afresh on each line. The file holds the user's gateway password, so only its owner may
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

    static constexpr int Count = 12;
    // The settings in the file's order.
    QString* field(int i);
    const QString* field(int i) const { return const_cast<SmsSettings*>(this)->field(i); }
    static bool on(const QString& setting) { return setting == QLatin1String("true"); }
    bool anyWatched() const { return on(NDFM) || on(MOOL) || on(CVSS); }
};

enum class SmsFileState { Missing, Read, Damaged };

// Reads SMS.txt into s. Missing: s is left as it is. Damaged (unreadable or short): the
// settings read before the damage are kept, the rest are left as they were.
SmsFileState readSmsFile(const QString& path, const SiteSettings& site, SmsSettings& s);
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
