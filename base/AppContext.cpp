/*
 * Implements AppContext's time and message helpers: every time value is read from the clock seam,
 * and each event reaches the message area on a new timestamped line.
 */
#include "base/AppContext.h"

#include "base/DaySerial.h"
#include "base/MessageArea.h"
#include "base/TextFile.h"

double AppContext::nowSerial() {
    return toDaySerial(clock.now());
}

Moment AppContext::moment() {
    return {nowSerial(), clock.steadyMs()};
}

QString AppContext::timestamp() {
    return m.FS.timestamp(clock.now());
}

void AppContext::display(const QString& text) {
    DisplayString(memo, text);
}

void AppContext::displayEvent(const QString& text) {
    // CRLF goes first, so the timestamp opens a fresh line.
    display(m.CRLF + timestamp() + text);
}

bool AppContext::appendDiagnostics(const QStringList& lines) {
    return TextFile::appendLines(diagnosticsPath(), lines);
}
