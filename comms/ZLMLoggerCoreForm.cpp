/*
 * Builds a link for an adapter address, choosing the framing, the channel and the reports by the
 * adapter's kind, and resolves typed addresses against the configured adapters. Serial, TCP and
 * RTU-over-TCP adapters get a ModbusLink that combines a framing, a channel, time-outs and a
 * reports object wrapped so the monitor held here sees every exchange. The MBAP framing is given
 * the transaction numbers held here. Other-meters adapters get their own link, and an unknown kind
 * gets one whose every request fails. open makes a link and opens it at once, and CheckForUS reads
 * a meter's flow units through any link.
 */
#include "comms/ZLMLoggerCoreForm.h"

#include "comms/LinkReports.h"
#include "comms/ModbusFrame.h"
#include "comms/ModbusLink.h"
#include "comms/OtherMetersLink.h"
#include "comms/RtuFraming.h"
#include "comms/SerialChannel.h"
#include "comms/TcpChannel.h"

TZLMLoggerCoreForm::TZLMLoggerCoreForm(AppContext& ctx) : ctx_(ctx), reports_(ctx) {}

TZLMLoggerCoreForm::~TZLMLoggerCoreForm() = default;

namespace {
// A configuration that names an adapter type the program has no link for.
class NoLink : public MeterLink {
public:
    // The error is set once here, and ask hands it back in an otherwise default result, so callers
    // see UnknownAdapter without any line being touched.
    explicit NoLink(AdapterAddress address) : MeterLink(std::move(address)) {
        error_ = CommsError::UnknownAdapter;
    }
    bool openNow() override { return false; }
    bool isOpen() const override { return false; }
    ModbusResult ask(const ModbusRequest&) override {
        ModbusResult r;
        r.error = error_;
        return r;
    }
    int replyTimeoutMs() const override { return 0; }
    // False makes CheckForUS give -1 without sending a request.
    bool readsRegisters() const override { return false; }
};
} // namespace

std::unique_ptr<MeterLink> TZLMLoggerCoreForm::link(const AdapterAddress& address) {
    const Model& m = ctx_.m;
    const int pauseMs = ctx_.site.pauseAfterReply(address.text());
    // Both network kinds use ConnectTO and RTOLI; the serial case below builds its own with no
    // connect time and COMRTO as the reply time.
    const LinkTimeouts network{m.ConnectTO, m.RTOLI, pauseMs};
    // The kind's own reports, with every exchange also told to the monitor.
    auto watched = [this, &address](std::unique_ptr<ExchangeObserver> reports) {
        return std::make_unique<MonitoredReports>(monitor_, ctx_.clock, address.text(),
                                                  std::move(reports));
    };
    // Makes a fresh NetworkReports on each call, so every network link owns its own, with RTOLI
    // for its messages.
    auto networkReports = [&] {
        return watched(std::make_unique<NetworkReports>(ctx_, reports_, address, m.RTOLI));
    };
    switch (address.kind) {
    case AdapterKind::Serial: {
        auto channel = std::make_unique<SerialChannel>(SerialLine{
            ctx_.site.serialDevice(address.comNumber), address.serialPort(), ctx_.site.baud,
            m.Parity, m.TempStopBits, address.text() + address.triedHint(ctx_.site)});
        // Holds a reference to the channel before the pointer is moved into the link; moving a
        // unique_ptr keeps the same channel object.
        auto reports = std::make_unique<SerialReports>(reports_, address, *channel);
        return std::make_unique<ModbusLink>(address, std::make_unique<RtuFraming>(),
                                            std::move(channel), LinkTimeouts{0, m.COMRTO, pauseMs},
                                            watched(std::move(reports)));
    }
    // MBAP framing over the socket; the RtuTcp case below uses the same channel with RTU framing
    // instead.
    case AdapterKind::Tcp:
        return std::make_unique<ModbusLink>(
            address, std::make_unique<MbapFraming>(transactions_),
            std::make_unique<TcpChannel>(address.host, address.tcpPort), network, networkReports());
    case AdapterKind::RtuTcp: // a gateway that passes RTU frames through unchanged
        return std::make_unique<ModbusLink>(
            address, std::make_unique<RtuFraming>(),
            std::make_unique<TcpChannel>(address.host, address.tcpPort), network, networkReports());
    case AdapterKind::OtherMeters:
        return std::make_unique<OtherMetersLink>(ctx_, reports_, address);
    // Falls through to NoLink, as does any kind value not listed.
    case AdapterKind::Unknown:
        break;
    }
    return std::make_unique<NoLink>(address);
}

AdapterAddress TZLMLoggerCoreForm::where(const QString& address) const {
    // Only a non-deleted adapter whose address equals the text exactly is taken, and the first
    // such wins; otherwise the text is parsed on its own.
    for (const Ad& ad : ctx_.m.Ads)
        if (!ad.isDeleted() && ad.address() == address) return AdapterAddress::of(ad, ctx_.site);
    return AdapterAddress::parse(address, ctx_.site);
}

std::unique_ptr<MeterLink> TZLMLoggerCoreForm::open(const AdapterAddress& address) {
    std::unique_ptr<MeterLink> opened = link(address);
    // The result of openNow is not checked here; the caller asks the returned link whether it
    // opened.
    opened->openNow();
    return opened;
}

// Asks for one input register, number 3, in format F. A failed reading passes NoValue through the
// same byte decoding, and any result outside 0 to 2 becomes -1.
int TZLMLoggerCoreForm::CheckForUS(MeterLink& link, int MyMeterNo) {
    if (!link.readsRegisters()) return -1;
    const ModbusResult r =
        link.ask(readingRequest(MyMeterNo, 3, 1, QStringLiteral("F"), ModbusFrame::FnReadInput));
    // The units are the register's high byte.
    const int units = ModbusFrame::leadingHexByte(r.ok() ? r.value : int(NoValue));
    return units >= 0 && units <= 2 ? units : -1;
}
