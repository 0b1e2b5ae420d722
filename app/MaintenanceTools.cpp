/*
 * Fills the hook slots of the renumbering, parity and board-test windows with lambdas that drive
 * the shared comms form, so those windows never open a port or socket themselves. Each hook picks
 * its transport from the adapter address: an address starting "COM" opens a serial port, and any
 * other address is taken as a network address. Before an exchange, a hook records the transport
 * and the port or IP address in the model. The lambdas capture the form, context, comms and
 * windows by reference, so all of these must outlive the windows' use of the hooks.
 */
#include "app/MaintenanceTools.h"

#include "app/AdapterAccess.h"
#include "comms/SerialLibrary.h"
#include "comms/ZLMLoggerCoreForm.h"
#include "config/Net485Setup.h"
#include "config/PLAdConfigForm.h"
#include "tools/MeterConfigForm.h"
#include "tools/SCBoard.h"
#include "tools/SetParity.h"

#include <QLabel>

#include <QWidget>

namespace {
// These three constants are shared by the serial and network paths.
constexpr int RenumberAddress = 247;
constexpr int MeterNumberRegister = 126;
constexpr int ParityRegister = 124;

// Marks the tool as busy for the connection routines while it talks to a meter.
class Busy {
public:
    // Logging is cleared again in the destructor, so every way out of a meter exchange leaves
    // Logging false. This includes the early returns after a failed connect.
    explicit Busy(Model& m) : m_(m) { m_.Logging = true; }
    ~Busy() { m_.Logging = false; }

private:
    Model& m_;
};

bool serial(const QString& address) {
    return address.startsWith(QLatin1String("COM"));
}

int portOf(const QString& address) {
    // The port index is zero-based: "COM3" gives mid "3", and 3 - 1 = 2. "COM12" gives 11.
    return address.mid(3, 3).toInt() - 1;
}

// A function-6 register write through a network adapter: the value the meter confirmed,
// or nothing when the adapter could not be reached (the user has been told).
std::optional<int> writeThroughNetwork(AppContext& ctx, TZLMLoggerCoreForm& comms,
                                       const QString& address, int meter, int reg, int value) {
    ctx.m.COMTCP = QStringLiteral("TCP");
    ctx.m.IPAddress = address;
    if (!comms.ConnectToIP(address)) {
        ctx.prompts.showMessage(QStringLiteral("Could not connect to ") + address);
        return std::nullopt;
    }
    // The request is function 6, one register, format "F". The value to write is placed in the
    // first request record. After the exchange, that same field holds what came back, and that is
    // what is returned.
    fillRequest(comms.Device_Value, meter, reg, 1, QStringLiteral("F"), 6);
    comms.Device_Value[0].Value = value;
    comms.getValuesIP(comms.Device_Value);
    // The connection is dropped after each write, so every call connects afresh.
    comms.DisConnectIP(address);
    return int(comms.Device_Value[0].Value);
}

// Writes a new meter number through address 247 (only a meter whose button is held answers)
// and reads it back: the number read, -999999 without an answer, or nothing when a network
// adapter could not be reached (the user has been told).
std::optional<int> writeMeterNumber(AppContext& ctx, TZLMLoggerCoreForm& comms,
                                    const QString& address, int newNumber) {
    Model& m = ctx.m;
    const Busy busy(m);
    // On serial, the number is written, the port is closed, and the port is then reopened for a
    // function-3 read of the same register at address 247. The caller therefore gets the number
    // the meter now holds. The network path returns the write's own reply instead.
    if (serial(address)) {
        m.COMTCP = QStringLiteral("COM");
        m.Port = portOf(address);
        comms.ConnectToPort(m.Port);
        comms.SetRegister1(RenumberAddress, MeterNumberRegister, newNumber);
        SioDone(m.Port);
        comms.ConnectToPort(m.Port);
        fillRequest(comms.Device_Value, RenumberAddress, MeterNumberRegister, 1,
                    QStringLiteral("F"), 3);
        const int readBack = comms.getValue(comms.Device_Value);
        SioDone(m.Port);
        return readBack;
    }
    return writeThroughNetwork(ctx, comms, address, RenumberAddress, MeterNumberRegister,
                               newNumber);
}
} // namespace

