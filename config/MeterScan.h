#pragma once
// The automatic scan of an adapter: which meter numbers answer, and which of the selected
// meter models each one is, by the value and identification requests of the parameter
// slots.

#include "base/AppContext.h"
#include "comms/AdapterAddress.h"

#include <functional>
#include <vector>

class MeterLink;
class TZLMLoggerCoreForm;

struct ScanFind {
    int number = 0;
    QString MPID;
    bool operator==(const ScanFind&) const = default;
};

// The model code in an identification answer: the first two of at least four hexadecimal
// digits (0x1203 → 0x12 = 18), or the whole value when those are 0 (0x0005 → 5).
int identificationCode(int value);

// What meter `number` on the open link answers to each selected slot: a slot whose
// identification matches names it (the first such replaces the last unidentified pair), a
// slot without identification lists it while nothing has matched. Nothing for the
// other-meters file. answered, if given, is set when the meter answered a request (with a
// value or an exception of its own): it is there, even when it is none of the selected
// models.
std::vector<ScanFind> findMeter(AppContext& ctx, MeterLink& link, int number,
                                bool* answered = nullptr);

// The numbers a scan of the adapter at this address asks: first to last (1 to 246 unless
// the user narrows it) for "Find All", else ("Find in Config") only those configured on an
// adapter at this address.
std::vector<int> numbersToScan(const std::vector<Ad>& ads, const QString& address, bool all,
                               int first = 1, int last = 246);

// How long a scan waits for each reply.
enum class ScanPace {
    // The scan's own long read time-out over the network (3 s): a slow meter is found too.
    Full,
    // Only what logging waits for the adapter, its configured reply time-out (TCPRTO; a
    // serial port waits COMRTO either way): a slower meter could not be logged anyway.
    Quick,
};

struct ScanOptions {
    ScanPace pace = ScanPace::Full;
    // Told of each meter as soon as it is found.
    std::function<void(const ScanFind&)> onFind;
};

// The read time-out (RTOLI) a scan of this pace sets for network adapters.
int scanReadTimeoutMs(const Model& m, ScanPace pace);
// How long a scan of this pace waits on a number nobody has at an adapter of this kind:
// each selected slot's request waits its reply time-out.
qint64 emptyNumberMs(const Model& m, AdapterKind kind, ScanPace pace);

// Scans the numbers in order on the adapter at this address ("COMn", "OTHERMETERS" or a
// network address), with the scan's time-outs, ToolBusy set meanwhile, over one connection
// (made again only if the adapter drops it). Before each number `next(number)` runs (to
// show progress and let events run); false ends the scan. False when the adapter could not
// be opened (the user has been told). Nothing found is told, naming the numbers that
// answered though as no selected model; what failed during the scan is not kept as an
// outage.
bool scanAdapter(AppContext& ctx, TZLMLoggerCoreForm& comms, const AdapterAddress& where,
                 const std::vector<int>& numbers, const std::function<bool(int)>& next,
                 std::vector<ScanFind>& found, const ScanOptions& options = {});
