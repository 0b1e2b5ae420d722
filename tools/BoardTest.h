#pragma once
// The board and adapter test's arithmetic and its settings file SCBoard.cfg, apart from the
// window.

#include "base/LocaleFormat.h"

#include <QString>
#include <QStringList>

#include <optional>

struct BoardTestSettings {
    QString meter = QStringLiteral("1");
    QString address = QStringLiteral("COM4");
    QString adapterType = QStringLiteral("USOPTL4"); // "NET485", "X2" or "USOPTL4"
    bool configure = false;
    bool checkUsage = true;
    QString targetFlow = QStringLiteral("500");
    int LastMeterNo = -1; // the reference meter of the last good board test
    int LastFlow = 0;     // and its raw flow
};

// SCBoard.cfg: eight lines; the check boxes as -1/0 (True/False read too).
std::optional<BoardTestSettings> parseBoardSettings(const QStringList& lines);
QStringList boardSettingsLines(const BoardTestSettings& s);

// An address as typed ("com 4" → "COM4"); false when it is neither COM1..COM246 nor a dotted
// address of four numbers 0 to 255.
bool normaliseBoardAddress(QString& address, bool& serial);

// How long the usage takes to grow by 3 at this flow: round(3 / flow × 600000) ms.
qint64 usageWaitMs(double flow);
