/*
 * Starts meter-sim and reads its standard output up to a "ready" line, recording each announced
 * endpoint, then connects to the control socket at the path it passed on the command line. Every
 * line read is kept in seen_, which waitForLine searches first and diagnostics replays. The
 * destructor calls terminate, which only reports the exit code once the process has stopped.
 */
#include "sim/support/MeterSimProcess.h"

#include "support/TestPaths.h"

#include <QDeadlineTimer>
#include <QHash>

#include <gtest/gtest.h>

#include <csignal>

QString loopbackForThisTest(int k) {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString name =
        test ? QString::fromLatin1(test->test_suite_name()) + '.' + test->name() : QString();
    // k is scaled by 7919 and added, so each k of one test gives a different hash; with no test
    // running the name is empty.
    const uint h = qHash(name) + uint(k) * 7919u;
    // Both bytes land in 1..250; for h = 1000 the address is 127.1.1.5.
    return QStringLiteral("127.1.%1.%2").arg(h % 250 + 1).arg((h / 250) % 250 + 1);
}

QString MeterSimProcess::binary() {
    return buildBinary("meter-sim");
}

MeterSimProcess::MeterSimProcess(const QStringList& arguments) {
    const QString controlPath = dir_.filePath("control");
    process_.start(binary(), arguments + QStringList{"--control", controlPath});
    if (!process_.waitForStarted(10000)) return;
    QString line;
    // Ends on "ready", on 10 s without a full line, or when the process stops; ready_ stays false
    // in the last two cases.
    while (readLine(line, 10000)) {
        if (line == "ready") {
            ready_ = true;
            break;
        }
        const QStringList parts = line.split(' ');
        if (parts.size() >= 3) endpoints_.insert(parts[0] + ' ' + parts[1], parts.mid(2).join(' '));
    }
    if (ready_) {
        control_.connectToServer(controlPath);
        ready_ = control_.waitForConnected(10000);
    }
}

MeterSimProcess::~MeterSimProcess() {
    terminate();
}

QString MeterSimProcess::diagnostics() const {
    // Reading standard error consumes it, so a later call shows only what came since.
    return seen_.join('\n') + '\n' +
           QString::fromLocal8Bit(const_cast<QProcess&>(process_).readAllStandardError());
}

QString MeterSimProcess::endpoint(const QString& kind, const QString& name) const {
    return endpoints_.value(kind + ' ' + name);
}

bool MeterSimProcess::readLine(QString& line, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    while (!process_.canReadLine()) {
        if (process_.state() != QProcess::Running || deadline.hasExpired()) return false;
        process_.waitForReadyRead(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())));
    }
    line = QString::fromLocal8Bit(process_.readLine()).trimmed();
    seen_ << line;
    return true;
}

QString MeterSimProcess::command(const QString& line) {
    control_.write((line + '\n').toUtf8());
    control_.flush();
    const QDeadlineTimer deadline(10000);
    while (!control_.canReadLine() && !deadline.hasExpired())
        control_.waitForReadyRead(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())));
    // With no answer in 10 s this reads nothing and returns an empty string.
    return QString::fromUtf8(control_.readLine()).trimmed();
}

QString MeterSimProcess::waitForLine(const QString& prefix, int timeoutMs) {
    for (const QString& l : seen_) {
        if (l.startsWith(prefix)) return l;
    }
    QString line;
    const QDeadlineTimer deadline(timeoutMs);
    while (readLine(line, static_cast<int>(std::max<qint64>(0, deadline.remainingTime())))) {
        if (line.startsWith(prefix)) return line;
    }
    return QString();
}

int MeterSimProcess::terminate() {
    if (process_.state() == QProcess::NotRunning)
        return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
    // The control connection is dropped first; after 10 s without an exit the process is killed
    // and -1 returned.
    control_.abort();
    ::kill(static_cast<pid_t>(process_.processId()), SIGTERM);
    if (!process_.waitForFinished(10000)) {
        process_.kill();
        process_.waitForFinished(10000);
        return -1;
    }
    return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
}
