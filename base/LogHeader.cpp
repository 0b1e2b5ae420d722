#include "base/LogHeader.h"

std::optional<QStringList> headerColumns(const QString& header) {
    const qsizetype firstTab = header.indexOf(QChar('\t'));
    if (firstTab < 0) return std::nullopt;
    QStringList columns = header.mid(firstTab + 1).split(QChar('\t'));
    if (columns.last().isEmpty()) columns.removeLast(); // the TAB that ends the last field
    return columns;
}
