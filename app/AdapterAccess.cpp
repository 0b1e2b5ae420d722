/*
 * Opens, reads and closes an adapter by its AdType: "TCP" and "COM" go through the comms form,
 * anything else only checks for OtherMeters.txt. open records the connection in the model and
 * close uses those recorded values, so a close pairs with the last open.
 */
#include "app/AdapterAccess.h"

#include "comms/SerialLibrary.h"
#include "comms/ZLMLoggerCoreForm.h"

#include <QFileInfo>

int adapterPort(const Ad& ad) {
    // Three characters from index 8, trimmed: " 5 " gives 5, so port 4; text that is no number
    // gives -1.
    return ad.AddressEntry.mid(8, 3).trimmed().toInt() - 1;
}

bool AdapterAccess::open(const Ad& ad) {
    Model& m = ctx_.m;
    m.COMTCP = ad.AdType;
    if (ad.AdType == QStringLiteral("TCP")) {
        m.IPAddress = ad.address();
        return comms_.ConnectToIP(m.IPAddress);
    }
    if (ad.AdType == QStringLiteral("COM")) {
        m.Port = adapterPort(ad);
        return comms_.ConnectToPort(m.Port);
    }
    return QFileInfo::exists(m.userFile(QStringLiteral("OtherMeters.txt")));
}

void AdapterAccess::close(const Ad& ad) {
    if (ad.AdType == QStringLiteral("TCP"))
        comms_.DisConnectIP(ctx_.m.IPAddress);
    else if (ad.AdType == QStringLiteral("COM"))
        SioDone(ctx_.m.Port);
}

double AdapterAccess::read(const Ad& ad) {
    TDevice_Value& dv = comms_.Device_Value[0];
    if (ad.AdType == QStringLiteral("COM"))
        comms_.getValue(comms_.Device_Value);
    else if (ad.AdType == QStringLiteral("TCP"))
        comms_.getValuesIP(comms_.Device_Value);
    else
        return NoValue;
    if (dv.NumFormat == QStringLiteral("E")) return dv.ValSingle;
    return dv.Value;
}

void fillRequest(std::vector<TDevice_Value>& Device_Value, int device, int reg1, int regCount,
                 const QString& numFormat, int fnCode) {
    Device_Value.resize(1);
    TDevice_Value& dv = Device_Value[0];
    dv.Device = device;
    dv.Reg1 = reg1;
    dv.RegCount = regCount;
    dv.NumFormat = numFormat;
    dv.FnCode = fnCode;
    dv.Value = NoValue;
    dv.ValSingle = NoValueSingle;
}
