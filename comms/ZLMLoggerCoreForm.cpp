#include "comms/ZLMLoggerCoreForm.h"

#include "base/ErrorAccounting.h"
#include "comms/ModbusFrame.h"
#include "comms/OtherMetersLink.h"
#include "comms/SerialLink.h"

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
    Model& m = ctx_.m;
    m.COMTCP = address.adType();
    switch (address.kind) {
    case AdapterKind::Serial:
        m.Port = address.serialPort();
        return std::make_unique<SerialLink>(ctx_, reports_, address);
    case AdapterKind::Tcp:
        m.IPAddress = address.host;
        return std::make_unique<TcpLink>(ctx_, reports_, transactions_, address);
    case AdapterKind::OtherMeters:
        return std::make_unique<OtherMetersLink>(ctx_, address);
    case AdapterKind::Unknown:
        break;
    }
    return std::make_unique<NoLink>(address);
}

bool TZLMLoggerCoreForm::ConnectToPort(int TempPort) {
    return SerialLink::openPort(ctx_, reports_, TempPort) == CommsError::None;
}

bool TZLMLoggerCoreForm::ConnectToIP(const QString& IPAddress) {
    ipLink_ = std::make_unique<TcpLink>(ctx_, reports_, transactions_,
                                        AdapterAddress::network(IPAddress, ctx_.site));
    return ipLink_->isOpen();
}

bool TZLMLoggerCoreForm::DisConnectIP(const QString&) {
    ipLink_.reset();
    return true;
}

int TZLMLoggerCoreForm::getValue(std::vector<TDevice_Value>& Devices) {
    if (Devices.empty()) return NoValue;
    TDevice_Value& dv = Devices[0];
    if (SerialLink::exchange(ctx_, ctx_.m.Port, dv) != CommsError::None) return NoValue;
    return dv.RegCount == 1 ? dv.Value : int(NoValue);
}

void TZLMLoggerCoreForm::getValuesIP(std::vector<TDevice_Value>& Devices) {
    if (Devices.empty()) return;
    if (Devices.size() > 1)
        WriteErrors(ctx_, QStringLiteral("error - Device Count = "),
                    QString::number(static_cast<qint64>(Devices.size())), ErrorLevel::Counted);
    if (!ipLink_) {
        Devices[0].Value = NoValue;
        return;
    }
    ipLink_->exchange(Devices[0]);
}

float TZLMLoggerCoreForm::getValuesOTH(int I, int J, QString* fileError) {
    const Model& m = ctx_.m;
    if (I < 0 || I >= static_cast<int>(m.Ads.size()) || J < 0 ||
        J >= static_cast<int>(m.Ads[I].Number.size()))
        return NoValueSingle;
    return OtherMetersLink::valueOf(ctx_, m.Ads[I].Number[J], fileError);
}

int TZLMLoggerCoreForm::SetRegister1(int MeterNumber, int RegisterNumber, int Value) {
    CommsError error = CommsError::None;
    return SerialLink::write(ctx_, ctx_.m.Port, MeterNumber, RegisterNumber, Value, error);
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
