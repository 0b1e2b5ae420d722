/*
 * Supports the response-time tool. countMeters totals meters by adapter kind and counts those with
 * a cumulative value. recommendedMinLogInt turns those counts into a minimum log interval.
 * sampleResponseTime times one reading of one meter.
 */
#include "tools/ResponseTimes.h"

#include "comms/MeterLink.h"

MeterCounts countMeters(const std::vector<Ad>& ads, const Model& m) {
    MeterCounts c;
    for (const Ad& ad : ads) {
        int f = 0;
        // Only the first MeterCount entries are examined, and never more than MPType holds.
        for (int k = 0; k < ad.MeterCount && k < ad.MPType.size(); ++k)
            f += m.hasCumulative(ad.MPType[k]) ? 1 : 0;
        switch (ad.kind()) {
        case AdapterKind::Serial:
            c.comAddresses << ad.address();
            c.COMMeters += ad.MeterCount;
            c.COMFCount += f;
            break;
        case AdapterKind::Tcp:
        case AdapterKind::RtuTcp: // its time-out is the network one
            c.tcpAddresses << ad.address();
            c.TCPMeters += ad.MeterCount;
            c.TCPFCount += f;
            break;
        default:
            c.OTHMeters += ad.MeterCount;
        }
    }
    return c;
}

qint64 recommendedMinLogInt(const MeterCounts& c, int COMRTO, int TCPRTO, bool WriteUsage) {
    const int comF = WriteUsage ? c.COMFCount : 0;
    const int tcpF = WriteUsage ? c.TCPFCount : 0;
    // For example, 4 COM meters with 2 F meters, usage logged and COMRTO 150: (4 + 2) × 200 × 125
    // / 100 = 1500.
    const qint64 com = qint64(c.COMMeters + comF) * (COMRTO + 50) * 125 / 100;
    const qint64 tcp = qint64(c.TCPMeters + tcpF) * (TCPRTO + 50) * 125 / 100;
    // With 1500 from COM and 0 from TCP: 1500 / 100 × 100 + 100 = 1600; 1537 also gives 1600.
    return (com + tcp) / 100 * 100 + 100;
}

int sampleResponseTime(MeterLink& link, const Model& m, int number, const QString& MPType,
                       ModbusRequest& previous) {
    const int slot = m.firstParamRow(MPType);
    // Without a slot for this type, the previous request is reused, but its meter is replaced by
    // this one.
    ModbusRequest request = slot >= 0 ? slotRequest(m.P, slot, number) : previous;
    request.meter = number;
    previous = request;
    const ModbusResult r = link.ask(request);
    return r.reading != NoValue ? r.responseMs : -1;
}