void provideRenumberTools(TMeterConfigForm& form, AppContext& ctx, TZLMLoggerCoreForm& comms,
                          QWidget& status, QWidget& bars) {
    Model& m = ctx.m;
    // Returns 1 when meter `number` answered a one-register function-4 read of register 0, and 0
    // when it stayed silent. It returns -1 only when a network adapter could not be reached.
    form.Hooks.ping = [&m, &ctx, &comms](const QString& address, int number) {
        const Busy busy(m);
        fillRequest(comms.Device_Value, number, 0, 1, QStringLiteral("F"), 4);
        TDevice_Value& dv = comms.Device_Value[0];
        dv.Value = -99; // a reply that does not match still counts as an answer
        if (serial(address)) {
            m.COMTCP = QStringLiteral("COM");
            m.Port = portOf(address);
            comms.ConnectToPort(m.Port);
            const int value = comms.getValue(comms.Device_Value);
            SioDone(m.Port);
            return value != NoValue ? 1 : 0;
        }
        m.COMTCP = QStringLiteral("TCP");
        m.IPAddress = address;
        if (!comms.ConnectToIP(address)) {
            ctx.prompts.showMessage(QStringLiteral("Could not connect to ") + address);
            return -1;
        }
        comms.getValuesIP(comms.Device_Value);
        comms.DisConnectIP(address);
        // On the network path, the answer is judged by the request record's Value, which
        // getValuesIP fills.
        return dv.Value != NoValue ? 1 : 0;
    };
    // Uses the same write-and-read-back through address 247 as the board test's renumber hook.
    form.Hooks.write = [&ctx, &comms](const QString& address, int newNumber) {
        return writeMeterNumber(ctx, comms, address, newNumber);
    };
    // Only the windows that were on screen come back.
    form.Hooks.showStatusWindows =
        [&status, &bars, wasShown = std::make_shared<std::pair<bool, bool>>()](bool shown) {
            // A call with false remembers which of the two windows were visible and hides both; a
            // later call with true shows only those. The pair sits behind a shared_ptr so that
            // copies of the hook share one record. A true call without an earlier false shows
            // neither window, because the pair starts as {false, false}.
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

void provideParityTools(TSetParity& form, AppContext& ctx, TZLMLoggerCoreForm& comms,
                        TPLAdConfigForm& config, QLabel& mainParity) {
    Model& m = ctx.m;
    // The adapter list is read from the configuration window's editor at each call, not captured
    // once.
    form.Hooks.adapters = [&config] { return config.editor().CAds; };
    form.Hooks.writeParity = [&m, &ctx, &comms](const Ad& ad, int meter,
                                                int value) -> std::optional<int> {
        const Busy busy(m);
        const QString address = ad.address();
        if (serial(address)) {
            m.COMTCP = QStringLiteral("COM");
            m.Port = portOf(address);
            // A failed serial connect is reported and yields nothing. Otherwise, the result of
            // SetRegister1 is passed back as the confirmed value.
            if (!comms.ConnectToPort(m.Port)) {
                ctx.prompts.showMessage(QStringLiteral("Could not connect to ") + address);
                return std::nullopt;
            }
            const int confirmed = comms.SetRegister1(meter, ParityRegister, value);
            SioDone(m.Port);
            return confirmed;
        }
        return writeThroughNetwork(ctx, comms, address, meter, ParityRegister, value);
    };
    form.Hooks.setUpAdapter = [&ctx](const QString& address, const QString& parity) {
        return DoTelnet(ctx, address, parity);
    };
    // Both labels get the same text, keeping the main and configuration windows in step.
    form.Hooks.showParity = [&config, &mainParity](const QString& text) {
        mainParity.setText(text);
        config.CParitylbl->setText(text);
    };
}

void provideBoardTools(TSCBoard& form, AppContext& ctx, TZLMLoggerCoreForm& comms,
                       TPLAdConfigForm& config) {
    Model& m = ctx.m;
    // Open and close are split so that a test can take several readings over one connection. Close
    // relies on the m.Port that open stored, so it must follow an open of the same serial address.
    form.Hooks.open = [&m, &comms](const QString& address) {
        if (serial(address)) {
            m.COMTCP = QStringLiteral("COM");
            m.Port = portOf(address);
            return comms.ConnectToPort(m.Port);
        }
        m.COMTCP = QStringLiteral("TCP");
        m.IPAddress = address;
        return comms.ConnectToIP(address);
    };
    form.Hooks.close = [&m, &comms](const QString& address) {
        if (serial(address))
            SioDone(m.Port);
        else
            comms.DisConnectIP(address);
    };
    // A reading through the open adapter, taken from the request record on both transports.
    auto read = [&comms](const QString& address, int meter, int reg, int count) {
        // On serial, getValue's return is ignored and the record's Value is read instead, so both
        // transports deliver their result the same way.
        fillRequest(comms.Device_Value, meter, reg, count, QStringLiteral("F"), 4);
        if (serial(address))
            comms.getValue(comms.Device_Value);
        else
            comms.getValuesIP(comms.Device_Value);
        return comms.Device_Value[0].Value;
    };
    // Flow is one register at 0, cut to int; usage is two registers from 1, widened to qint64.
    form.Hooks.readFlow = [read](const QString& address, int meter) {
        return int(read(address, meter, 0, 1));
    };
    form.Hooks.readUsage = [read](const QString& address, int meter) {
        return qint64(read(address, meter, 1, 2));
    };
    form.Hooks.renumber = [&ctx, &comms](const QString& address, int newNumber) {
        return writeMeterNumber(ctx, comms, address, newNumber);
    };
    form.Hooks.setUpAdapter = [&ctx](const QString& address, const QString& parity) {
        return DoTelnet(ctx, address, parity);
    };
    // The address is read at each call, so a change in the configuration window is seen by the
    // next test.
    form.Hooks.pcAddress = [&config] { return config.PCIPAddress; };
}
