#pragma once
// A network adapter spoken to in Modbus/TCP: a connection within the connect time-out when
// the link opens, and a fresh one for every request (adapters take one short request per
// connection), each reply awaited for the read time-out. A search of many numbers may keep
// the connection instead.

#include "comms/CommsReports.h"
#include "comms/MeterLink.h"

#include <QDeadlineTimer>

#include <memory>

class TcpClient;

// The transaction numbers shared by every network adapter: the next one to send (0 to 255)
// and the one the last reply echoed.
struct TcpTransactions {
    int next = 0;
    int returned = 0;
};

class TcpLink : public MeterLink {
public:
    TcpLink(AppContext& ctx, CommsReports& reports, TcpTransactions& numbers,
            AdapterAddress address, LinkTimeouts timeouts);
    ~TcpLink() override;

    double read(TDevice_Value& request) override;
    // Function 6, whose reply is the request's echo.
    int writeRegister(int meter, int reg, int value) override;
    int replyTimeoutMs() const override;
    // Every request over the one connection, made again only when the adapter has closed it.
    void keepConnection() override { keep_ = true; }

private:
    // A reading, or a function-6 write (FnCode 6, the value to write in Value), into the
    // record.
    void exchange(TDevice_Value& dv);
    bool connect();
    // Sends the request and reads its reply into header and body (on a kept connection,
    // passing over late replies to earlier requests): what failed, if anything; wrote says
    // whether the request went out.
    CommsError ask(QByteArrayView request, const QDeadlineTimer& deadline, QByteArray& header,
                   QByteArray& body, bool& wrote);
    QString bytesText(QByteArrayView bytes) const;
    // Takes the value of a reply the check found good (a write's echo gives the value
    // written); false for a register layout the program does not read. source: the meter
    // as its outage messages name it.
    bool takeReply(TDevice_Value& dv, const QString& source, QByteArrayView request,
                   QByteArrayView body, int written);
    void report64000(const TDevice_Value& dv, QByteArrayView sent, QByteArrayView body,
                     int expected);
    void reportLength(const QString& source, const TDevice_Value& dv, int expected, int returned);

    AppContext& ctx_;
    CommsReports& reports_;
    TcpTransactions& numbers_;
    LinkTimeouts timeouts_;
    std::unique_ptr<TcpClient> client_;
    bool keep_ = false;
};
