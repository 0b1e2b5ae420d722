#include "config/ScanProgress.h"

#include <algorithm>

namespace {
// m:ss, or h:mm:ss from an hour on.
QString duration(qint64 seconds) {
    const qint64 h = seconds / 3600;
    const qint64 m = seconds / 60 % 60;
    const QString ss = QStringLiteral("%1").arg(seconds % 60, 2, 10, QChar('0'));
    if (h == 0) return QString::number(m) + ':' + ss;
    return QString::number(h) + ':' + QStringLiteral("%1").arg(m, 2, 10, QChar('0')) + ':' + ss;
}
} // namespace

ScanProgress::ScanProgress(const std::vector<int>& numbers, qint64 startMs)
    : numbers_(numbers), startMs_(startMs), nowMs_(startMs) {}

void ScanProgress::asking(size_t place, qint64 nowMs) {
    place_ = std::min(place, numbers_.size());
    nowMs_ = nowMs;
}

QString ScanProgress::text() const {
    if (numbers_.empty()) return {};
    const int number = numbers_[std::min(place_, numbers_.size() - 1)];
    QString text = QStringLiteral("number %1 of %2").arg(number).arg(numbers_.back());
    if (place_ == 0) return text;
    // The numbers to come take as long, each, as those done took on average; rounded up, so
    // the last seconds do not read 0:00.
    const qint64 leftMs = (nowMs_ - startMs_) * qint64(numbers_.size() - place_) / qint64(place_);
    return text + QStringLiteral(", ") + duration((leftMs + 999) / 1000) + QStringLiteral(" left");
}
