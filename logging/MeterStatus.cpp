/*
 * Judges meter values against their limits and writes value lines to the message area. SetStatus
 * finds a meter's adapter and limit row through its IJ pair. It reads the meter's previous colour
 * from MeterStatusArray to learn whether the meter was out, then stores the new colour back in the
 * same slot, so the array carries one state per meter from round to round.
 */
#include "logging/MeterStatus.h"

#include "base/ErrorAccounting.h"

LimitState limitState(std::optional<double> value, double low, double high, bool outUnseen) {
    // Order settles ties: a missing value wins over any limits, and the sentinel pair counts as no
    // limits only when both sentinels are set.
    if (!value) return LimitState::NoData;
    if (low == NoLowerLimit && high == NoUpperLimit) return LimitState::NoLimits;
    if (*value < low) return LimitState::Low;
    if (*value > high) return LimitState::High;
    return outUnseen ? LimitState::WasOut : LimitState::Ok;
}

std::optional<LimitState> SetStatus(AppContext& ctx, int meter, std::optional<double> value) {
    Model& m = ctx.m;
    const size_t i = size_t(meter);
    if (meter < 0 || i >= m.AdMeters.size() || i >= m.MeterStatusArray.size()) {
        WriteErrors(ctx, QStringLiteral("SetStatus could not locate"), QString::number(meter),
                    ErrorLevel::Counted);
        return std::nullopt;
    }
    const AdMeter& am = m.AdMeters[i];
    const Ad& ad = m.Ads[size_t(am.IJ[0])];
    unsigned& colour = m.MeterStatusArray[i];
    const bool wasOut = colour == statusColour(LimitState::High) ||
                        colour == statusColour(LimitState::Low) ||
                        colour == statusColour(LimitState::WasOut);
    // Only a present value can stay WasOut; a visible graph window showing this meter's label
    // counts as having looked at it.
    const bool outUnseen =
        wasOut && value &&
        !(ctx.views().isGraphWindowVisible() && ctx.views().isGraphShowing(am.MLabel));
    const LimitState state =
        limitState(value, ad.LLim[size_t(am.IJ[1])], ad.ULim[size_t(am.IJ[1])], outUnseen);
    colour = statusColour(state);
    return state;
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
