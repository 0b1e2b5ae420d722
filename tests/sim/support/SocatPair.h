#pragma once
// Two linked pseudo-terminals made by socat: bytes written to one end come out of the
// other, as over a null-modem cable.

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

class SocatPair {
public:
    SocatPair();
    ~SocatPair();
    bool ready() const { return ready_; }
    QString a() const { return dir_.filePath("a"); } // the program's end
    QString b() const { return dir_.filePath("b"); } // the peer's end
    // Ends socat: both lines hang up.
    void stop();

private:
    QTemporaryDir dir_;
    QProcess socat_;
    bool ready_ = false;
};

// Raw access to a pty end for tests that play the meter by hand.
class RawLine {
public:
    explicit RawLine(const QString& path);
    ~RawLine();
    bool isOpen() const { return fd_ >= 0; }
    void write(const QByteArray& bytes);
    // Waits up to timeoutMs for count bytes; returns what came.
    QByteArray read(int count, int timeoutMs);

private:
    int fd_ = -1;
};
