#include "tools/MeterRegisters.h"

#include "comms/MeterLink.h"
#include "comms/ModbusFrame.h"
#include "comms/ZLMLoggerCoreForm.h"

namespace {
// Marks the tool as busy for the connection routines while it talks to a meter.
class Busy {
public:
    explicit Busy(Model& m) : m_(m) { m_.ToolBusy = true; }
    ~Busy() { m_.ToolBusy = false; }

private:
    Model& m_;
};

// An opened adapter, or nothing after telling the user it could not be.
std::unique_ptr<MeterLink> openOrTell(AppContext& ctx, TZLMLoggerCoreForm& comms,
                                      const QString& address) {
    std::unique_ptr<MeterLink> link = comms.open(address);
    if (link->isOpen()) return link;
    ctx.prompts.showMessage(QStringLiteral("Could not connect to ") + address +
                            link->address().triedHint(ctx.site));
    return nullptr;
}

ModbusRequest inputRegisters(int meter, int reg, int count) {
    return readingRequest(meter, reg, count, QStringLiteral("F"), ModbusFrame::FnReadInput);
}
} // namespace

int pingMeter(AppContext& ctx, TZLMLoggerCoreForm& comms, const QString& address, int number) {
    const Busy busy(ctx.m);
    const std::unique_ptr<MeterLink> link = comms.open(address);
    // A serial port that cannot be opened simply gets no answer.
    if (!link->isOpen() && link->address().kind != AdapterKind::Serial) {
        ctx.prompts.showMessage(QStringLiteral("Could not connect to ") + address +
                                link->address().triedHint(ctx.site));
        return -1;
    }
    return link->ask(inputRegisters(number, 0, 1)).reading != NoValue ? 1 : 0;
}

std::optional<int> writeRegisterAt(AppContext& ctx, TZLMLoggerCoreForm& comms,
                                   const QString& address, int meter, int reg, int value) {
    const Busy busy(ctx.m);
    const std::unique_ptr<MeterLink> link = openOrTell(ctx, comms, address);
    if (!link) return std::nullopt;
    return link->writeRegister(meter, reg, value);
}

std::optional<int> writeMeterNumber(AppContext& ctx, TZLMLoggerCoreForm& comms,
                                    const QString& address, int newNumber) {
    const Busy busy(ctx.m);
    std::unique_ptr<MeterLink> link = openOrTell(ctx, comms, address);
    if (!link) return std::nullopt;
    const int echoed = link->writeRegister(RenumberAddress, MeterNumberRegister, newNumber);
    if (link->address().kind != AdapterKind::Serial) return echoed;
    // The port is opened afresh for the reading back, as the meter may still be answering.
    link.reset();
    link = comms.open(address);
    const ModbusResult r = link->ask(readingRequest(
        RenumberAddress, MeterNumberRegister, 1, QStringLiteral("F"), ModbusFrame::FnReadHolding));
    return r.reading != NoValue ? r.value : int(NoValue);
}

int readRawFlow(MeterLink& link, int meter) {
    return link.ask(inputRegisters(meter, 0, 1)).value;
}

qint64 readRawUsage(MeterLink& link, int meter) {
    return link.ask(inputRegisters(meter, 1, 2)).value;
}
