#pragma once
// What a warning says and plays, and the gateway's request body and reply, apart from any
// window or network.

#include "warnings/SmsSettings.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

struct Warning {
    QString text;       // empty: nothing is watched for this change
    QStringList sounds; // names of the files in Sounds/, played in order
};

// The counts of meters out of limits (OOL) and without data (ND) changed since the last
// round: what changed, for the changes being watched, with the sounds (tones or voice).
Warning alarmWarning(const SmsSettings& s, int OOL, int OOLBefore, int ND, int NDBefore);
// Logging started or stopped, when that is watched; always tones.
Warning startStopWarning(const SmsSettings& s, bool started);

// The form-encoded request body, its fields in the gateway's order; the test flag last and
// as it is.
QByteArray gatewayBody(const QString& userName, const QString& password, const QString& number,
                       const QString& message, const QString& testFlag);

// "code|description|…": the code before the first "|", the description up to the second,
// and everything after the first "|".
struct GatewayReply {
    QString code;
    QString description;
    QString afterCode;
    bool accepted() const { return code == QLatin1String("0"); }
};
GatewayReply parseGatewayReply(const QString& reply);
