#include "base/MessageArea.h"

void DisplayString(MessageArea& memo, const QString& text) {
    QString pending;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == 13) continue;
        if (u == 10) {
            if (!pending.isEmpty()) memo.appendToLastLine(pending);
            memo.addEmptyLine();
            pending.clear();
        } else if (u < 32 || u > 126) {
            pending += QChar(' ');
        } else {
            pending += c;
        }
    }
    if (!pending.isEmpty()) memo.appendToLastLine(pending);
}

void TextLinesArea::appendToLastLine(const QString& text) {
    // An empty area has no last line yet: the text starts the first one.
    if (lines.isEmpty()) lines.append(QString());
    lines.last() += text;
}
