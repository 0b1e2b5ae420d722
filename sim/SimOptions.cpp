/*
 * Turns the simulator's command line into a SimOptions with QCommandLineParser, keeping each
 * field's default from SimOptions unless its option is given. String and list options are copied
 * straight across; the numeric ones go through one table so that each gets the same check and the
 * same error. Nothing is returned on a parse error, on --help, on a non-numeric number, or when no
 * meters can be known. In each of those cases the message is set, and helpShown is true only for
 * --help.
 */
#include "sim/SimOptions.h"

#include <QCommandLineParser>

namespace {
// Appended to the parser's own help text, so --help shows the options followed by the register
// map, the fault kinds, the control commands and the output format.
const char* const Epilog = R"(
Meters answer, for their MPID's library row, the value request (the flow in tenths,
or the flow / 10 as a float for two registers not "F"), the cumulative request (the usage
total) and the identification request (the row's identification code); and on every meter
input register 0 (flow in tenths), 1-2 (usage, low half first), 3 (flow units in the high
byte, from the row's units: scfm 0, NM3Min 1, NM3Hr 2), holding register 124 (parity,
writable) and 126 (the meter number; written through address 247 while the meter's button
is held, which also renumbers the meter). Unknown registers give exception 2, unknown
functions exception 1; a meter number nobody has stays silent.

Values follow a seeded curve: at step k the flow is base + a triangle wave (period 240
steps, 5.0 units either side), base and phase drawn from the seed, the adapter and the
meter number; the usage totals the flow as a flow per minute over one-second steps (it
adds the flow in tenths / 600 per step). The clock advances one step every
--step-ms ms; with --step-ms 0 it stays at --start-step (tests use "get" to read the values
a meter holds).

Faults, per meter (--fault ADAPTER:METER:KIND[:ARG], or the control command "fault"):
  none            answer normally
  delay MS        answer after MS ms
  noreply         stay silent
  badcrc          serial and RTU: corrupt CRC; TCP: the adapter drops the reply (silence)
  wrongfn         reply with function code + 1
  exception [C]   exception reply with code C (default 4)
  wrongunit       reply under meter number + 1
  stale           TCP: echo the previous transaction number; serial and RTU: send the
                  previous frame
  nan             two-register replies carry the float NaN 7F C0 00 00
  garbage         a reply of the right length whose bytes make no frame
  short           one register fewer than asked for
  cut             half the reply; on TCP the connection then closes
  flaky [S]       answer for S clock steps, stay silent for the next S, and so on (default 30)
The adapter going away is the control command "gone ADAPTER" ("back ADAPTER" restores
it): a pty hangs up and its link disappears, a TCP adapter stops listening.
With --one-request-at-a-time a network adapter carries one request at a time, as the one
RS-485 line behind a serial-to-Ethernet adapter does: a reply, on whichever connection, goes
out only after the reply before it on that adapter, plus its own delay (a request nobody
answers holds no line). Without it, each request is answered as if it had a line of its own.

Control socket (--control PATH): one command per line, each answered by one line that
starts "ok" or "error":
  fault ADAPTER METER KIND [ARG]
  gone ADAPTER | back ADAPTER
  button ADAPTER METER on|off
  set ADAPTER METER FN REG VALUE     override a register (FN 3 holding, 4 input)
  flap ADAPTER METER LOW HIGH [N]    the flow (tenths) LOW and HIGH in turn, one per read
                                     of the value request, N reads, then HIGH for good
  get ADAPTER METER FN REG           ok VALUE
  count ADAPTER METER                ok REQUESTS REPLIES
  asked ADAPTER                      ok NUMBERS asked, present or not, in order, once each
  connections ADAPTER                ok CONNECTIONS a network adapter accepted
  close-after-reply ADAPTER on|off   the network adapter ends each connection after a reply
  step [K]                           freeze the clock at step K; without K: ok STEP
  sms-reply [TEXT] | sms-status CODE | sms-last
  sms-silent on|off                  take messages but never answer them
  telnet ADDRESS                     ok KEYS of the last set-up session
  quit

Output: one line per endpoint ("pty COMn SLAVE [LINK]", "tcp ADDRESS PORT",
"telnet ADDRESS PORT", "sms ADDRESS PORT", "control PATH"), then "ready". Set-up
sessions print "telnet-session ADDRESS KEYS". SIGTERM or SIGINT stop it cleanly.
)";

// Decimal only, unlike the control-command parser. On failure QString::toInt leaves 0 in v, but
// the caller stops before that value is used.
bool toInt(const QString& text, int& v) {
    bool ok = false;
    v = text.toInt(&ok);
    return ok;
}
} // namespace

