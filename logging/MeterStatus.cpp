#include "logging/MeterStatus.h"

#include "base/ErrorAccounting.h"

void SetStatus(AppContext& ctx, const QString& MLabel, double FlowOrPress) {
    Model& m = ctx.m;
    int i = 0;
    while (i < m.MeterCount && m.AdMeters[size_t(i)].MLabel != MLabel)
        ++i;
    if (i >= m.MeterCount || size_t(i) >= m.MeterStatusArray.size()) {
        WriteErrors(ctx, QStringLiteral("SetStatus could not locate"), MLabel, ErrorLevel::Counted);
        return;
    }
    unsigned& status = m.MeterStatusArray[size_t(i)];
    if (FlowOrPress == NoValue) {
        status = StatusCyan;
        m.MetersNoData += 1;
        return;
    }
    const auto& ij = m.AdMeters[size_t(i)].IJ;
    const Ad& ad = m.Ads[size_t(ij[0])];
    const double low = ad.LLim[size_t(ij[1])];
    const double high = ad.ULim[size_t(ij[1])];
    if (low == NoLowerLimit && high == NoUpperLimit) {
        status = StatusMagenta;
        return;
    }
    if (FlowOrPress < low || FlowOrPress > high) {
        status = FlowOrPress < low ? StatusBlue : StatusRed;
        m.MetersOOL += 1;
        return;
    }
    const bool wasOut = status == StatusRed || status == StatusBlue || status == StatusYellow;
    const bool lookedAt = ctx.views().isGraphWindowVisible() && ctx.views().isGraphShowing(MLabel);
    status = wasOut && !lookedAt ? StatusYellow : StatusWhite;
}

void DisplayValues(AppContext& ctx, const QDateTime& MyDateTime, const QString& MLabel,
                   const QString& FU, float MyValue) {
    const QString when = ctx.m.CRLF + ctx.m.FS.timestamp(MyDateTime);
    if (MyValue == NoValueSingle) {
        ctx.display(when + QStringLiteral("  No value returned from meter ") + MLabel);
        return;
    }
    ctx.display(when + QStringLiteral("  Meter ") + MLabel + QStringLiteral("  ") + FU +
                QStringLiteral(" = ") + ctx.m.FS.grouped(MyValue, 2, 7));
}
