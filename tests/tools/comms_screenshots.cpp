// Pictures of the communications window while a meter on a serial line flaps between answering
// and silence, with real exchanges against meter-sim:
//   comms_screenshots <folder>    writes comms-answering.png, comms-silent.png and
//                                 comms-back.png
#include "tools/CommsForm.h"

#include "comms/ZLMLoggerCoreForm.h"
#include "sim/support/MeterSimProcess.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"
#include "support/TestPlatform.h"

#include <QApplication>
#include <QTest>

#include <cstdio>

namespace {
// Every request in the rounds below is this one read-input request, so the meters differ only in
// whether they answer, fail or stay silent.
ModbusRequest units(int meter) {
    return readingRequest(meter, 3, 1, "F", ModbusFrame::FnReadInput);
}
} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    // Exit code 2 is for a missing folder argument and 1 for a simulator that did not come up; the
    // pictures are only written after both checks pass.
    if (argc < 2) {
        std::fprintf(stderr, "usage: comms_screenshots <folder>\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    TempDir user, links;
    const QString tcp = loopbackForThisTest();
    // The serial line COM2 carries three meters and the TCP address carries two. The TCP port the
    // simulator listens on is read back through tcpPort, so Corvane.ini can only be written after
    // ready().
    MeterSimProcess sim({"--library", sourceFile("data/CVML.txt"), "--meter", "COM2:3:1", "--meter",
                         "COM2:7:1", "--meter", "COM2:12:30", "--meter", tcp + ":5:1", "--meter",
                         tcp + ":6:1", "--tcp-port", "0", "--pty-link", links.file("COM"),
                         "--telnet-port", "-1"});
    if (!sim.ready()) {
        std::fprintf(stderr, "%s\n", qPrintable(sim.diagnostics()));
        return 1;
    }
    user.write("Corvane.ini", {"[SerialPorts]", "COM2=" + links.file("COM2"), "[ModbusTcp]",
                               "Port=" + QString::number(sim.tcpPort(tcp))});
    TestApp app(user.path());
    // Frames stamped as they come, on the real clock.
    ShiftableClock clock;
    // This context is built from the app's model, prompts, events and memo but swaps in a
    // ShiftableClock, so the frames the window shows carry real times.
    AppContext ctx(app.m, app.prompts, clock, app.events, app.memo);
    ctx.site = SiteSettings::load(user.path());
    // The serial and read time-outs are set before any link is made from this model.
    app.m.COMRTO = 300;
    app.m.RTOLI = 300;
    app.m.ConnectTO = 1000;
    TZLMLoggerCoreForm comms(ctx);
    const std::unique_ptr<MeterLink> serial = comms.link(AdapterAddress::parse("COM2", ctx.site));
    const std::unique_ptr<MeterLink> network = comms.link(AdapterAddress::parse(tcp, ctx.site));
    // Meter 6 on the TCP address answers every request with exception 2 for the whole run, so each
    // picture shows an exception reply beside the ordinary answers.
    sim.command("fault " + tcp + " 6 exception 2");
    TCommsForm form(ctx, comms.monitor());
    form.show();
    // Rounds as the logging run asks them: each line's meters in turn, the lines side by side.
    auto rounds = [&](int count) {
        for (int i = 0; i < count; ++i) {
            // left counts the two lines still busy in this round. The serial chain takes it down
            // once k reaches 3, and the TCP pair takes it down after meter 6 has answered.
            int left = 2;
            // next is a std::function so that it can call itself. Each serial request starts only
            // from the previous one's completion callback, which keeps one request at a time on
            // the line while the TCP requests run beside them.
            std::function<void(int)> next = [&](int k) {
                static const int meters[]{3, 7, 12};
                if (k == 3) {
                    --left;
                    return;
                }
                serial->start(units(meters[k]), [&, k](const ModbusResult&) { next(k + 1); });
            };
            next(0);
            network->start(units(5), [&](const ModbusResult&) {
                network->start(units(6), [&](const ModbusResult&) { --left; });
            });
            // When a round is still unfinished after 5000 ms the program only prints a note and
            // goes on to the next round.
            if (!QTest::qWaitFor([&] { return left == 0; }, 5000))
                std::fprintf(stderr, "a round did not end\n");
        }
        // Waiting two refresh periods lets the form redraw with the latest exchanges before a
        // picture is taken.
        QTest::qWait(2 * TCommsForm::RefreshMs);
    };
    auto picture = [&](const QString& name) {
        form.grab().save(out + '/' + name);
        std::printf("saved %s/%s\n", qPrintable(out), qPrintable(name));
    };
    // There are 8 answering rounds, then 5 with meter 7 silent. After that meter 7 comes back,
    // falls silent again and comes back once more, so the last picture follows two outages.
    rounds(8);
    picture("comms-answering.png");
    sim.command("fault COM2 7 noreply");
    rounds(5);
    picture("comms-silent.png");
    sim.command("fault COM2 7 none");
    rounds(3);
    sim.command("fault COM2 7 noreply");
    rounds(2);
    sim.command("fault COM2 7 none");
    rounds(2);
    picture("comms-back.png");
    return 0;
}
