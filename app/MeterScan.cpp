/*
 * Finds meters behind one adapter by asking each candidate number for every selected parameter
 * slot, and keeps the number and meter type for each slot that gave a value. scanAdapter opens the
 * adapter once, calls findMeter for each number, then reports and closes. findMeter works from the
 * model's parameter tables and the comms form's shared request record. A number that answers but
 * matches no selected type is reported apart from one that stays silent.
 */
#include "app/MeterScan.h"

#include "app/AdapterAccess.h"
#include "base/ErrorAccounting.h"
#include "base/TextFile.h"
#include "comms/ModbusFrame.h"
#include "comms/SerialLibrary.h"
#include "comms/ZLMLoggerCoreForm.h"

#include <QFileInfo>

int identificationCode(int value) {
    const int high = ModbusFrame::leadingHexByte(value);
    // Compares on the leading byte that ModbusFrame::leadingHexByte extracts, and falls back to
    // the whole value when that byte is 0.
    return high != 0 ? high : value;
}

std::vector<ScanFind> findMeter(AppContext& ctx, TZLMLoggerCoreForm& comms, const QString& AdType,
                                int number, bool* answered) {
    const Model& m = ctx.m;
    const ParamTables& p = m.P;
    std::vector<ScanFind> found;
    // Only serial and network adapters are asked; any other type, such as "OTH", gets an empty
    // list.
    if (AdType != QLatin1String("COM") && AdType != QLatin1String("TCP")) return found;
    // Every request reuses comms.Device_Value and returns a reference to its first record, so a
    // later ask overwrites what an earlier one returned.
    auto ask = [&](int fn, int reg, int count, const QString& format) -> TDevice_Value& {
        fillRequest(comms.Device_Value, number, reg, count, format, fn);
        if (AdType == QLatin1String("COM"))
            comms.getValue(comms.Device_Value);
        else
            comms.getValuesIP(comms.Device_Value);
        return comms.Device_Value[0];
    };
    bool identified = false;
    // A shutdown does not wait for the rest of this meter's requests.
    for (int j = 0; j < std::min(m.Sel.CVMLConfigCount, ParamSlots) && !m.Terminating; ++j) {
        const size_t s = size_t(j);
        const TDevice_Value& v =
            ask(p.ParamFnCodes[s], p.Param1stRegs[s], p.ParamRegCounts[s], p.ParamNumFormats[s]);
        // Slots with format "E" carry their reading in ValSingle; all others carry it in Value. v
        // is read here, before the identification ask below reuses the same record.
        const double value = p.ParamNumFormats[s] == QLatin1String("E") ? v.ValSingle : v.Value;
        const bool valued = value != NoValue;
        // An exception reply still shows that a meter sits at this number, which lets scanAdapter
        // tell an unknown meter from silence.
        if (answered && (valued || ModbusFrame::meterAnswered(v.ExceptionCode))) *answered = true;
        if (!valued) continue; // no value for this slot's request
        const ScanFind pair{number, p.ParamMPTypes[s]};
        // A slot with an identification request counts only when the returned code matches the
        // slot's code. The first match replaces the last plain find instead of adding to it, and
        // after that plain slots add nothing. Example: A plain, B plain, C identified gives [A],
        // then [A, B], then [A, C]. A identified, then B plain, gives just [A].
        if (p.ParamIDFnCodes[s] != 0) {
            const int id = ask(p.ParamIDFnCodes[s], p.ParamID1stRegs[s], p.ParamIDRegCounts[s],
                               p.ParamIDFormats[s])
                               .Value;
            if (id == NoValue || identificationCode(id) != p.ParamIDCodes[s]) continue;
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

bool scanAdapter(AppContext& ctx, TZLMLoggerCoreForm& comms, const QString& address,
                 const std::vector<int>& numbers, const std::function<bool(int)>& next,
                 std::vector<ScanFind>& found) {
    Model& m = ctx.m;
    // Fixed timeouts for the scan are written to the model and recorded in the error log before
    // anything is opened.
    m.ConnectTO = 2000;
    m.RTOLI = 3000;
    WriteErrors(ctx, QStringLiteral("AutoScan: ConnectTO"), QStringLiteral("2000"), 0);
    WriteErrors(ctx, QStringLiteral("AutoScan: TCPRTO"), QString::number(m.TCPRTO), 0);
    // found is emptied first, so a failed open returns false with found empty.
    found.clear();

    QString type;
    bool open = false;
    // "COM" addresses open a serial port. "OTH" opens nothing and only needs OtherMeters.txt in
    // the user directory. Any other address is taken as a network address.
    if (address.startsWith(QStringLiteral("COM"))) {
        type = QStringLiteral("COM");
        m.COMTCP = type;
        m.Port = address.mid(3, 3).toInt() - 1;
        open = comms.ConnectToPort(m.Port);
    } else if (address.startsWith(QStringLiteral("OTH"))) {
        type = QStringLiteral("OTH");
        if (!QFileInfo::exists(m.userFile(QStringLiteral("OtherMeters.txt")))) {
            ctx.prompts.showMessage(QStringLiteral("OtherMeters.txt not found"));
            return false;
        }
        open = true;
    } else {
        type = QStringLiteral("TCP");
        m.COMTCP = type;
        m.IPAddress = address;
        open = comms.ConnectToIP(address);
    }
    if (!open) {
        ctx.prompts.showMessage(QStringLiteral("Cannot connect to ") + address);
        return false;
    }

    m.Logging = true;
    QStringList unknown; // numbers that answered, though as no selected model
    for (int i : numbers) {
        // next is called with each number before that number is asked, so the caller can show
        // progress or stop the scan by returning false.
        if (!next(i)) break;
        bool answered = false;
        const std::vector<ScanFind> meter = findMeter(ctx, comms, type, i, &answered);
        found.insert(found.end(), meter.begin(), meter.end());
        // A number that answered yet matched no slot is collected for the summary message.
        if (meter.empty() && answered) unknown << QString::number(i);
    }
    // The numbers asked are mostly no meters: their silence is no outage of the run to come.
    comms.forgetOutages();
    // The scan is over before its summary: what is said now waits for the user.
    m.Logging = false;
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
    // Only the transport that was opened is closed; "OTH" opened nothing. The function returns
    // true whenever the adapter opened, even when the scan was cut short or found nothing.
    if (type == QLatin1String("TCP"))
        comms.DisConnectIP(address);
    else if (type == QLatin1String("COM"))
        SioDone(m.Port);
    return true;
}
