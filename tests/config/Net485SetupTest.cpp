// Setting up a NET485 adapter over its Telnet set-up port: the keystroke rules, and the whole
// dialogue against meter-sim's set-up port and against adapters that misbehave.
#include "config/Net485Setup.h"

#include "sim/support/MeterSimProcess.h"
#include "support/OddAdapter.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"
#include "support/TestPlatform.h"

#include <QElapsedTimer>
#include <QLocale>

#include <gtest/gtest.h>

namespace {
const QStringList kHeader{"header one", "header two"};

// Each script line adds keys and a record part: "cr" adds a carriage return to the keys and " : "
// to the record, "NOE" adds the parity's first letter, "Stop" adds the stop-bit count, and any
// other line adds its first character to both.
TEST(Net485Keystrokes, ScriptLinesBecomeKeysWithTheParityAndStopBits) {
    struct Case {
        QStringList lines;
        QString parity;
        int stopBits;
        QByteArray keys;
        QString record;
    };
    // The first case traced: cr, cr give "\r\r" and " :  : ", NOE with Even gives E, Stop gives 2,
    // then 9 and a closing cr, so the keys are "\r\rE29\r" and the record " :  : E29 : ". An empty
    // script gives empty keys and record and no error.
    const Case cases[] = {
        {{"cr", "cr", "NOE", "Stop", "9", "cr"}, "Even", 2, "\r\rE29\r", " :  : E29 : "},
        {{"cr", "NOE", "Stop"}, "Odd", 1, "\rO1", " : O1"},
        {{"NOE", "Stop"}, "None", 2, "N2", "N2"},
        // Tested in order: "cr" first, then "NOE", then "Stop"; otherwise the first character.
        {{"crNOE", "NOEStop", "Stop here", "97", "x"}, "Even", 1, "\rE19x", " : E19x"},
        {{}, "Even", 2, "", ""},
    };
    // Each expectation streams the case's lines joined by commas, so a failure shows which case it
    // was.
    for (const Case& c : cases) {
        const Net485::Keystrokes k =
            Net485::keystrokes(kHeader + c.lines, c.parity, c.stopBits, 502);
        EXPECT_EQ(k.error, "") << qPrintable(c.lines.join(','));
        EXPECT_EQ(k.keys, c.keys) << qPrintable(c.lines.join(','));
        EXPECT_EQ(k.record, c.record) << qPrintable(c.lines.join(','));
    }
}

// Parity is matched exactly: the lower-case "even", the bare letter "E", an empty string and a
// value with a carriage return and a digit after it are all refused, as are stop bits 0, 3, 12 and
// -1.
TEST(Net485Keystrokes, OnlyKnownParitiesAndStopBitsAndNoEmptyLinesAreTyped) {
    const QStringList script = kHeader + QStringList{"NOE", "Stop"};
    for (const char* parity : {"Mark", "", "E", "even", "Even\r9"})
        EXPECT_NE(Net485::keystrokes(script, parity, 2, 502).error, "") << parity;
    for (int stopBits : {0, 3, 12, -1})
        EXPECT_NE(Net485::keystrokes(script, "Even", stopBits, 502).error, "") << stopBits;
    // An empty line is refused rather than typed as nothing.
    const Net485::Keystrokes empty =
        Net485::keystrokes(kHeader + QStringList{"cr", "", "9"}, "Even", 2, 502);
    EXPECT_EQ(empty.error, "line 4 of the script is empty");
}

// A "5","0","2" run is taken as the factory port field only when a "cr" stands on each side of it;
// then those three keys become the digits of the port passed, here 5502.
TEST(Net485Keystrokes, TheFactoryPortFieldIsTypedAsThePortThatIsPolled) {
    const std::pair<QStringList, QByteArray> cases[] = {
        {{"cr", "5", "0", "2", "cr"}, "\r5502\r"},
        {{"cr", "1", "cr", "5", "0", "2", "cr", "9"}, "\r1\r5502\r9"},
        // Not a field of its own: typed as written.
        {{"cr", "5", "0", "2", "9", "cr"}, "\r5029\r"},
        {{"cr", "9", "5", "0", "2", "cr"}, "\r9502\r"},
        {{"cr", "5", "0", "2"}, "\r502"},
    };
    // With a 9 inside the same field, or with no closing "cr" after the run, the digits are typed
    // unchanged, so the last case still types "502".
    for (const auto& [lines, keys] : cases) {
        const Net485::Keystrokes k = Net485::keystrokes(kHeader + lines, "Even", 1, 5502);
        EXPECT_EQ(k.keys, keys) << qPrintable(lines.join(','));
    }
    // The record carries the replacement too: " : " from the first cr, 5502, then " : " from the
    // closing cr.
    EXPECT_EQ(Net485::keystrokes(kHeader + QStringList{"cr", "5", "0", "2", "cr"}, "Even", 1, 5502)
                  .record,
              " : 5502 : ");
}

// Versions 1.0 and 2.5 get the older script; 2.6, 3.3 and 6.1 get the later one.
TEST(Net485Keystrokes, TheVersionChoosesTheScript) {
    const std::pair<QString, QString> cases[] = {{"2.5", "Net485Config23.txt"},
                                                 {"1.0", "Net485Config23.txt"},
                                                 {"3.3", "Net485Config33.txt"},
                                                 {"2.6", "Net485Config33.txt"},
                                                 {"6.1", "Net485Config33.txt"}};
    QLocale::setDefault(QLocale(QLocale::German)); // a decimal comma changes nothing
    for (const auto& [version, script] : cases)
        EXPECT_EQ(Net485::scriptFor(version).value_or("none"), script) << qPrintable(version);
    // Refused even under the German locale set above: "2,6", and also "inf", "nan" and "1e1"; an
    // unmatched string gives an empty optional.
    for (const char* bad : {"x.y", "2,6", "inf", "nan", "", "2.", "1e1", "..."})
        EXPECT_FALSE(Net485::scriptFor(bad)) << bad;
    // Resetting the default locale keeps the German one from reaching later tests in the same
    // process.
    QLocale::setDefault(QLocale::c());
}

class DoTelnetTest : public ::testing::Test {
protected:
    // The scripts are read from the repository's data directory; Even parity and 2 stop bits are
    // where the E and 2 in the expected keys come from.
    DoTelnetTest() {
        app.m.MainDirectory = sourceFile("data") + '/';
        app.m.SysParity = "Even";
        app.m.TempStopBits = 2;
    }
    // Starts meter-sim with its set-up port on 9999 at the given loopback address, greeting with
    // the given firmware version; each test gives its own 127.0.0.x address, so the fixed port
    // number does not clash between adapters.
    static std::unique_ptr<MeterSimProcess> adapter(const QString& address,
                                                    const QString& version) {
        auto sim = std::make_unique<MeterSimProcess>(
            QStringList{"--library", sourceFile("data/CVML.txt"), "--meter", address + ":5:1",
                        "--tcp-port", "0", "--telnet-port", "9999", "--telnet-version", version,
                        "--telnet-idle-ms", "100", "--step-ms", "0"});
        // EXPECT rather than ASSERT, since gtest's ASSERT macros can only be used in functions
        // that return void.
        EXPECT_TRUE(sim->ready()) << sim->diagnostics().toStdString();
        return sim;
    }
    QStringList diagnostics() const { return user.lines("PLDiagnostic.txt"); }
    QStringList status;
    // Each status shown is appended in order, so a test can compare the whole sequence, including
    // a closing empty string.
    std::function<void(const QString&)> showStatus = [this](const QString& s) { status << s; };

