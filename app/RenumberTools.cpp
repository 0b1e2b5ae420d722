/*
 * Fills the renumbering window's hooks with closures that reach the meters through the comms form.
 * Each meter hook keeps the model marked busy for its whole run, chooses serial or network by the
 * address prefix, and records that choice with the port or IP in the model before it connects. The
 * closures hold the model, context, comms form and windows by reference, so all of them must
 * outlive the form's hooks.
 */
#include "app/RenumberTools.h"

#include "app/AdapterAccess.h"
#include "comms/SerialLibrary.h"
#include "comms/ZLMLoggerCoreForm.h"
#include "tools/MeterConfigForm.h"

#include <QWidget>

namespace {
constexpr int RenumberAddress = 247;
constexpr int MeterNumberRegister = 126;

// Marks the tool as busy for the connection routines while it talks to a meter.
class Busy {
public:
    // Raising Logging in the constructor and clearing it in the destructor keeps the flag up on
    // every return path of a hook, early returns included.
    explicit Busy(Model& m) : m_(m) { m_.Logging = true; }
    ~Busy() { m_.Logging = false; }

private:
    Model& m_;
};

bool serial(const QString& address) {
    return address.startsWith(QLatin1String("COM"));
}

// The three characters after "COM" as a zero-based port index: "COM3" gives 3 - 1 = 2, and a tail
// that is not a number gives 0 - 1 = -1.
int portOf(const QString& address) {
    return address.mid(3, 3).toInt() - 1;
}
} // namespace

void provideRenumberTools(TMeterConfigForm& form, AppContext& ctx, TZLMLoggerCoreForm& comms,
                          QWidget& status, QWidget& bars) {
    Model& m = ctx.m;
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
            // Returns 1 for any answer and 0 for none; only the network path can return -1, when
            // the connection fails.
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
        // Over the network the reading is left in the request table, so element 0, filled above,
        // is checked instead of a return value.
        return dv.Value != NoValue ? 1 : 0;
    };
    form.Hooks.write = [&m, &ctx, &comms](const QString& address,
                                          int newNumber) -> std::optional<int> {
        const Busy busy(m);
        if (serial(address)) {
            m.COMTCP = QStringLiteral("COM");
            m.Port = portOf(address);
            comms.ConnectToPort(m.Port);
            comms.SetRegister1(RenumberAddress, MeterNumberRegister, newNumber);
            // The read-back uses a fresh connection to the same port, opened after the write's
            // connection is released.
            SioDone(m.Port);
            comms.ConnectToPort(m.Port);
            fillRequest(comms.Device_Value, RenumberAddress, MeterNumberRegister, 1,
                        QStringLiteral("F"), 3);
            const int readBack = comms.getValue(comms.Device_Value);
            SioDone(m.Port);
            // The read-back is returned as is, so the caller compares it with newNumber itself;
            // nullopt comes only from a failed network connection.
            return readBack;
        }
        m.COMTCP = QStringLiteral("TCP");
        m.IPAddress = address;
        if (!comms.ConnectToIP(address)) {
            ctx.prompts.showMessage(QStringLiteral("Could not connect to ") + address);
            return std::nullopt;
        }
        fillRequest(comms.Device_Value, RenumberAddress, MeterNumberRegister, 1,
                    QStringLiteral("F"), 6);
        // Over the network the new number travels in the request's Value field, and whatever
        // getValuesIP leaves there is returned.
        comms.Device_Value[0].Value = newNumber;
        comms.getValuesIP(comms.Device_Value);
        comms.DisConnectIP(address);
        return int(comms.Device_Value[0].Value);
    };
    // Only the windows that were on screen come back.
    form.Hooks.showStatusWindows =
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
