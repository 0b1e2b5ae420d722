#pragma once
// A private PulseAudio server with one null sink, started by a test so that the program's
// sounds really play (to nothing audible) and each sound can be seen as a stream on it.

#include "support/TempDir.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>

class SoundServer {
public:
    SoundServer() {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", dir_.path());
        env.insert("XDG_RUNTIME_DIR", dir_.path());
        server_.setProcessEnvironment(env);
        server_.setProcessChannelMode(QProcess::MergedChannels);
        server_.start("pulseaudio",
                      {"-n", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit",
                       "--load=module-null-sink sink_name=null",
                       "--load=module-native-protocol-unix auth-anonymous=1 socket=" + socket()});
        server_.waitForStarted();
        const QDeadlineTimer deadline(10000);
        while (!deadline.hasExpired() && server_.state() == QProcess::Running && !answers())
            server_.waitForFinished(50);
    }
    ~SoundServer() {
        server_.terminate();
        if (!server_.waitForFinished(5000)) server_.kill();
    }
    bool ready() { return server_.state() == QProcess::Running && answers(); }
    QString output() { return QString::fromLocal8Bit(server_.readAll()); }
    // The value of PULSE_SERVER for a program that should play here.
    QString address() const { return "unix:" + socket(); }
    // The streams playing now (one per sound), by their numbers.
    QStringList streams() const {
        QStringList ids;
        for (const QString& line : pactl({"list", "short", "sink-inputs"}).split('\n'))
            if (!line.isEmpty()) ids << line.section('\t', 0, 0);
        return ids;
    }

private:
    QString socket() const { return dir_.file("native"); }
    bool answers() const { return pactl({"info"}).contains("Server Name"); }
    QString pactl(const QStringList& args) const {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("PULSE_SERVER", address());
        p.setProcessEnvironment(env);
        p.start("pactl", args);
        p.waitForFinished(5000);
        return QString::fromLocal8Bit(p.readAllStandardOutput());
    }

    TempDir dir_;
    QProcess server_;
};