    // user is declared before app because members are built in declaration order and app is given
    // user's path.
    TempDir user;
    TestApp app{user.path()};
};

TEST_F(DoTelnetTest, EachFirmwareVersionGetsItsScriptTypedWithTheSystemParity) {
    // The port the program polls, as Corvane.ini sets it, goes in place of the factory 502.
    app.ctx.site.modbusTcpPort = 5502;
    // The sim writes each carriage return it receives as <CR>; later firmware is typed more fields
    // than older firmware, and both get 5502 where the script has the factory port.
    const QString later =
        "<CR>1<CR>9600<CR>8<CR>E<CR>2<CR>0<CR>1<CR>5502<CR>1<CR>1000<CR><CR>9<CR>";
    const QString older = "<CR>1<CR>9600<CR>8<CR>E<CR>2<CR>1<CR>5502<CR>1<CR>9<CR>";
    struct Case {
        const char* address;
        const char* version;
        const char* script;
        QString keys;
    };
    // 2.6 takes the later script, as scriptFor showed, while 2.5 takes the older one.
    const Case cases[] = {{"127.0.0.71", "2.5", "Net485Config23.txt", older},
                          {"127.0.0.72", "3.3", "Net485Config33.txt", later},
                          {"127.0.0.73", "2.6", "Net485Config33.txt", later}};
    QLocale::setDefault(QLocale(QLocale::German));
    for (const Case& c : cases) {
        auto sim = adapter(c.address, c.version);
        // Messages, status and the log are cleared for each case, so the counts below see only
        // this run.
        app.prompts.messages.clear();
        status.clear();
        QFile::remove(user.file("PLDiagnostic.txt"));
        // The app clock's time before the call is kept to check the wait for the restart.
        const QDateTime before = app.clock.now();

        ASSERT_EQ(DoTelnet(app.ctx, c.address, "Even", showStatus), Net485Outcome::SetUp)
            << c.version;
        EXPECT_EQ(sim->waitForLine("telnet-session"),
                  QString("telnet-session ") + c.address + ' ' + c.keys)
            << c.version;
        const QStringList log = diagnostics();
        // Nine lines: the response, the version, the script, the timestamp, the address, the
        // program's version, the typed record, the adapter's version, and an empty line closing
        // the entry.
        ASSERT_EQ(log.size(), 9) << qPrintable(log.join('\n'));
        EXPECT_TRUE(log[0].startsWith("Telnet response:       *** NET485 Serial Server ***"));
        EXPECT_TRUE(log[0].contains(QString("Software version: ") + c.version));
        EXPECT_EQ(log[1], QString("Extracted Version:     ") + c.version);
        EXPECT_EQ(log[2], QString("Telnet Config File:     ") + c.script);
        // Only the date is checked: "Updated:       " is 15 characters, 10 more from the timestamp
        // make 25, and the rest is taken from the log line itself.
        EXPECT_EQ(log[3], "Updated:       " + app.ctx.timestamp().left(10) + log[3].mid(25));
        EXPECT_EQ(log[4], QString("IPAddress:     ") + c.address);
        EXPECT_EQ(log[5], "S/W Version:   Version " CORVANE_VERSION);
        EXPECT_TRUE(log[6].startsWith("NET485 Config:  : 1 : 9600 : 8 : E : 2 : "))
            << qPrintable(log[6]);
        EXPECT_EQ(log[7], QString("NET485 S/W Version: ") + c.version);
        EXPECT_TRUE(user.readRaw("PLDiagnostic.txt").endsWith("\r\n\r\n")); // an empty line
        // Two prompts: the question before typing, and the notice after it.
        EXPECT_EQ(app.prompts.messages,
                  (QStringList{QString("Set up the NET485 adapter at ") + c.address +
                                   " for Modbus/TCP port 5502, parity Even, 2 stop bit(s)?\n\r"
                                   "It restarts afterwards.  Answer No to leave it as it is.",
                               QString("NET485 at ") + c.address +
                                   " reconfigured - Click OK then wait 5 seconds for device to "
                                   "reboot..."}));
        // The status shows the reboot, then is cleared with an empty string.
        EXPECT_EQ(status, (QStringList{QString("Rebooting ") + c.address, ""}));
        EXPECT_GE(before.msecsTo(app.clock.now()), 5000); // the adapter's restart
    }
    QLocale::setDefault(QLocale::c());
}

TEST_F(DoTelnetTest, TheScriptIsTypedAsWrittenAndRecordedInTheLog) {
    TempDir install;
    // A script in a separate install directory replaces the data one, so the keys and record must
    // come from this file: the six lines of the first keystroke case give the same "\r\rE29\r" and
    // " :  : E29 : ".
    install.write("Net485Config33.txt",
                  kHeader + QStringList{"cr", "cr", "NOE", "Stop", "9", "cr"});
    app.m.MainDirectory = install.path() + '/';
    auto sim = adapter("127.0.0.74", "3.3");
    ASSERT_EQ(DoTelnet(app.ctx, "127.0.0.74", "Even"), Net485Outcome::SetUp);
    EXPECT_EQ(sim->waitForLine("telnet-session"), "telnet-session 127.0.0.74 <CR><CR>E29<CR>");
    EXPECT_TRUE(diagnostics().contains("NET485 Config:  :  : E29 : "))
        << qPrintable(diagnostics().join('\n'));
}

TEST_F(DoTelnetTest, AnAdapterIsChangedOnlyWhenItsUserSaysSo) {
    auto sim = adapter("127.0.0.70", "3.3");
    app.prompts.answers = {false};
    // A No answer returns Declined and types nothing.
    EXPECT_EQ(DoTelnet(app.ctx, "127.0.0.70", "Even"), Net485Outcome::Declined);
    EXPECT_EQ(diagnostics().last(), "NET485 at 127.0.0.70 left as it is");
    // Nobody to ask: nothing asked, nothing changed, and no wait for an answer.
    for (bool* unattended : {&app.m.UnattendedStart, &app.m.Logging, &app.m.ToolBusy}) {
        // Each of the three flags alone counts as nobody to ask; it is reset before the next, so
        // only one is set at a time. The log names port 502 because this test leaves the site's
        // port as it is.
        app.prompts.messages.clear();
        *unattended = true;
        EXPECT_EQ(DoTelnet(app.ctx, "127.0.0.70", "Even"), Net485Outcome::Declined);
        *unattended = false;
        EXPECT_EQ(app.prompts.messages, QStringList());
        EXPECT_EQ(diagnostics().last(), "NET485 at 127.0.0.70 left as it is: nobody to ask about "
                                        "Modbus/TCP port 502, parity Even, 2 stop bit(s)");
    }
    // The first session the adapter sees is the one its user agreed to.
    app.prompts.answers = {true};
    // The keys hold 502, this test's port, where the later script has the factory port field.
    EXPECT_EQ(DoTelnet(app.ctx, "127.0.0.70", "Even"), Net485Outcome::SetUp);
    EXPECT_EQ(sim->waitForLine("telnet-session"),
              "telnet-session 127.0.0.70 <CR>1<CR>9600<CR>8<CR>E<CR>2<CR>0<CR>1<CR>502<CR>1<CR>"
              "1000<CR><CR>9<CR>");
}

TEST_F(DoTelnetTest, AnAdapterThatCannotBeSetUpIsToldOnceAndNothingIsTyped) {
    // No "version" in the greeting, a silent port, and no port at all: one logged line each,
    // no message, and a bounded wait.
    OddAdapter noVersion("127.0.0.75", OddAdapter::Greet, "NET485 ready\r\nPress Enter\r\n");
    OddAdapter silent("127.0.0.76", OddAdapter::Silent);
    ASSERT_TRUE(noVersion.listening() && silent.listening());
    Net485Link quick;
    quick.greetingTimeoutMs = 300;
    for (const char* address : {"127.0.0.75", "127.0.0.76", "127.0.0.77"}) {
        // The log is removed for each address, so it holds only that address's two lines.
        QFile::remove(user.file("PLDiagnostic.txt"));
        QElapsedTimer took;
        took.start();
        EXPECT_EQ(DoTelnet(app.ctx, address, "Even", showStatus, quick), Net485Outcome::NoSetUpPort)
            << address;
        EXPECT_LT(took.elapsed(), 3000) << address;
        const QStringList log = diagnostics();
        ASSERT_EQ(log.size(), 2) << qPrintable(log.join('\n'));
        EXPECT_TRUE(log[0].startsWith("Telnet response:       ")) << address;
        EXPECT_TRUE(log[1].contains("Unable to establish Telnet connection to; "))
            << qPrintable(log[1]);
        EXPECT_TRUE(log[1].contains(address)) << qPrintable(log[1]);
    }
    // After the loop the log is the unreachable address's, whose response line is empty.
    EXPECT_EQ(diagnostics().first(), "Telnet response:       ");
    EXPECT_EQ(app.prompts.messages, QStringList());
    EXPECT_EQ(status, QStringList());
}

TEST_F(DoTelnetTest, AGreetingIsReadNoFurtherThanItsSizeBound) {
    // A greeting of 100000 bytes with no version in it; the log keeps only the first 4096, and the
    // call still ends as no set-up port.
    OddAdapter chatty("127.0.0.78", OddAdapter::Greet, QByteArray(100000, 'x'));
    ASSERT_TRUE(chatty.listening());
    EXPECT_EQ(DoTelnet(app.ctx, "127.0.0.78", "Even"), Net485Outcome::NoSetUpPort);
    EXPECT_EQ(diagnostics().first(), "Telnet response:       " + QString(4096, 'x'));
}

TEST_F(DoTelnetTest, SetUpFailuresAreShownAndLoggedWithTheirCause) {
    TempDir install;
    // The greeting names version 3.3, so Net485Config33.txt is looked for in the install
    // directory.
    const QString later = "Net485 at 127.0.0.79 version: 3.3\r\n";
    struct Case {
        const char* name;
        QStringList script; // empty: no script file
        QByteArray greeting;
        QString message;
        // asked marks the one case whose failure comes after the question, so it shows two
        // messages and the others one.
        bool asked = false;
    };
    const Case cases[] = {
        {"no script", {}, later.toLatin1(), "Cannot find :Net485Config33.txt"},
        {"one line", {"only a header"}, later.toLatin1(), "Net485Config33.txt format error"},
        {"empty line", kHeader + QStringList{"cr", "", "9"}, later.toLatin1(),
         "NET485 at 127.0.0.79 was not set up (Net485Config33.txt): line 4 of the script is "
         "empty"},
        {"no number", kHeader + QStringList{"cr"}, "version: x.y\r\n",
         "NET485 at 127.0.0.79 was not set up: its firmware version \"x.y\" is not a number"},
        // The greeting was read, then the port stopped listening: typing cannot connect.
        {"typing refused", kHeader + QStringList{"cr"}, later.toLatin1(),
         "I/O failure - Class = ConnectionRefusedError Please check connections to 127.0.0.79",
         true},
    };
    app.m.MainDirectory = install.path() + '/';
    for (const Case& c : cases) {
        // The script is removed each round and written again only when the case has lines, so "no
        // script" finds none.
        QFile::remove(install.file("Net485Config33.txt"));
        if (!c.script.isEmpty()) install.write("Net485Config33.txt", c.script);
        app.prompts.messages.clear();
        QFile::remove(user.file("PLDiagnostic.txt"));
        // A new adapter on the same address for each case, greeting once with the case's text.
        OddAdapter once("127.0.0.79", OddAdapter::GreetOnce, c.greeting);
        ASSERT_TRUE(once.listening()) << c.name;
        EXPECT_EQ(DoTelnet(app.ctx, "127.0.0.79", "Even", showStatus), Net485Outcome::Failed)
            << c.name;
        // Only a set-up about to be typed is asked about.
        ASSERT_FALSE(app.prompts.messages.isEmpty()) << c.name;
        EXPECT_EQ(app.prompts.messages.last(), c.message) << c.name;
        EXPECT_EQ(app.prompts.messages.size(), c.asked ? 2 : 1) << c.name;
        // The message shown and the last log line are the same text.
        EXPECT_EQ(diagnostics().last(), c.message) << c.name;
    }
}
} // namespace
