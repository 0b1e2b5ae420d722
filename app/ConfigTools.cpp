/*
 * Fills the response-time window's Hooks and the configuration form's Tools with lambdas that
 * reach the adapters through the comms form and record the connection in the model. The lambdas
 * hold references to the form, the window, the context and the comms form, so those must outlive
 * them. The form hears of the tools through toolsChanged only after every one is set.
 */
#include "app/ConfigTools.h"

#include "app/AdapterAccess.h"
#include "app/MeterScan.h"
#include "comms/ComPorts.h"
#include "comms/SerialLibrary.h"
#include "comms/ZLMLoggerCoreForm.h"
#include "config/PLAdConfigForm.h"
#include "tools/SetRTOFrm.h"

#include <QComboBox>
#include <QLineEdit>

namespace {
void provideResponseTimeHooks(TSetRTOFrm& rto, TPLAdConfigForm& form, AppContext& ctx,
                              TZLMLoggerCoreForm& comms) {
    Model& m = ctx.m;
    // Only adapters listed in SelectAd and not deleted are offered for measuring.
    rto.Hooks.adapters = [&form] {
        std::vector<Ad> listed;
        for (const Ad& ad : form.editor().CAds) {
            if (form.SelectAd->findText(ad.AddressEntry) >= 0 && !ad.isDeleted())
                listed.push_back(ad);
        }
        return listed;
    };
    rto.Hooks.configChanged = [&form] { return form.editor().ConfigChanged; };
    // The measured time goes into RMLI; ValuesChanged runs only when the caller reports a change.
    rto.Hooks.recommend = [&form](qint64 ms, bool changed) {
        form.RMLI->setText(QString::number(ms));
        if (changed) form.ValuesChanged();
    };
    rto.Hooks.open = [&m, &comms](const QString& address) {
        if (address.startsWith(QLatin1String("COM"))) {
            m.COMTCP = QStringLiteral("COM");
            // The characters after "COM", minus one: "COM12" gives port 11. m.Port is kept so the
            // close hook closes the same port.
            m.Port = address.mid(3, 3).toInt() - 1;
            return comms.ConnectToPort(m.Port);
        }
        // Any address not starting with "COM" is taken as a network address.
        m.COMTCP = QStringLiteral("TCP");
        m.IPAddress = address;
        return comms.ConnectToIP(address);
    };
    rto.Hooks.sample = [&m, &comms](const QString& address, int number, const QString& type) {
        // The request of the first selected parameter of the meter's type; without one, the
        // last request is sent again.
        const int slot = m.firstParamRow(type);
        if (slot >= 0) {
            const ParamTables& p = m.P;
            const size_t s = size_t(slot);
            fillRequest(comms.Device_Value, number, p.Param1stRegs[s], p.ParamRegCounts[s],
                        p.ParamNumFormats[s], p.ParamFnCodes[s]);
        } else {
            comms.Device_Value.resize(1);
            comms.Device_Value[0].Device = number;
            comms.Device_Value[0].Value = NoValue;
        }
        const TDevice_Value& dv = comms.Device_Value[0];
        // The response time when a value came back, else -1; a serial reply is judged by
        // getValue's result, a network one by the value field its number format selects.
        if (address.startsWith(QLatin1String("COM")))
            return comms.getValue(comms.Device_Value) != NoValue ? dv.ResponseTime : -1;
        comms.getValuesIP(comms.Device_Value);
        const double value = dv.NumFormat == QLatin1String("E") ? dv.ValSingle : dv.Value;
        return value != NoValue ? dv.ResponseTime : -1;
    };
    rto.Hooks.close = [&m, &comms](const QString& address) {
        if (address.startsWith(QLatin1String("COM")))
            SioDone(m.Port);
        else
            comms.DisConnectIP(address);
    };
}
} // namespace

void provideConfigTools(TPLAdConfigForm& form, AppContext& ctx, TZLMLoggerCoreForm& comms,
                        TSetRTOFrm& responseTimes) {
    provideResponseTimeHooks(responseTimes, form, ctx, comms);
    form.Tools.MeasureResponseTimes = [&responseTimes] {
        responseTimes.show();
        responseTimes.raise();
    };
    form.Tools.UpdateDropDowns = [&responseTimes] { responseTimes.UpdateDropDowns(); };
    form.Tools.DetectComPorts = [&ctx] {
        ctx.prompts.showMessage(comPortsMessage(detectComPorts(ctx.site)));
    };
    form.Tools.ReachAdapter = [&ctx, &comms](const QString& address) {
        if (address.startsWith(QLatin1String("COM"))) {
            const int port = address.mid(3, 3).toInt() - 1;
            ctx.m.Port = port;
            const bool open = comms.ConnectToPort(port);
            // Only a reachability test: a port that opens is closed again at once.
            if (open) SioDone(port);
            return open;
        }
        const bool open = comms.ConnectToIP(address);
        // Disconnected whether or not the connection succeeded.
        comms.DisConnectIP(address);
        return open;
    };
    form.Tools.ScanAdapter = [&ctx, &comms](const QString& address, const std::vector<int>& numbers,
                                            const std::function<bool(int)>& next,
                                            std::vector<std::pair<int, QString>>& found) {
        std::vector<ScanFind> finds;
        const bool ok = scanAdapter(ctx, comms, address, numbers, next, finds);
        // found is emptied first, then gets each find as its number and MPID.
        found.clear();
        for (const ScanFind& f : finds)
            found.emplace_back(f.number, f.MPID);
        return ok;
    };
    form.toolsChanged();
}
