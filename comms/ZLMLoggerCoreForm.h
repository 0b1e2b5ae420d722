#pragma once
// The communications object: opens and closes adapters (serial ports and network
// adapters), reads one meter value per call over either, or from the other-meters file,
// and writes meter registers. A meter exchange never throws: a failed reading is the
// no-value marker, a failed connection a false result, with the messages going through
// WriteErrors. GUI thread only.

#include "base/AppContext.h"
#include "comms/DeviceValue.h"
#include "comms/OutageMessages.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class TcpClient;

class TZLMLoggerCoreForm {
public:
    explicit TZLMLoggerCoreForm(AppContext& ctx);
    ~TZLMLoggerCoreForm();

    // Opens and configures serial port TempPort (0 is COM1) with the model's parity and
    // stop bits. False, with a counted message for the known causes, when it cannot.
    bool ConnectToPort(int TempPort);
    // A new connection to the adapter at IPAddress (port from Corvane.ini, time-out
    // ConnectTO). False after the lost-connection messages when it cannot be reached.
    bool ConnectToIP(const QString& IPAddress);
    // Drops the current connection and opens a fresh one to the same adapter.
    void DisReConnectIP();
    // Closes and frees the current connection, if any. Always true.
    bool DisConnectIP(const QString& IPAddress = QString());

    // Serial reading of Devices[0] on port Port: the value of a one-register reading,
    // else the no-value marker (two-register results are in the record only).
    int getValue(std::vector<TDevice_Value>& Devices);
    // TCP reading, or function-6 write, of Devices[0] through the current adapter.
    void getValuesIP(std::vector<TDevice_Value>& Devices);
    // The value of meter Ads[I].Number[J] from OtherMeters.txt in the user directory, or
    // the no-value marker. When the file cannot be read, fileError (if given) says why.
    float getValuesOTH(int I, int J, QString* fileError = nullptr);
    // Reads the flow units a meter reports (input register 3, high byte) into
    // UnitsSelection: 0 to 2, or -1 when it cannot tell.
    int CheckForUS(int MyMeterNo);
    // Writes Value (0 to 246) into a register over the open serial port Port: Value when
    // the meter echoed the request, else the no-value marker.
    int SetRegister1(int MeterNumber, int RegisterNumber, int Value);

    // The one-element request list every meter exchange fills.
    std::vector<TDevice_Value> Device_Value{1};

    int MessageNo = 0;         // transaction number of the next TCP request, 0 to 255
    int MessageNoReturned = 0; // transaction number the last TCP reply echoed

    // Called after a connection is lost while logging, so the main window comes forward.
    std::function<void()> onConnectionLostWhileLogging;

    // The end of a logging run: how often the messages of outages still open repeated.
    void reportHeldMessages();
    // The end of a search (the automatic scan), whose requests went to numbers that are no
    // meters: what failed then is no outage, and nothing of it is told later.
    void forgetOutages();

private:
    bool openClient(const QString& host, const QString& messageAddress);
    void reportLostConnection(const QString& address);
    QString bytesText(QByteArrayView bytes) const;
    // Takes the value of a reply the check found good (a write's echo gives the value
    // written); false for a register layout the program does not read. source: the meter
    // as its outage messages name it.
    bool takeTcpReply(TDevice_Value& dv, const QString& source, QByteArrayView request,
                      QByteArrayView body, int written);
    // WriteErrors, once per outage of source for each kind of message.
    void writeOnce(const QString& source, const QString& kind, const QString& MyValue,
                   const QString& Msg, int CountIt);
    // The source answered: the messages its outage held back are counted in one line each.
    void sourceAnswered(const QString& source);
    void writeHeld(const std::vector<OutageMessages::Held>& held, const QString& until);
    void report64000(const TDevice_Value& dv, QByteArrayView sent, QByteArrayView body,
                     int expected);
    void reportLength(const QString& source, const TDevice_Value& dv, int expected, int returned);

    AppContext& ctx_;
    std::unique_ptr<TcpClient> Client;
    OutageMessages outages_;
};
