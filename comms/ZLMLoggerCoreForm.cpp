#include "comms/ZLMLoggerCoreForm.h"

#include "base/ErrorAccounting.h"
#include "comms/ModbusFrame.h"
#include "comms/ModbusLink.h"
#include "comms/OtherMetersLink.h"
#include "comms/RtuFraming.h"
#include "comms/SerialChannel.h"

TZLMLoggerCoreForm::TZLMLoggerCoreForm(AppContext& ctx)
    : MessageNo(transactions_.next), MessageNoReturned(transactions_.returned), ctx_(ctx),
      reports_(ctx) {}

TZLMLoggerCoreForm::~TZLMLoggerCoreForm() = default;

namespace {
// A configuration that names an adapter type the program has no link for.
class NoLink : public MeterLink {
public:
    explicit NoLink(AdapterAddress address) : MeterLink(std::move(address)) {
        error_ = CommsError::UnknownAdapter;
    }
    double read(TDevice_Value&) override { return NoValue; }
    int writeRegister(int, int, int) override { return NoValue; }
    int replyTimeoutMs() const override { return 0; }
    bool readsRegisters() const override { return false; }
};
} // namespace

std::unique_ptr<MeterLink> TZLMLoggerCoreForm::open(const AdapterAddress& address) {
    const Model& m = ctx_.m;
    switch (address.kind) {
    case AdapterKind::Serial: {
        ExchangeObserver& observer = *this;
        SerialLine line{ctx_.site.serialDevice(address.comNumber),
                        address.serialPort(),
                        ctx_.site.baud,
                        m.Parity,
                        m.TempStopBits,
                        address.text() + address.triedHint(ctx_.site)};
        return std::make_unique<ModbusLink>(address, std::make_unique<RtuFraming>(),
                                            std::make_unique<SerialChannel>(std::move(line)),
                                            LinkTimeouts{0, m.COMRTO}, observer, ctx_.events);
    }
    case AdapterKind::Tcp:
        return std::make_unique<TcpLink>(ctx_, reports_, transactions_, address,
                                         LinkTimeouts{m.ConnectTO, m.RTOLI});
    case AdapterKind::OtherMeters:
        return std::make_unique<OtherMetersLink>(ctx_, address);
    case AdapterKind::Unknown:
        break;
    }
    return std::make_unique<NoLink>(address);
}

void TZLMLoggerCoreForm::failed(const QString& text, const QString& detail, ErrorLevel level) {
    WriteErrors(ctx_, text, detail, level);
}

float TZLMLoggerCoreForm::getValuesOTH(int I, int J, QString* fileError) {
    const Model& m = ctx_.m;
    if (I < 0 || I >= static_cast<int>(m.Ads.size()) || J < 0 ||
        J >= static_cast<int>(m.Ads[I].Number.size()))
        return NoValueSingle;
    return OtherMetersLink::valueOf(ctx_, m.Ads[I].Number[J], fileError);
}

int TZLMLoggerCoreForm::CheckForUS(MeterLink& link, int MyMeterNo) {
    // A reply that does not match must not leave another meter's reading.
    TDevice_Value dv =
        readingRequest(MyMeterNo, 3, 1, QStringLiteral("F"), ModbusFrame::FnReadInput);
    if (!link.readsRegisters()) return -1;
    const int value = link.read(dv) != NoValue ? dv.Value : int(NoValue);
    // The units are the register's high byte.
    const int units = ModbusFrame::leadingHexByte(value);
    return units >= 0 && units <= 2 ? units : -1;
}
