// meter-sim: serves a simulated meter network until SIGTERM, SIGINT or "quit".

#include "sim/Simulator.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace {
int signalPipe[2] = {-1, -1};

// Only a write is safe inside a signal handler; the event loop does the rest.
void onSignal(int) {
    const char b = 1;
    [[maybe_unused]] const ssize_t n = ::write(signalPipe[1], &b, 1);
}

void printLine(const QString& line) {
    std::fprintf(stdout, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stdout);
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QString message;
    bool help = false;
    const auto options = parseSimOptions(app.arguments().mid(1), &message, &help);
    if (!options) {
        std::fprintf(help ? stdout : stderr, "%s\n", message.toLocal8Bit().constData());
        return help ? 0 : 2;
    }
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0) return 1;
    QSocketNotifier signalNotifier(signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&signalNotifier, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGINT, &sa, nullptr);
    ::signal(SIGPIPE, SIG_IGN);

    Simulator sim(*options);
    QObject::connect(&sim, &Simulator::quitRequested, &app, &QCoreApplication::quit);
    QObject::connect(&sim, &Simulator::report, &app, printLine);
    if (!sim.start(&message)) {
        std::fprintf(stderr, "meter-sim: %s\n", message.toLocal8Bit().constData());
        return 1;
    }
    for (const QString& line : sim.endpoints())
        printLine(line);
    printLine(QStringLiteral("ready"));
    return app.exec(); // the simulator's destructor closes the ptys and removes their links
}
