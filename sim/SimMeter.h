#pragma once
// One simulated meter: the registers its library row names (value, cumulative and
// identification requests) and the maker's fixed flow-meter registers, with values that
// follow a seeded, slowly moving curve, plus the faults it is told to show.

#include <QHash>
#include <QString>

#include <optional>

// A register request as the library row describes it; fn 0 means the row has none.
struct RegisterRequest {
    int fn = 0;
    int reg = 0;
    int count = 0;
    QString format;
};

// What a meter of one MPID answers, from its library row.
struct MeterModel {
    QString MPID;
    RegisterRequest value;
    RegisterRequest cumulative;
    RegisterRequest id;
    int idCode = 0;
    int unitsIndex = 0; // 0 scfm, 1 NM3Min, 2 NM3Hr: the high byte of input register 3
};

enum class FaultKind {
    None,
    Delay,         // reply after arg ms
    NoReply,       // stay silent
    BadCrc,        // serial: corrupt CRC; TCP: the adapter drops the frame (silence)
    WrongFunction, // reply with function code + 1
    Exception,     // exception reply, code arg (default 4)
    WrongUnit,     // reply under meter number + 1
    Stale,         // TCP: echo the previous transaction number; serial: resend the last frame
    NaN,           // two-register replies carry 7F C0 00 00
    Garbage,       // bytes of the right length that are no frame
    Short,         // one register fewer than asked for
    Cut,           // half the frame, then (TCP) the connection closes
    Flaky,         // silent during every other arg clock steps (default 30): drops out now and then
};

struct Fault {
    FaultKind kind = FaultKind::None;
    int arg = 0;
};

// Names used on the command line and the control socket.
std::optional<FaultKind> faultKindFromName(const QString& name);
QString faultKindName(FaultKind kind);

class SimMeter {
public:
    static constexpr int FlowRegister = 0;     // input: flow in tenths
    static constexpr int UsageRegister = 1;    // input 1-2: usage, low half first
    static constexpr int UnitsRegister = 3;    // input: units in the high byte
    static constexpr int ParityRegister = 124; // holding
    static constexpr int NumberRegister = 126; // holding

    SimMeter(int number, MeterModel model, quint32 curveSeed);

    int number() const { return number_; }
    const MeterModel& model() const { return model_; }

    // Flow in tenths and the usage total at a step of the simulated clock.
    qint64 flowAt(qint64 step) const;
    qint64 usageAt(qint64 step) const;

    // The register at (function 3 or 4, address), or nothing when the meter has none.
    std::optional<quint16> readRegister(int fn, int address, qint64 step) const;
    // Overrides a register until the simulator stops.
    void setRegister(int fn, int address, quint16 value);
    // A flow that flaps: low and high (tenths) in turn, one at each read of the value
    // request, for `reads` reads, then high for good; reads < 0: it flaps for good.
    void flapFlow(qint64 low, qint64 high, int reads);
    // A request has read these registers: a flapping flow moves on when the value was read.
    void registersRead(int fn, int address, int count);

    enum class WriteResult { Done, ReadOnly };
    // A write of function 6; the meter number only changes while the button is held.
    WriteResult writeRegister(int address, int value, bool throughRenumberAddress);

    Fault fault;
    bool buttonHeld = false;
    int requests = 0; // requests this meter answered or ignored
    int replies = 0;  // replies that went out on the line

private:
    QHash<quint32, quint16> registersAt(qint64 step) const;

    int number_;
    MeterModel model_;
    qint64 base_;  // mean flow in tenths
    qint64 phase_; // where on its curve the meter starts
    qint64 usage0_;
    int parity_ = 0;
    QHash<quint32, quint16> overrides_;
    struct Flap {
        qint64 low = 0;
        qint64 high = 0;
        int reads = -1;
        int done = 0; // value reads so far
    };
    std::optional<Flap> flap_;
};
