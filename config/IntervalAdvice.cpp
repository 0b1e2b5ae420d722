#include "config/IntervalAdvice.h"

namespace IntervalAdvice {

qint64 recommendedMinimumMs(int comMeters, int COMRTO, int tcpMeters, int TCPRTO) {
    const qint64 com = qint64(comMeters) * (COMRTO + 50) * 125 / 100;
    const qint64 tcp = qint64(tcpMeters) * (TCPRTO + 50) * 125 / 100;
    return (com + tcp) / 100 * 100 + 100;
}

QString shown(qint64 rmliMs, const QString& unit) {
    double divisor = 1;
    if (unit == QLatin1String("seconds"))
        divisor = 1000;
    else if (unit == QLatin1String("minutes"))
        divisor = 60000;
    else if (unit == QLatin1String("hours"))
        divisor = 3600000;
    return QString::number(double(rmliMs) / divisor, 'g', 6);
}

bool warn(const QString& shownMinimum, const QString& logInterval) {
    bool okMin = false;
    bool okInterval = false;
    const double minimum = shownMinimum.toDouble(&okMin);
    const double interval = logInterval.trimmed().toDouble(&okInterval);
    return okMin && okInterval && minimum > interval;
}

} // namespace IntervalAdvice
