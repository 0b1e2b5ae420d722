/*
 * Turns a typed address or a configured adapter into an AdapterAddress and back into text. The
 * three builders, parse, network and of, all go through with(), which fills the COM number for
 * serial kinds and the host and site-configured port for network kinds; text, tried and triedHint
 * then word it for the user and for error messages.
 */
#include "comms/AdapterAddress.h"

namespace {
const QString kOtherMeters = QStringLiteral("OTHERMETERS");
const QString kWhereSet = QStringLiteral("(set in Meter / Adapter Configuration)");

AdapterAddress with(AdapterKind kind, const QString& address, const SiteSettings& site) {
    AdapterAddress a;
    a.kind = kind;
    // The up to three characters after "COM", trimmed: "COM4" gives 4 and "COM12" gives 12; a
    // non-number gives 0 from toInt.
    if (kind == AdapterKind::Serial) a.comNumber = address.mid(3, 3).trimmed().toInt();
    if (isNetwork(kind)) {
        a.host = address;
        // The port is looked up per address, so two hosts may have different ports.
        a.tcpPort = quint16(site.tcpPortFor(address));
    }
    return a;
}
} // namespace

QString AdapterAddress::text() const {
    switch (kind) {
    case AdapterKind::Serial:
        return QStringLiteral("COM") + QString::number(comNumber);
    case AdapterKind::OtherMeters:
        return kOtherMeters;
    // Network kinds and Unknown fall here; an Unknown host is filled only by of().
    default:
        return host;
    }
}

QString AdapterAddress::tried(const SiteSettings& site) const {
    switch (kind) {
    case AdapterKind::Serial:
        return site.serialDevice(comNumber);
    case AdapterKind::Tcp:
    case AdapterKind::RtuTcp:
        return host + QChar(':') + QString::number(tcpPort);
    default:
        return text();
    }
}

QString AdapterAddress::triedHint(const SiteSettings& site) const {
    return QStringLiteral(" (") + tried(site) + QStringLiteral(")  ") + kWhereSet;
}

QString AdapterAddress::adType() const {
    return adapterType(kind);
}

AdapterKind AdapterAddress::kindOf(const QString& address) {
    // Case-sensitive prefixes; anything else, even an empty string, counts as Tcp, so parse never
    // yields Unknown.
    if (address.startsWith(QLatin1String("COM"))) return AdapterKind::Serial;
    if (address.startsWith(QLatin1String("OTH"))) return AdapterKind::OtherMeters;
    return AdapterKind::Tcp;
}

AdapterAddress AdapterAddress::parse(const QString& address, const SiteSettings& site) {
    return with(kindOf(address), address, site);
}

AdapterAddress AdapterAddress::network(const QString& host, const SiteSettings& site) {
    return with(AdapterKind::Tcp, host, site);
}

AdapterAddress AdapterAddress::of(const Ad& ad, const SiteSettings& site) {
    AdapterAddress a = with(ad.kind(), ad.address(), site);
    // with() leaves host empty for Unknown, so the raw address is kept for text().
    if (a.kind == AdapterKind::Unknown) a.host = ad.address(); // named as it stands
    // The entry's second character: " B : COM4" gives 'B'; a shorter entry keeps the blank letter.
    if (ad.AddressEntry.size() > 1) a.letter = ad.AddressEntry.at(1);
    return a;
}
