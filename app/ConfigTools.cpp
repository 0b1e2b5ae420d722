#include "app/ConfigTools.h"

#include "app/MeterScan.h"
#include "comms/ComPorts.h"
#include "comms/SerialLibrary.h"
#include "comms/ZLMLoggerCoreForm.h"
#include "config/PLAdConfigForm.h"

void provideConfigTools(TPLAdConfigForm& form, AppContext& ctx, TZLMLoggerCoreForm& comms) {
    form.Tools.DetectComPorts = [&ctx] {
        ctx.prompts.showMessage(comPortsMessage(detectComPorts(ctx.site)));
    };
    form.Tools.ReachAdapter = [&ctx, &comms](const QString& address) {
        if (address.startsWith(QLatin1String("COM"))) {
            const int port = address.mid(3, 3).toInt() - 1;
            ctx.m.Port = port;
            const bool open = comms.ConnectToPort(port);
            if (open) SioDone(port);
            return open;
        }
        const bool open = comms.ConnectToIP(address);
        comms.DisConnectIP(address);
        return open;
    };
    form.Tools.ScanAdapter = [&ctx, &comms](const QString& address, const std::vector<int>& numbers,
                                            const std::function<bool(int)>& next,
                                            std::vector<std::pair<int, QString>>& found) {
        std::vector<ScanFind> finds;
        const bool ok = scanAdapter(ctx, comms, address, numbers, next, finds);
        found.clear();
        for (const ScanFind& f : finds)
            found.emplace_back(f.number, f.MPID);
        return ok;
    };
    form.toolsChanged();
}
