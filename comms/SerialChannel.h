#pragma once
// A COM port with meters on RS-485, through the serial library: opened for this program
// alone at the site's bit rate with the system's parity and stop bits, the transmitter
// switched by RTS around each request, a reply collected byte by byte against one deadline
// while the thread sleeps in poll(2). Closed when the channel goes.

#include "comms/Channel.h"

struct SerialLine {
    QString device;   // the device behind "COMn"
    int port = 0;     // the serial library's number of COMn (COM1 is 0)
    int baud = 9600;  // the bit rate of baud code 5
    int parity = 0;   // 0 none, 1 odd, 2 even
    int stopBits = 2; // 2 for two; 1, and the 0 of old files, for one
    QString named;    // the port with what was tried, as an opening message names it
};

class SerialChannel : public Channel {
public:
    explicit SerialChannel(SerialLine line) : line_(std::move(line)) {}
    ~SerialChannel() override;

    CommsError open() override;
    const OpenFault& fault() const override { return fault_; }
    // Discards what is waiting (a reply that came after an earlier deadline), raises RTS,
    // sends, waits for the line to drain when more than one byte is still queued, pauses
    // 1 ms for the last stop bit, drops RTS. No deadline: the line takes what it is given.
    CommsError send(QByteArrayView request, const QDeadlineTimer& deadline) override;
    CommsError receive(int count, const QDeadlineTimer& deadline, QByteArray& out) override;

private:
    SerialLine line_;
    OpenFault fault_;
    bool open_ = false;
};
