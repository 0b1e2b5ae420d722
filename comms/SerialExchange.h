#pragma once
// Moving one request and its reply over an open serial port: the RS-485 transmitter
// switched by RTS around the request, the reply collected byte by byte against one
// deadline while the thread sleeps in poll(2).

#include "comms/CommsError.h"

#include <QByteArray>
#include <QDeadlineTimer>

// Discards what is waiting, raises RTS, sends, waits for the line to drain when more
// than one byte is still queued, pauses 1 ms for the last stop bit, drops RTS.
CommsError sendSerialRequest(int Port, QByteArrayView request);

// Collects exactly Count bytes into Reply before the deadline. On Timeout or LineDown,
// Reply holds what did arrive.
CommsError receiveSerialReply(int Port, int Count, const QDeadlineTimer& deadline,
                              QByteArray& Reply);