std::optional<SimOptions> parseSimOptions(const QStringList& arguments, QString* message,
                                          bool* helpShown) {
    QCommandLineParser p;
    p.setApplicationDescription(
        QStringLiteral("meter-sim: a simulated network of meters for Corvane"));
    const QCommandLineOption help({"h", "help"}, "Show this help.");
    const QCommandLineOption library("library", "Meter library (CVML.txt).", "file");
    const QCommandLineOption config("config",
                                    "Adapters and meters (AdConfig.txt); needs --library.", "file");
    const QCommandLineOption meter(
        "meter",
        "A meter: ADAPTER:NUMBER[:MPID], ADAPTER being COMn or an IPv4 address; repeatable.",
        "entry");
    const QCommandLineOption fault("fault", "A fault: ADAPTER:METER:KIND[:ARG]; repeatable.",
                                   "entry");
    const QCommandLineOption tcpPort(
        "tcp-port", "Modbus/TCP port of every network adapter (0: a free one). Default 502.", "n");
    const QCommandLineOption rtu(
        "rtu",
        "The network adapter at this address passes RTU frames through unchanged, as adapter "
        "type RTU in AdConfig.txt does (repeatable).",
        "address");
    const QCommandLineOption oneRequest(
        "one-request-at-a-time",
        "Each network adapter answers one request at a time, the next after the last reply.");
    const QCommandLineOption ptyLink(
        "pty-link", "Link the pty of adapter COMn at PREFIX followed by n.", "prefix");
    const QCommandLineOption telnetPort(
        "telnet-port", "NET485 set-up port (0: a free one, -1: none). Default 9999.", "n");
    const QCommandLineOption telnetVersion(
        "telnet-version", "Firmware version in the set-up greeting. Default 3.3.", "v");
    const QCommandLineOption telnetIdle(
        "telnet-idle-ms", "The greeting connection closes after this idle time. Default 1000.",
        "ms");
    const QCommandLineOption telnetLog(
        "telnet-log", "Append each set-up session's keystrokes to this file.", "file");
    const QCommandLineOption smsPort(
        "sms-port", "Run the SMS gateway stand-in on this port (0: a free one).", "n");
    const QCommandLineOption smsAddress(
        "sms-address", "Address of the SMS gateway stand-in. Default 127.0.0.1.", "address");
    const QCommandLineOption smsLog(
        "sms-log", "Append each message body (password masked) to this file.", "file");
    const QCommandLineOption control("control", "Control socket path (commands below).", "path");
    const QCommandLineOption seed("seed", "Seed of the value curves. Default 1.", "n");
    const QCommandLineOption stepMs(
        "step-ms", "Milliseconds per step of the simulated clock (0: frozen). Default 1000.", "ms");
    const QCommandLineOption startStep("start-step", "Step the clock starts at. Default 0.", "k");
    p.addOptions({help,       library, config,     meter,         fault,      tcpPort,   rtu,
                  oneRequest, ptyLink, telnetPort, telnetVersion, telnetIdle, telnetLog, smsPort,
                  smsAddress, smsLog,  control,    seed,          stepMs,     startStep});
    *helpShown = false;
    // The parser treats the first element as the program name, so one is put in front; without it
    // the first real argument would be dropped. Unknown options and missing option values make
    // parse fail here.
    if (!p.parse(QStringList{QStringLiteral("meter-sim")} + arguments)) {
        *message = p.errorText();
        return std::nullopt;
    }
    // Checked before any validation, so --help succeeds even without meters or with bad numbers.
    if (p.isSet(help)) {
        *helpShown = true;
        *message = p.helpText() + QString::fromLatin1(Epilog);
        return std::nullopt;
    }
    SimOptions o;
    o.library = p.value(library);
    o.config = p.value(config);
    o.meters = p.values(meter);
    o.faults = p.values(fault);
    o.ptyLink = p.value(ptyLink);
    o.oneRequestAtATime = p.isSet(oneRequest);
    o.rtuAdapters = p.values(rtu);
    // No default value is registered with the parser, so value() of an unset option is empty;
    // isSet keeps the SimOptions default ("3.3" here, the loopback address for --sms-address).
    o.telnetVersion = p.isSet(telnetVersion) ? p.value(telnetVersion) : o.telnetVersion;
    o.telnetLog = p.value(telnetLog);
    o.smsAddress = p.isSet(smsAddress) ? p.value(smsAddress) : o.smsAddress;
    o.smsLog = p.value(smsLog);
    o.control = p.value(control);
    // Binds an option to the int it fills. The seed (quint32) and the start step (qint64) go
    // through the int locals below and are copied back afterwards, so they are read within int
    // range: --seed -1 becomes 4294967295.
    struct Number {
        const QCommandLineOption& option;
        int& target;
    };
    int seedValue = static_cast<int>(o.seed);
    int start = 0;
    for (const Number& n :
         {Number{tcpPort, o.tcpPort}, Number{telnetPort, o.telnetPort},
          Number{telnetIdle, o.telnetIdleMs}, Number{smsPort, o.smsPort}, Number{seed, seedValue},
          Number{stepMs, o.stepMs}, Number{startStep, start}}) {
        // An unset option leaves its target at the default. The first bad value ends parsing,
        // reported under the option's first name, e.g. "not a number: --tcp-port abc".
        if (p.isSet(n.option) && !toInt(p.value(n.option), n.target)) {
            *message = QStringLiteral("not a number: --%1 %2")
                           .arg(n.option.names().constFirst(), p.value(n.option));
            return std::nullopt;
        }
    }
    o.seed = static_cast<quint32>(seedValue);
    o.startStep = start;
    // The library is needed to resolve the meters that --config names.
    if (!o.config.isEmpty() && o.library.isEmpty()) {
        *message = QStringLiteral("--config needs --library");
        return std::nullopt;
    }
    // Either a config or at least one --meter is required; --library alone fails here.
    if (o.config.isEmpty() && o.meters.isEmpty()) {
        *message = QStringLiteral("no meters: give --library and --config, or --meter");
        return std::nullopt;
    }
    return o;
}
