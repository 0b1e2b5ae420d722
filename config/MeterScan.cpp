/*
 * Finds which meters answer on an adapter and which selected model each one is. scanAdapter opens
 * one link, sets the scan's time-outs on the model, and then calls findMeter for each number from
 * numbersToScan. findMeter sends each selected parameter slot's value request and, where the slot
 * has one, its identification request. Finds are appended to found and passed to onFind as they
 * arrive; numbers that answered without matching a model are gathered for the summary message. The
 * time-outs set on the model are not restored here, and ToolBusy is held only while numbers are
 * being asked.
 */
#include "config/MeterScan.h"

#include "base/ErrorAccounting.h"
#include "comms/MeterLink.h"
#include "comms/ModbusFrame.h"
#include "comms/ZLMLoggerCoreForm.h"

#include <algorithm>

int identificationCode(int value) {
    const int high = ModbusFrame::leadingHexByte(value);
    // A leading byte of 0 means the value carries no model code in its high digits, so the whole
    // value is used as the code.
    return high != 0 ? high : value;
}

std::vector<ScanFind> findMeter(AppContext& ctx, MeterLink& link, int number, bool* answered) {
    const Model& m = ctx.m;
    const ParamTables& p = m.P;
    std::vector<ScanFind> found;
    // A link that cannot read registers yields nothing, and answered is left unset.
    if (!link.readsRegisters()) return found;
    bool identified = false;
    // A shutdown does not wait for the rest of this meter's requests.
    for (int j = 0; j < std::min(m.Sel.CVMLConfigCount, ParamSlots) && !m.Terminating; ++j) {
        const size_t s = size_t(j);
        const ModbusResult v = link.ask(slotRequest(p, j, number));
        const bool valued = v.reading != NoValue;
        if (answered && (valued || ModbusFrame::meterAnswered(v.exceptionCode))) *answered = true;
        if (!valued) continue; // no value for this slot's request
        const ScanFind pair{number, p.ParamMPTypes[s]};
        if (p.ParamIDFnCodes[s] != 0) {
            const int id =
                link.ask(readingRequest(number, p.ParamID1stRegs[s], p.ParamIDRegCounts[s],
                                        p.ParamIDFormats[s], p.ParamIDFnCodes[s]))
                    .value;
            // An identification that does not arrive, or that names another model, skips the slot
            // even though its value request answered.
            if (id == NoValue || identificationCode(id) != p.ParamIDCodes[s]) continue;
            // Traced for one meter: slot 0 without identification pushes {5, A}; slot 1 identifies
            // as B and replaces it, giving {5, B}; slot 2, identifying as C, appends {5, C}; a
            // later slot without identification adds nothing.
            if (!identified && !found.empty())
                found.back() = pair;
            else
                found.push_back(pair);
            identified = true;
        } else if (!identified) {
            found.push_back(pair);
        }
    }
    return found;
}

std::vector<int> numbersToScan(const std::vector<Ad>& ads, const QString& address, bool all,
                               int first, int last) {
    std::vector<int> numbers;
    // Every candidate from 1 to 246 is tested. With all set, numbers outside first..last are
    // skipped; otherwise a number is kept only when some adapter at this address lists it in
    // Number.
    for (int i = 1; i <= 246; ++i) {
        if (all && (i < first || i > last)) continue;
        bool configured = false;
        for (const Ad& ad : ads) {
            if (ad.address() == address &&
                std::find(ad.Number.begin(), ad.Number.end(), i) != ad.Number.end())
                configured = true;
        }
        if (all || configured) numbers.push_back(i);
    }
    return numbers;
}

int scanReadTimeoutMs(const Model& m, ScanPace pace) {
    return pace == ScanPace::Quick ? m.TCPRTO : 3000;
}

qint64 emptyNumberMs(const Model& m, AdapterKind kind, ScanPace pace) {
    const int slotCount = std::min(m.Sel.CVMLConfigCount, ParamSlots);
    switch (kind) {
    case AdapterKind::Tcp:
    case AdapterKind::RtuTcp:
        // Worked number: with 4 selected slots at the Full pace, a number nobody has costs 4 ×
        // 3000 = 12000 ms.
        return qint64(slotCount) * scanReadTimeoutMs(m, pace);
    case AdapterKind::Serial:
        return qint64(slotCount) * m.COMRTO;
    default:
        return 0; // the other-meters file answers at once
    }
}

