#pragma once
// A connection to a network adapter in Modbus/TCP: a non-blocking IPv4 socket. Adapters
// are named by their address, so no name lookup can block; a request is one small write
// that leaves at once.

#include "comms/Channel.h"

class TcpChannel : public Channel {
public:
    TcpChannel(QString host, quint16 port) : host_(std::move(host)), port_(port) {}
    ~TcpChannel() override { close(); }

    Opening open() override;
    bool finishOpen() override;
    void close() override;
    bool isOpen() const override { return fd_ >= 0 && connected_; }
    const OpenFault& fault() const override { return fault_; }
    CommsError openError() const override { return CommsError::Unreachable; }
    int descriptor() const override { return fd_; }
    bool readyForRequest() override;
    bool reconnects() const override { return true; }
    CommsError send(QByteArrayView request) override;
    CommsError receive(QByteArray& into) override;

private:
    QString host_;
    quint16 port_;
    OpenFault fault_; // a lost connection is told by the network reports, not here
    int fd_ = -1;
    bool connected_ = false;
};
