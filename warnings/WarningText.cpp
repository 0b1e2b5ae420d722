/*
 * Turns the alarm counts and start/stop events into a warning's text and sound names, each part
 * only when its setting is on, and handles the gateway's form body and its bar-separated reply.
 */
#include "warnings/WarningText.h"

#include <QUrl>

namespace {
// One watched count: "UP  to n", "down to n" or "same at n", with its sounds.
void describe(Warning& w, bool voice, const QString& subject, int now, int before) {
    // For example, now 3 and before 1 adds " UP  to 3" and, with voice on, the sounds "MOOL" then
    // "Increased"; an unchanged count adds text but no sound.
    if (now > before) {
        w.text += QStringLiteral(" UP  to ") + QString::number(now);
        w.sounds << (voice ? QStringList{subject, QStringLiteral("Increased")}
                           : QStringList{QStringLiteral("AlarmTone")});
    } else if (now < before) {
        w.text += QStringLiteral("down to ") + QString::number(now);
        w.sounds << (voice ? QStringList{subject, QStringLiteral("Decreased")}
                           : QStringList{QStringLiteral("ClearTone")});
    } else {
        w.text += QStringLiteral("same at ") + QString::number(now);
    }
}

QByteArray encoded(const QString& value) {
    return QUrl::toPercentEncoding(value);
}
} // namespace

Warning alarmWarning(const SmsSettings& s, int OOL, int OOLBefore, int ND, int NDBefore) {
    Warning w;
    const bool voice = SmsSettings::on(s.VoiceOn);
    if (SmsSettings::on(s.MOOL)) {
        w.text += QStringLiteral("Meters out of limits ");
        describe(w, voice, QStringLiteral("MOOL"), OOL, OOLBefore);
        // The three spaces keep this part apart from the no-data part that may follow.
        w.text += QStringLiteral("   ");
    }
    if (SmsSettings::on(s.NDFM)) {
        w.text += QStringLiteral("Meters not returning data ");
        describe(w, voice, QStringLiteral("MND"), ND, NDBefore);
    }
    return w;
}

Warning startStopWarning(const SmsSettings& s, bool started) {
    // An unwatched event gives an empty text and no sounds.
    if (!SmsSettings::on(s.CVSS)) return {};
    return started ? Warning{QStringLiteral("logging started"), {QStringLiteral("ClearTone")}}
                   : Warning{QStringLiteral("logging stopped"), {QStringLiteral("AlarmTone")}};
}

QByteArray gatewayBody(const QString& userName, const QString& password, const QString& number,
                       const QString& message, const QString& testFlag) {
    // Every field but the test flag is percent-encoded; the flag goes in as Latin-1, unchanged.
    return "username=" + encoded(userName) + "&password=" + encoded(password) +
           "&msisdn=" + encoded(number) + "&message=" + encoded(message) +
           "&test_always_succeed=" + testFlag.toLatin1();
}

GatewayReply parseGatewayReply(const QString& reply) {
    GatewayReply r;
    const qsizetype bar = reply.indexOf(QChar('|'));
    // "0|Sent|42" gives code "0", description "Sent" and afterCode "Sent|42"; with no "|" the
    // whole trimmed reply is the code and the rest stay empty.
    r.code = reply.left(bar < 0 ? reply.size() : bar).trimmed();
    if (bar >= 0) {
        r.afterCode = reply.mid(bar + 1);
        r.description = r.afterCode.section(QChar('|'), 0, 0).trimmed();
    }
    return r;
}
