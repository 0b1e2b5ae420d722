/*
 * Connects the hooks of four maintenance windows to the configuration window, the application
 * context and the status windows, so that none of these windows has to include another. Each link
 * function fills std::function members with lambdas that capture references, so every object
 * passed in must live as long as the window whose hooks hold it. Each link that adds entries to
 * the configuration window's Tools ends by calling toolsChanged.
 */
#include "app/WindowLinks.h"

#include "config/Net485Setup.h"
#include "config/PLAdConfigForm.h"
#include "tools/MeterConfigForm.h"
#include "tools/SCBoard.h"
#include "tools/SetParity.h"
#include "tools/SetRTOFrm.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include <memory>

void linkResponseTimeWindow(TSetRTOFrm& responseTimes, TPLAdConfigForm& config) {
    // Only adapters that are still offered in the configuration window's SelectAd list and are not
    // marked deleted reach the response-time window. A new vector is built on each call, so it
    // always reflects the current list.
    responseTimes.Hooks.adapters = [&config] {
        std::vector<Ad> listed;
        for (const Ad& ad : config.editor().CAds) {
            if (config.SelectAd->findText(ad.AddressEntry) >= 0 && !ad.isDeleted())
                listed.push_back(ad);
        }
        return listed;
    };
    responseTimes.Hooks.configChanged = [&config] { return config.editor().ConfigChanged; };
    // The recommended interval, in milliseconds, goes straight into the RMLI field. ValuesChanged
    // is called only when the window reports that the value changed.
    responseTimes.Hooks.recommend = [&config](qint64 ms, bool changed) {
        config.RMLI->setText(QString::number(ms));
        if (changed) config.ValuesChanged();
    };
    config.Tools.MeasureResponseTimes = [&responseTimes] {
        responseTimes.show();
        responseTimes.raise();
    };
    config.Tools.UpdateDropDowns = [&responseTimes] { responseTimes.UpdateDropDowns(); };
    config.toolsChanged();
}

void linkRenumberWindow(TMeterConfigForm& renumbering, QWidget& status, QWidget& bars) {
    // Only the windows that were on screen come back.
    renumbering.Hooks.showStatusWindows =
        [&status, &bars, wasShown = std::make_shared<std::pair<bool, bool>>()](bool shown) {
            if (!shown) {
                *wasShown = {status.isVisible(), bars.isVisible()};
                status.hide();
                bars.hide();
                return;
            }
            if (wasShown->first) status.show();
            if (wasShown->second) bars.show();
        };
}

void linkParityWindow(TSetParity& parity, AppContext& ctx, TPLAdConfigForm& config,
                      QLabel& mainParity) {
    parity.Hooks.adapters = [&config] { return config.editor().CAds; };
    parity.Hooks.setUpAdapter = [&ctx](const QString& address, const QString& sysParity) {
        return DoTelnet(ctx, address, sysParity) == Net485Outcome::SetUp;
    };
    parity.Hooks.showParity = [&config, &mainParity](const QString& text) {
        mainParity.setText(text);
        config.CParitylbl->setText(text);
    };
    config.Tools.NonStandardParities = [&parity] { parity.show(); };
    config.toolsChanged();
}

void linkBoardTestWindow(TSCBoard& board, AppContext& ctx, TPLAdConfigForm& config) {
    // There are three results: nullopt when DoTelnet reports Declined, true for SetUp, and false
    // for any other outcome.
    board.Hooks.setUpAdapter = [&ctx](const QString& address,
                                      const QString& sysParity) -> std::optional<bool> {
        const Net485Outcome outcome = DoTelnet(ctx, address, sysParity);
        if (outcome == Net485Outcome::Declined) return std::nullopt;
        return outcome == Net485Outcome::SetUp;
    };
    board.Hooks.pcAddress = [&config] { return config.PCIPAddress; };
}
