/*
 * Computes a simulated meter's registers for a step of the simulated clock. The seed fixes each
 * meter's mean flow, its phase on the curve and its starting usage. Flow is the mean plus a
 * triangle wave, and usage is the running total of that flow. registersAt lays both out in the
 * fixed maker registers and wherever the library requests read them, then applies overrides.
 * SimNetwork reports each read through registersRead, which moves a flapping flow on; writes
 * change only the parity and, while the button is held, the number.
 */
#include "sim/SimMeter.h"

#include <bit>

namespace {
// The flow follows a triangle wave of 240 steps around its mean, 5.0 units either side.
constexpr qint64 Period = 240;
constexpr qint64 Amplitude = 50;

// For example wave(0) = 50 × (0 − 120) / 120 = −50, wave(60) = 0, wave(120) = +50 and wave(180) =
// 0 again.
qint64 wave(qint64 x) {
    constexpr qint64 half = Period / 2;
    qint64 t = x % Period;
    if (t > half) t = Period - t;
    return Amplitude * (2 * t - half) / half;
}

// The sum of wave(from) .. wave(from + count - 1): whole periods at once, then the rest.
qint64 waveSum(qint64 from, qint64 count) {
    // The sum over one whole period is computed once, on first use.
    static const qint64 perPeriod = [] {
        qint64 s = 0;
        for (qint64 i = 0; i < Period; ++i)
            s += wave(i);
        return s;
    }();
    // A whole period adds the same sum wherever it starts, so only the remainder depends on from.
    qint64 sum = (count / Period) * perPeriod;
    for (qint64 i = 0; i < count % Period; ++i)
        sum += wave(from + i);
    return sum;
}

quint32 key(int fn, int address) {
    // The function goes in the high 16 bits and the address in the low bits, so input register 0
    // and holding register 0 stay apart.
    return (static_cast<quint32>(fn) << 16) | (address & 0xFFFF);
}

// Puts a number where a library request reads it, in the request's format: one register
// holds its low 16 bits; two registers "F" a 32-bit integer, low half first; two registers
// of any other format an IEEE single, high half first.
void put(QHash<quint32, quint16>& regs, const RegisterRequest& rq, qint64 integer, float single) {
    // Only read functions are placed; a model with fn 0 has no such request and puts nothing.
    if (rq.fn != 3 && rq.fn != 4) return;
    if (rq.count == 1) {
        regs[key(rq.fn, rq.reg)] = static_cast<quint16>(integer);
        return;
    }
    // A count above two still fills only two registers, so reading the third one fails.
    if (rq.count < 2) return;
    // For example a flow of 1234 tenths is stored as 1234 under "F" and as the float 123.4 under
    // any other format.
    const quint32 bits = rq.format == QLatin1String("F") ? static_cast<quint32>(integer)
                                                         : std::bit_cast<quint32>(single);
    const bool lowFirst = rq.format == QLatin1String("F");
    regs[key(rq.fn, rq.reg)] = static_cast<quint16>(lowFirst ? bits : bits >> 16);
    regs[key(rq.fn, rq.reg + 1)] = static_cast<quint16>(lowFirst ? bits >> 16 : bits);
}
} // namespace

std::optional<FaultKind> faultKindFromName(const QString& name) {
    // The loop covers the enumerators from None up to Flaky, which is the last one.
    for (int k = 0; k <= static_cast<int>(FaultKind::Flaky); ++k) {
        if (faultKindName(static_cast<FaultKind>(k)) == name) return static_cast<FaultKind>(k);
    }
    return std::nullopt;
}

QString faultKindName(FaultKind kind) {
    switch (kind) {
    case FaultKind::None:
        return QStringLiteral("none");
    case FaultKind::Delay:
        return QStringLiteral("delay");
    case FaultKind::NoReply:
        return QStringLiteral("noreply");
    case FaultKind::BadCrc:
        return QStringLiteral("badcrc");
    case FaultKind::WrongFunction:
        return QStringLiteral("wrongfn");
    case FaultKind::Exception:
        return QStringLiteral("exception");
    case FaultKind::WrongUnit:
        return QStringLiteral("wrongunit");
    case FaultKind::Stale:
        return QStringLiteral("stale");
    case FaultKind::NaN:
        return QStringLiteral("nan");
    case FaultKind::Garbage:
        return QStringLiteral("garbage");
    case FaultKind::Short:
        return QStringLiteral("short");
    case FaultKind::Cut:
        return QStringLiteral("cut");
    case FaultKind::Flaky:
        return QStringLiteral("flaky");
    }
    return QString();
}

