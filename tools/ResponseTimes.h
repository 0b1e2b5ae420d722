#pragma once
// The response-time tool's sampling and arithmetic: one timed reading of a meter, the meters
// of each kind of adapter, and the recommended minimum log interval they need at the reply
// time-outs.

#include "base/Model.h"
#include "comms/ModbusRequest.h"

#include <QStringList>

#include <vector>

struct MeterCounts {
    int COMMeters = 0, TCPMeters = 0, OTHMeters = 0;
    int COMFCount = 0, TCPFCount = 0; // flow meters whose totaliser is a second value
    QStringList comAddresses, tcpAddresses;
};

// The adapters as the configuration window lists them (deleted ones already left out); a
// meter counts as "F" when its parameter has a cumulative value.
MeterCounts countMeters(const std::vector<Ad>& ads, const Model& m);

// ((COM meters + F) × (COMRTO + 50) × 125 / 100 + (TCP meters + F) × (TCPRTO + 50) × 125 / 100)
// rounded down to hundreds, plus 100; the F meters count only while usage is logged.
qint64 recommendedMinLogInt(const MeterCounts& c, int COMRTO, int TCPRTO, bool WriteUsage);

class MeterLink;

// One timed reading of meter `number` on the link with the request of its parameter type
// (the first selected slot of that type; without one, the previous request again, for this
// meter): the response time in milliseconds, or -1 when no value came. `previous` holds the
// request sent.
int sampleResponseTime(MeterLink& link, const Model& m, int number, const QString& MPType,
                       ModbusRequest& previous);
