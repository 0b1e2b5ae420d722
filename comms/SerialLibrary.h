#pragma once
// The serial library: ports named by their zero-based number (COM1 is 0), opened,
// configured, written and read byte by byte. On POSIX it sits on termios; "COMn" is the
// device that Corvane.ini names for it. Every call returns a negative code on failure.
// GUI thread only: the open ports live in one table for the whole program.

#include <QByteArrayView>
#include <QString>

inline constexpr int SioNoSuchPort = -100;  // the device does not exist
inline constexpr int SioAlreadyOpen = -101; // open here, or locked by another program
inline constexpr int SioNoMemory = -102;    // the queues cannot be allocated
inline constexpr int SioOpenFailed = -103;  // any other reason the device cannot be used
inline constexpr int SioNotOpen = -104;     // the port is not open
inline constexpr int SioBadArgument = -105; // a code the library does not know
inline constexpr int SioIoError = -106;     // the device reported an error
inline constexpr int SioNoData = -107;      // SioGetc: nothing waiting

inline constexpr int SioTxEmpty = 4; // SioEvent mask: the transmit queue has drained

// Opens Device (the device behind "COM<Port+1>") as port Port, raw, 9600 8N1 until told
// otherwise, and takes an exclusive lock on it so two programs never talk on one line.
// Baud5 is the bit rate that baud code 5 stands for on this port.
int SioReset(const QString& Device, int Port, int RxQueSize, int TxQueSize, int Baud5 = 9600);
// Whether Device could be opened as SioReset opens it (a serial line nobody else holds);
// 0, or the code SioReset would return. The device is closed again at once.
int SioCheck(const QString& Device);
// Baud code 5 is the rate given to SioReset (the [SerialPorts] Baud of Corvane.ini).
int SioBaud(int Port, int BaudCode);
// Parity 0 none, 1 odd, 2 even; StopBits 0 for one, 2 for two; DataBits 8.
int SioParms(int Port, int Parity, int StopBits, int DataBits);
// 'S' raises RTS (transmitter on), 'C' drops it: 1 when switched. A line without modem
// signals (a pty, some converters) is not an error: 0, and nothing is switched.
int SioRTS(int Port, char Cmd);
// Queues the bytes for sending; returns how many were taken.
int SioPuts(int Port, QByteArrayView bytes);
// With SioTxEmpty, returns once everything queued has been sent.
int SioEvent(int Port, int Mask);
// The next received byte (0-255), or SioNoData at once when none is waiting.
int SioGetc(int Port);
// Discards every received byte not yet taken, so a late reply to an earlier request
// cannot be read as the answer to the next one.
int SioRxClear(int Port);
// The port's descriptor, for waiting until bytes arrive without using the processor.
int SioHandle(int Port);
// 1 when the line reports an error or a hang-up (a USB adapter pulled out), else 0.
int SioHungUp(int Port);
// Closes the port and releases its lock.
int SioDone(int Port);