SimMeter::SimMeter(int number, MeterModel model, quint32 curveSeed)
    : number_(number), model_(std::move(model)), base_(200 + curveSeed % 800),
      phase_((curveSeed / 800) % Period), usage0_(1000 * number + (curveSeed / 192000) % 1000) {}

qint64 SimMeter::flowAt(qint64 step) const {
    return base_ + wave(step + phase_);
}

qint64 SimMeter::usageAt(qint64 step) const {
    // The flow is per minute and a step a second: the totaliser adds a sixtieth of the flow
    // (in tenths, so / 600) each step, as a meter's would.
    return usage0_ + (base_ * step + waveSum(phase_, step)) / 600;
}

QHash<quint32, quint16> SimMeter::registersAt(qint64 step) const {
    QHash<quint32, quint16> regs;
    qint64 flow = flowAt(step);
    if (flap_) {
        // With reads < 0 the flow never settles. Before that, an even number of reads gives low
        // and an odd number gives high, so the first read sees low.
        const bool settled = flap_->reads >= 0 && flap_->done >= flap_->reads;
        flow = settled || flap_->done % 2 == 1 ? flap_->high : flap_->low;
    }
    const qint64 usage = usageAt(step);
    // Each register takes the low 16 bits, so a usage above 65535 carries into the second one.
    regs[key(4, FlowRegister)] = static_cast<quint16>(flow);
    regs[key(4, UsageRegister)] = static_cast<quint16>(usage);
    regs[key(4, UsageRegister + 1)] = static_cast<quint16>(usage >> 16);
    // For example NM3Hr (2) reads 0x0200.
    regs[key(4, UnitsRegister)] = static_cast<quint16>(model_.unitsIndex << 8);
    regs[key(3, ParityRegister)] = static_cast<quint16>(parity_);
    regs[key(3, NumberRegister)] = static_cast<quint16>(number_);
    // Value requests see the same flow as the fixed register: integer tenths, or a float in whole
    // units.
    put(regs, model_.value, flow, static_cast<float>(flow) / 10.0f);
    put(regs, model_.cumulative, usage, static_cast<float>(usage));
    put(regs, model_.id, model_.idCode, static_cast<float>(model_.idCode));
    // Overrides go last, so a setRegister value wins over any computed register and can add a
    // register the meter would otherwise lack.
    for (auto it = overrides_.cbegin(); it != overrides_.cend(); ++it)
        regs[it.key()] = it.value();
    return regs;
}

std::optional<quint16> SimMeter::readRegister(int fn, int address, qint64 step) const {
    const QHash<quint32, quint16> regs = registersAt(step);
    const auto it = regs.constFind(key(fn, address));
    // SimNetwork turns a missing register into an illegal-address exception.
    if (it == regs.cend()) return std::nullopt;
    return *it;
}

void SimMeter::setRegister(int fn, int address, quint16 value) {
    overrides_[key(fn, address)] = value;
}

void SimMeter::flapFlow(qint64 low, qint64 high, int reads) {
    flap_ = Flap{low, high, reads, 0};
}

void SimMeter::registersRead(int fn, int address, int count) {
    const RegisterRequest& v = model_.value;
    // A read counts only under the value request's function and only when its range covers the
    // value's first register.
    if (flap_ && fn == v.fn && address <= v.reg && v.reg < address + count) ++flap_->done;
}

SimMeter::WriteResult SimMeter::writeRegister(int address, int value, bool throughRenumberAddress) {
    if (address == ParityRegister) {
        parity_ = value;
        return WriteResult::Done;
    }
    // A number written directly to unit's own address is refused; it changes only through the
    // renumbering address while the button is held.
    if (address == NumberRegister && throughRenumberAddress && buttonHeld) {
        number_ = value;
        return WriteResult::Done;
    }
    return WriteResult::ReadOnly;
}
