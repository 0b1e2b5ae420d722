/*
 * Runs a private mosquitto broker for tests from its own temporary folder. start calls prepare
 * once, while port_ is still 0: prepare picks a free port on the address, makes the password file,
 * makes certificates when TLS is asked for, and writes mosquitto.conf. A later start after stop
 * reuses that port and configuration. start then polls with TCP until the broker accepts
 * connections, and stop ends it with SIGTERM, or with a kill after 15 seconds. Output from the
 * helper tools collects in output_, and log shows it ahead of the broker's own broker.log.
 * settingsFor turns a broker into MqttSettings that point at it.
 */
#include "publish/support/MosquittoBroker.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <csignal>
#include <unistd.h>

namespace {
// Succeeds only when the program exits normally with code 0 within 30 seconds; a program that
// cannot start fails the wait. Its merged output is appended even when the call fails, so log can
// show why.
bool run(const QString& program, const QStringList& args, QByteArray* output) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    const bool ok =
        p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (output) *output += p.readAll();
    return ok;
}

// A key and a certificate signed by the CA in dir (self-signed when ca is empty).
bool certificate(const QDir& dir, const QString& name, const QString& subject, const QString& ca,
                 const QString& ipAddress, QByteArray* output) {
    // Each key is a new unencrypted P-256 EC key written to name.key.
    const QStringList key{"-newkey",
                          "ec",
                          "-pkeyopt",
                          "ec_paramgen_curve:prime256v1",
                          "-nodes",
                          "-keyout",
                          dir.filePath(name + ".key")};
    // With no CA given, one req -x509 call writes a self-signed certificate valid for two days.
    if (ca.isEmpty())
        return run(
            "openssl",
            QStringList{"req", "-x509"} + key +
                QStringList{"-out", dir.filePath(name + ".crt"), "-days", "2", "-subj", subject},
            output);
    // The extension file puts the address in subjectAltName as an IP, so that clients connecting
    // by IP can match the server certificate.
    QFile ext(dir.filePath(name + ".ext"));
    if (!ext.open(QIODevice::WriteOnly)) return false;
    ext.write("subjectAltName=IP:" + ipAddress.toUtf8() + "\n");
    ext.close();
    // Two steps: a signing request, then a signature with the CA's key. -CAcreateserial creates
    // the CA's serial file on first use.
    return run("openssl",
               QStringList{"req"} + key +
                   QStringList{"-out", dir.filePath(name + ".csr"), "-subj", subject},
               output) &&
           run("openssl",
               {"x509", "-req", "-in", dir.filePath(name + ".csr"), "-CA",
                dir.filePath(ca + ".crt"), "-CAkey", dir.filePath(ca + ".key"), "-CAcreateserial",
                "-out", dir.filePath(name + ".crt"), "-days", "2", "-extfile", ext.fileName()},
               output);
}
} // namespace

MosquittoBroker::MosquittoBroker(const Options& options) : options_(options) {
    process_.setProcessChannelMode(QProcess::MergedChannels);
    // Append mode keeps the log of an earlier run when the same broker is started again.
    process_.setStandardOutputFile(QDir(dir_.path()).filePath("broker.log"), QIODevice::Append);
}

MosquittoBroker::~MosquittoBroker() {
    stop();
}

// Port 0 lets the system choose a port. The probe closes when it goes out of scope, and the number
// is returned; 0 means listening on the address failed.
quint16 MosquittoBroker::freePort(const QString& address) {
    QTcpServer probe;
    if (!probe.listen(QHostAddress(address), 0)) return 0;
    return probe.serverPort();
}

QString MosquittoBroker::caFile() const {
    return QDir(dir_.path()).filePath("ca.crt");
}

QString MosquittoBroker::otherCaFile() const {
    return QDir(dir_.path()).filePath("other-ca.crt");
}

// A missing broker.log leaves only the tool output.
QString MosquittoBroker::log() {
    QFile f(QDir(dir_.path()).filePath("broker.log"));
    return QString::fromUtf8(output_ + (f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray()));
}

bool MosquittoBroker::prepare() {
    const QDir dir(dir_.path());
    port_ = freePort(options_.address);
    if (port_ == 0) {
        output_ += "no free port on " + options_.address.toUtf8() + "\n";
        return false;
    }
    if (!run("mosquitto_passwd",
             {"-c", "-b", dir.filePath("passwords"), options_.user, options_.password}, &output_))
        return false;
    // Anonymous clients are refused, so a client needs the one user and password written above.
    // Persistence keeps the broker's state in its own folder.
    QStringList conf{QString("listener %1 %2").arg(port_).arg(options_.address),
                     "allow_anonymous false",
                     "password_file " + dir.filePath("passwords"),
                     "persistence true",
                     "persistence_location " + dir.path() + "/",
                     "max_queued_messages 100000", // for a subscriber away a whole run
                     "log_dest stderr",
                     "log_type error",
                     "log_type warning",
                     "log_type notice",
                     "log_type information"};
    // Run as root (CI), mosquitto would otherwise drop to a user that cannot read this folder.
    if (::geteuid() == 0) conf << "user root";
    // Both CAs are self-signed, and the server certificate is signed by "ca" only. "other-ca" is
    // reached only through otherCaFile.
    if (options_.tls) {
        if (!certificate(dir, "ca", "/CN=Corvane Test CA", {}, {}, &output_) ||
            !certificate(dir, "other-ca", "/CN=Some Other CA", {}, {}, &output_) ||
            !certificate(dir, "server", "/CN=" + options_.address, "ca", options_.address,
                         &output_))
            return false;
        conf << "cafile " + dir.filePath("ca.crt") << "certfile " + dir.filePath("server.crt")
             << "keyfile " + dir.filePath("server.key");
    }
    QFile f(dir.filePath("mosquitto.conf"));
    if (!f.open(QIODevice::WriteOnly)) return false;
    f.write(conf.join('\n').toUtf8() + '\n');
    return true;
}

bool MosquittoBroker::start() {
    // Calling start on a broker that is already running does nothing and succeeds.
    if (running()) return true;
    if (port_ == 0 && !prepare()) return false;
    process_.start("mosquitto", {"-c", QDir(dir_.path()).filePath("mosquitto.conf")});
    if (!process_.waitForStarted(10000)) return false;
    // Each connection attempt waits up to 200 ms, for at most 15 seconds in all. The loop ends
    // early once the process has exited, and that returns false.
    const QDeadlineTimer deadline(15000);
    while (!deadline.hasExpired() && running()) {
        QTcpSocket probe;
        probe.connectToHost(options_.address, port_);
        if (probe.waitForConnected(200)) return true;
        process_.waitForFinished(20); // lets a broker that failed at once be seen as ended
    }
    return false;
}

void MosquittoBroker::stop() {
    // SIGTERM gives mosquitto the chance to shut down cleanly. A broker still alive after 15
    // seconds is killed.
    if (!running()) return;
    ::kill(static_cast<pid_t>(process_.processId()), SIGTERM);
    if (!process_.waitForFinished(15000)) {
        process_.kill();
        process_.waitForFinished();
    }
}

// TLS and caFile stay at their defaults, so these settings suit a broker with plain connections.
MqttSettings settingsFor(const MosquittoBroker& broker, const QString& topic) {
    MqttSettings s;
    s.host = broker.options().address;
    s.port = broker.port();
    s.topic = topic;
    s.userName = broker.options().user;
    s.password = broker.options().password;
    return s;
}
