/*
 * Holds the simulated adapters and their meters, keeps the simulated clock and turns each Modbus
 * request into a SimAnswer. answer picks the meter by unit, or at the renumbering address by its
 * held button. It applies the meter's fault in three layers: silence, changes to the PDU that
 * handle builds, and framing faults left for the transport to apply. handle reads every register
 * of a request at one clock step and performs single-register writes.
 */
#include "sim/SimNetwork.h"

#include "comms/AdapterAddress.h"

#include <algorithm>

namespace {
constexpr int IllegalFunction = 1;
constexpr int IllegalDataAddress = 2;
constexpr int IllegalDataValue = 3;
constexpr int DeviceFailure = 4;

// FNV-1a over the seed, the adapter's name and the meter number: each meter gets its own
// curve, the same one in every run with the same seed.
quint32 curveSeed(quint32 seed, const QString& adapter, int number) {
    quint32 h = 2166136261u;
    auto mix = [&h](quint8 b) { h = (h ^ b) * 16777619u; };
    // The seed and the number are each mixed in low byte first.
    for (int i = 0; i < 4; ++i)
        mix(static_cast<quint8>(seed >> (8 * i)));
    for (char c : adapter.toUtf8())
        mix(static_cast<quint8>(c));
    for (int i = 0; i < 4; ++i)
        mix(static_cast<quint8>(number >> (8 * i)));
    return h;
}

void appendWord(QByteArray& b, int w) {
    b.append(static_cast<char>((w >> 8) & 0xFF));
    b.append(static_cast<char>(w & 0xFF));
}
} // namespace

// With duplicate numbers, the meter added first answers.
SimMeter* SimAdapter::meter(int number) const {
    for (const auto& m : meters) {
        if (m->number() == number) return m.get();
    }
    return nullptr;
}

SimNetwork::SimNetwork(quint32 seed, int stepMs, qint64 startStep)
    : seed_(seed), stepMs_(stepMs), startStep_(startStep) {
    clock_.start();
}

void SimNetwork::addMeter(const QString& adapterName, int number, const MeterModel& model) {
    SimAdapter* ad = adapter(adapterName);
    if (!ad) {
        adapters_.push_back(std::make_unique<SimAdapter>());
        ad = adapters_.back().get();
        ad->name = adapterName;
        ad->serial = AdapterAddress::kindOf(adapterName) == AdapterKind::Serial;
    }
    ad->meters.push_back(
        std::make_unique<SimMeter>(number, model, curveSeed(seed_, adapterName, number)));
}

void SimNetwork::passRtuFrames(const QString& adapterName) {
    // An adapter may be named before any of its meters; addMeter later finds the one created here.
    if (!adapter(adapterName)) {
        adapters_.push_back(std::make_unique<SimAdapter>());
        adapters_.back()->name = adapterName;
    }
    adapter(adapterName)->rtuFrames = true;
}

SimAdapter* SimNetwork::adapter(const QString& name) {
    for (const auto& a : adapters_) {
        if (a->name == name) return a.get();
    }
    return nullptr;
}

qint64 SimNetwork::step() const {
    // For example, with stepMs_ 1000 and 2.5 s elapsed, the step is startStep_ + 2. A stepMs_ of 0
    // holds the clock at startStep_, which is how freezeAt stops it.
    return startStep_ + (stepMs_ > 0 ? clock_.elapsed() / stepMs_ : 0);
}

void SimNetwork::freezeAt(qint64 step) {
    startStep_ = step;
    stepMs_ = 0;
}

