/*
 * Polls a round by grouping meters into lines. The constructor walks at most AdCount adapters and
 * keys each by its line, or by one shared empty key when the site asks adapters in turn. For every
 * meter of that adapter it appends an entry holding the adapter index, the meter's place on the
 * adapter and its AdMeters index. Each group becomes a LineQueue that shares the listener and the
 * copied adapters, and start, finished and stop act on every queue.
 */
#include "logging/RoundPoll.h"

#include "comms/AdapterAddress.h"
#include "logging/LineQueue.h"

#include <algorithm>

namespace {
// Which line an adapter's meters are on: adapters with one serial device, or one host and
// port, share it.
QString lineOf(const Ad& ad, int index, const SiteSettings& site) {
    const AdapterAddress a = AdapterAddress::of(ad, site);
    switch (a.kind) {
    case AdapterKind::Serial:
        return QStringLiteral("serial ") + site.serialDevice(a.comNumber);
    case AdapterKind::Tcp:
    case AdapterKind::RtuTcp:
        return QStringLiteral("tcp ") + a.host + QChar(':') + QString::number(a.tcpPort);
    case AdapterKind::OtherMeters:
        return QStringLiteral("other meters");
    case AdapterKind::Unknown:
        break;
    }
    // An unknown adapter is keyed by its own index, so no two of them share a line.
    return QStringLiteral("unknown ") + QString::number(index);
}
} // namespace

RoundPoll::RoundPoll(AppContext& ctx, TZLMLoggerCoreForm& comms, qint64 dueMs, qint64 roundMs,
                     Listener listener)
    : listener_(std::move(listener)), ads_(ctx.m.Ads) {
    const bool inTurn = ctx.site.adaptersInTurn;
    std::vector<QString> keys;
    std::vector<std::vector<LineQueue::Entry>> lines;
    int meter = 0; // the index in AdMeters, which lists every adapter's meters in turn
    const int adapters = std::min(ctx.m.AdCount, int(ads_.size()));
    for (int j = 0; j < adapters; ++j) {
        const Ad& ad = ads_[size_t(j)];
        if (ad.isDeleted()) {
            // A deleted adapter still owns its meters' places in AdMeters; skipping over them
            // keeps later indices aligned.
            meter += ad.MeterCount;
            continue;
        }
        const QString key = inTurn ? QString() : lineOf(ad, j, ctx.site);
        // Lines keep the order in which their first adapter appears, and each line's meters keep
        // the configuration's order.
        auto at = std::find(keys.begin(), keys.end(), key);
        if (at == keys.end()) {
            keys.push_back(key);
            lines.emplace_back();
            at = keys.end() - 1;
        }
        std::vector<LineQueue::Entry>& line = lines[size_t(at - keys.begin())];
        for (int k = 0; k < ad.MeterCount; ++k)
            line.push_back({j, k, meter++});
    }
    for (std::vector<LineQueue::Entry>& line : lines)
        lines_.push_back(std::make_unique<LineQueue>(ctx, comms, listener_, ads_, std::move(line),
                                                     dueMs, roundMs));
}

RoundPoll::~RoundPoll() = default;

void RoundPoll::start() {
    for (const auto& line : lines_)
        line->start();
}

bool RoundPoll::finished() const {
    return std::all_of(lines_.begin(), lines_.end(),
                       [](const auto& line) { return line->finished(); });
}

void RoundPoll::stop() {
    for (const auto& line : lines_)
        line->stop();
}
