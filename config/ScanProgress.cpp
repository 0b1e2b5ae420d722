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

ScanProgress::ScanProgress(const std::vector<int>& numbers, qint64 startMs, qint64 emptyNumberMs)
    : numbers_(numbers), startMs_(startMs), nowMs_(startMs), emptyNumberMs_(emptyNumberMs) {}

void ScanProgress::asking(size_t place, qint64 nowMs) {
    place_ = std::min(place, numbers_.size());
    nowMs_ = nowMs;
}

QString ScanProgress::text() const {
    if (numbers_.empty()) return {};
    const int number = numbers_[std::min(place_, numbers_.size() - 1)];
    QString text = QStringLiteral("number %1 of %2").arg(number).arg(numbers_.back());
    if (place_ == 0 && emptyNumberMs_ == 0) return text;
    // Most numbers to come are nobody's, and each of those waits out every slot: a meter
    // found at once must not make the rest look quick. Each number to come takes that long,
    // or as long as those done took on average when that is longer. Rounded up, so the
    // last seconds do not read 0:00.
    const qint64 left = qint64(numbers_.size() - place_);
    const qint64 averageMs = place_ > 0 ? (nowMs_ - startMs_) / qint64(place_) : 0;
    const qint64 leftMs = place_ > 0 && averageMs >= emptyNumberMs_
                              ? (nowMs_ - startMs_) * left / qint64(place_)
                              : emptyNumberMs_ * left;
    return text + QStringLiteral(", ") + duration((leftMs + 999) / 1000) + QStringLiteral(" left");
}