SimAnswer SimNetwork::answer(const QString& adapterName, const SimRequest& request) {
    SimAnswer a;
    SimAdapter* ad = adapter(adapterName);
    if (!ad || ad->gone) return a;
    // asked records each polled unit once, in the order units were first asked.
    if (std::find(ad->asked.begin(), ad->asked.end(), request.unit) == ad->asked.end())
        ad->asked.push_back(request.unit);
    const bool renumbering = request.unit == RenumberAddress;
    SimMeter* meter = nullptr;
    if (renumbering) {
        // Whichever meter has its button held answers the renumbering address.
        for (const auto& m : ad->meters) {
            if (m->buttonHeld) {
                meter = m.get();
                break;
            }
        }
    } else {
        meter = ad->meter(request.unit);
    }
    // The untouched answer returned here and by the other early returns means silence; only the
    // path below sets silent to false.
    if (!meter) return a; // nobody on the line has that number
    // The count includes requests a fault then leaves unanswered.
    ++meter->requests;
    const Fault fault = meter->fault;
    if (fault.kind == FaultKind::NoReply) return a;
    // With the default 30, steps 30–59, 90–119 and so on are silent.
    if (fault.kind == FaultKind::Flaky && (step() / (fault.arg > 0 ? fault.arg : 30)) % 2 == 1)
        return a;

    QByteArray pdu = handle(*meter, request, renumbering);
    // An exception reply has the high bit of its function byte set, so it never counts as read
    // data.
    const bool readReply = (request.fn == 3 || request.fn == 4) && !(pdu[0] & 0x80);
    switch (fault.kind) {
    case FaultKind::Exception:
        pdu = QByteArray();
        pdu.append(static_cast<char>(request.fn | 0x80));
        // This replaces even a successful reply, with code 4 unless arg gives another.
        pdu.append(static_cast<char>(fault.arg > 0 ? fault.arg : DeviceFailure));
        break;
    case FaultKind::WrongFunction:
        // This is applied to exception replies from handle as well.
        pdu[0] = static_cast<char>(pdu[0] + 1);
        break;
    case FaultKind::NaN:
        // Six bytes are the function, the byte count and two registers, so only two-register reads
        // are changed.
        if (readReply && pdu.size() == 6) pdu.replace(2, 4, QByteArray::fromHex("7FC00000"));
        break;
    case FaultKind::Short:
        if (readReply && pdu.size() >= 4) {
            pdu.chop(2);
            // This drops the last register and lowers the byte count to match.
            pdu[1] = static_cast<char>(pdu[1] - 2);
        }
        break;
    default:
        break;
    }
    a.silent = false;
    a.delayMs = fault.kind == FaultKind::Delay ? fault.arg : 0;
    // The unit is one above the one asked, and the renumbering address itself wraps round to 1.
    a.unit = fault.kind == FaultKind::WrongUnit ? request.unit % RenumberAddress + 1 : request.unit;
    a.pdu = pdu;
    const bool framing = fault.kind == FaultKind::BadCrc || fault.kind == FaultKind::Stale ||
                         fault.kind == FaultKind::Garbage || fault.kind == FaultKind::Cut;
    // Framing faults are only marked here; the transport applies them to the bytes it sends.
    a.framing = framing ? fault.kind : FaultKind::None;
    a.meter = meter;
    return a;
}

QByteArray SimNetwork::handle(SimMeter& meter, const SimRequest& request, bool renumbering) const {
    QByteArray pdu;
    pdu.append(static_cast<char>(request.fn));
    auto exception = [&request](int code) {
        QByteArray e;
        e.append(static_cast<char>(request.fn | 0x80));
        e.append(static_cast<char>(code));
        return e;
    };
    if (request.fn == 3 || request.fn == 4) {
        const int count = request.countOrValue;
        // Counts of 1 to 125 are accepted; the byte count that follows is twice the count.
        if (count < 1 || count > 125) return exception(IllegalDataValue);
        pdu.append(static_cast<char>(2 * count));
        const qint64 now = step();
        // All registers come from the same step, so the two halves of a value always match.
        for (int i = 0; i < count; ++i) {
            const auto v = meter.readRegister(request.fn, request.address + i, now);
            // Any register missing in the range fails the whole request.
            if (!v) return exception(IllegalDataAddress);
            appendWord(pdu, *v);
        }
        // A flapping flow moves on only after a read that succeeded.
        meter.registersRead(request.fn, request.address, count);
        return pdu;
    }
    if (request.fn == 6) {
        if (meter.writeRegister(request.address, request.countOrValue, renumbering) ==
            SimMeter::WriteResult::ReadOnly)
            return exception(IllegalDataAddress);
        // The reply echoes the address and the value written.
        appendWord(pdu, request.address);
        appendWord(pdu, request.countOrValue);
        return pdu;
    }
    // Any other function gets an illegal-function exception.
    return exception(IllegalFunction);
}
