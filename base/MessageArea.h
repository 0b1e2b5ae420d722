#pragma once
// DisplayString and a plain in-memory message area.

#include "base/Platform.h"

#include <QStringList>

// Appends text to a message area: a line feed starts a new line, carriage returns are
// dropped, and any other character outside printable ASCII shows as a space.
void DisplayString(MessageArea& memo, const QString& text);

// A message area held as a list of lines (used off-screen and by tests).
class TextLinesArea : public MessageArea {
public:
    int lineCount() const override { return static_cast<int>(lines.size()); }
    void appendToLastLine(const QString& text) override;
    void addEmptyLine() override { lines.append(QString()); }
    void clear() override { lines.clear(); }
    QStringList lines;
};
