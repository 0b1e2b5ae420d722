#pragma once
// Where an adapter is, parsed once: its kind, its COM number or network address, and its
// port. Made from a configured adapter (its type and entry, " B : COM4") or from an
// address as typed ("COM4", "192.168.1.20", "OTHERMETERS"); whatever opens an adapter
// starts from one of these.

#include "base/Model.h"
#include "base/SiteSettings.h"

#include <QString>

struct AdapterAddress {
    QChar letter{' '}; // the adapter's letter in its entry
    AdapterKind kind = AdapterKind::Unknown;
    int comNumber = 0;   // n of COMn
    QString host;        // a network adapter's address
    quint16 tcpPort = 0; // its Modbus/TCP port, as the site settings say

    // The serial library counts ports from 0 (COM1 is 0).
    int serialPort() const { return comNumber - 1; }
    // "COM4", the host, or "OTHERMETERS".
    QString text() const;
    // What opening it tries: the device behind the COM port, or the host and its port.
    QString tried(const SiteSettings& site) const;
    // The tail of a message about an adapter that could not be reached: what was tried and
    // where it is changed.
    QString triedHint(const SiteSettings& site) const;
    // The configuration file's adapter type: "COM", "TCP", "RTU", "OTH"; empty when unknown.
    QString adType() const;

    // An address as typed: "COM…" is a serial port, "OTH…" the other-meters file, anything
    // else a network adapter.
    static AdapterAddress parse(const QString& address, const SiteSettings& site);
    static AdapterKind kindOf(const QString& address);
    // A network adapter at this address.
    static AdapterAddress network(const QString& host, const SiteSettings& site);
    // A configured adapter: the kind is its type, the address the entry after its fifth
    // character.
    static AdapterAddress of(const Ad& ad, const SiteSettings& site);
};