bool scanAdapter(AppContext& ctx, TZLMLoggerCoreForm& comms, const AdapterAddress& where,
                 const std::vector<int>& numbers, const std::function<bool(int)>& next,
                 std::vector<ScanFind>& found, const ScanOptions& options) {
    Model& m = ctx.m;
    m.ConnectTO = 2000;
    m.RTOLI = scanReadTimeoutMs(m, options.pace);
    WriteErrors(ctx, QStringLiteral("AutoScan: ConnectTO"), QStringLiteral("2000"),
                ErrorLevel::Logged);
    WriteErrors(ctx, QStringLiteral("AutoScan: TCPRTO"), QString::number(m.TCPRTO),
                ErrorLevel::Logged);
    // found is cleared before the adapter is opened, so a failed open returns false with an empty
    // list.
    found.clear();

    const QString address = where.text();
    const std::unique_ptr<MeterLink> link = comms.open(where);
    if (!link->isOpen()) {
        ctx.prompts.showMessage(link->address().kind == AdapterKind::OtherMeters
                                    ? QStringLiteral("OtherMeters.txt not found")
                                    : QStringLiteral("Cannot connect to ") + address);
        return false;
    }
    // ToolBusy is set only after a successful open, so a failed open leaves it unchanged.
    m.ToolBusy = true;
    QStringList unknown; // numbers that answered, though as no selected model
    for (int i : numbers) {
        // next runs before each number and may stop the scan; numbers already asked keep their
        // finds.
        if (!next(i)) break;
        bool answered = false;
        const std::vector<ScanFind> meter = findMeter(ctx, *link, i, &answered);
        found.insert(found.end(), meter.begin(), meter.end());
        if (options.onFind) {
            for (const ScanFind& f : meter)
                options.onFind(f);
        }
        // A number joins unknown only when it answered something yet no slot produced a pair for
        // it.
        if (meter.empty() && answered) unknown << QString::number(i);
    }
    // The numbers asked are mostly no meters: their silence is no outage of the run to come.
    comms.forgetOutages();
    // The scan is over before its summary: what is said now waits for the user.
    m.ToolBusy = false;
    const QString& br = m.CRLF;
    if (m.Terminating) {
        // A scan cut short found out nothing.
    } else if (found.empty() && !unknown.isEmpty()) {
        // Meters that answer are there: "has no meters!" would send the user to the wiring.
        const QString numbers = unknown.join(QStringLiteral(", "));
        ctx.prompts.showMessage(
            address + QStringLiteral(" has no meters of the selected types!") + br +
            QStringLiteral("Meters that answered, but as none of them: ") + numbers + br +
            QStringLiteral("Please check:") + br + QStringLiteral("  ") +
            QStringLiteral("Options: Meter / Param Selection holds these meters' types.") + br +
            QStringLiteral("  ") + QStringLiteral("If in doubt contact ") +
            QStringLiteral("Zelmark"));
        ctx.appendDiagnostics({ctx.timestamp() + QStringLiteral(" IP Address ") + address +
                               QStringLiteral(" has no meters of the selected types; meters "
                                              "that answered: ") +
                               numbers});
    } else if (found.empty()) {
        ctx.prompts.showMessage(address + QStringLiteral(" has no meters!") + br +
                                QStringLiteral("Please check:") + br + QStringLiteral("  ") +
                                address +
                                QStringLiteral(" is a valid adapter and has been configured.") +
                                br + QStringLiteral("  ") +
                                QStringLiteral("Wiring between the adapter and the meters(s) is "
                                               "correct.") +
                                br + QStringLiteral("  ") + QStringLiteral("If in doubt contact ") +
                                QStringLiteral("Zelmark"));
        ctx.appendDiagnostics({ctx.timestamp() + QStringLiteral(" IP Address ") + address +
                               QStringLiteral(" has no meters")});
    }
    return true;
}
