#pragma once
// A COM port with meters on RS-485, through the serial library: opened for this program
// alone at the site's bit rate with the system's parity and stop bits, the transmitter
// switched by RTS around each request. Closed when the channel goes.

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
    ~SerialChannel() override { close(); }

    Opening open() override;
    void close() override;
    bool isOpen() const override { return open_; }
    const OpenFault& fault() const override { return fault_; }
    CommsError openError() const override { return error_; }
    int descriptor() const override;
    bool readyForRequest() override;
    // Raises RTS, sends, and on a line whose RTS switches waits for the last byte to leave
    // (a few milliseconds) before dropping it: the meter answers right after.
    CommsError send(QByteArrayView request) override;
    CommsError receive(QByteArray& into) override;

private:
    SerialLine line_;
    OpenFault fault_;
    CommsError error_ = CommsError::None;
    bool open_ = false;
};
