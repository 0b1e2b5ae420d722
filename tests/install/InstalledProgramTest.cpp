// The build installed into a temporary prefix the way `cmake --install` and the Debian package
// do it, then the installed corvane started offscreen from a folder that has nothing to do with
// it, logging unattended against the installed meter-sim: it must find the meter library, the
// regions and the warning sounds in <prefix>/share/corvane.
#include "base/HelpPages.h"
#include "sim/support/MeterSimProcess.h"
#include "support/ProgramProcess.h"
#include "support/SoundServer.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"
#include "warnings/SmsSettings.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QUrl>

#include <gtest/gtest.h>

namespace {
const QString kTcp = "127.0.0.25";

// Every file below root, as paths relative to it, sorted.
QStringList filesBelow(const QString& root) {
    QStringList out;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(root).relativeFilePath(it.next());
    out.sort();
    return out;
}

class Installed : public ::testing::Test {
protected:
    void SetUp() override {
        QProcess install;
        install.setProcessChannelMode(QProcess::MergedChannels);
        install.start(QStringLiteral(CORVANE_CMAKE_COMMAND),
                      {"--install", QStringLiteral(CORVANE_BUILD_DIR), "--prefix", prefix.path()});
        ASSERT_TRUE(install.waitForFinished(120000));
        ASSERT_EQ(install.exitCode(), 0) << install.readAll().toStdString();
    }
    QString installed(const QString& relative) const { return prefix.file(relative); }

    TempDir prefix;
};

TEST_F(Installed, ThePrefixHoldsTheProgramsTheirDataAndTheDesktopFilesAndNothingElse) {
    QStringList expected{"bin/corvane",
                         "bin/meter-sim",
                         "lib/systemd/user/corvane.service",
                         "share/applications/corvane.desktop",
                         "share/corvane/corvane-autostart.desktop",
                         "share/doc/corvane/changelog.Debian.gz",
                         "share/doc/corvane/copyright",
                         "share/icons/hicolor/scalable/apps/corvane.svg",
                         "share/man/man1/corvane.1.gz",
                         "share/man/man1/meter-sim.1.gz"};
    for (int size : {16, 32, 48, 64, 128, 256})
        expected << QString("share/icons/hicolor/%1x%1/apps/corvane.png").arg(size);
    const QString data = sourceFile("data");
    for (const QString& file : filesBelow(data)) {
        expected << "share/corvane/" + file;
        QFile shipped(QDir(data).filePath(file)), copy(installed("share/corvane/" + file));
        ASSERT_TRUE(shipped.open(QIODevice::ReadOnly) && copy.open(QIODevice::ReadOnly))
            << file.toStdString();
        EXPECT_EQ(copy.readAll(), shipped.readAll()) << file.toStdString();
    }
    expected.sort();
    // No test program, benchmark or library of the build finds its way into the prefix.
    EXPECT_EQ(filesBelow(prefix.path()), expected);
    for (const char* program : {"bin/corvane", "bin/meter-sim"})
        EXPECT_TRUE(QFileInfo(installed(program)).isExecutable()) << program;
}

TEST_F(Installed, EveryHelpPageTheProgramOpensIsInstalledAndEveryLinkInThemLeadsSomewhere) {
    const QDir help(installed("share/corvane/" + HelpPage::Folder));
    for (const QString& page : HelpPage::all())
        EXPECT_TRUE(QFileInfo(help.filePath(page)).isFile()) << page.toStdString();

    // Every page below the folder, not only those the windows name: the contents page leads
    // to the rest. A link with a scheme is the browser's; the others must be installed, and
    // a #place must be named on its page.
    const QRegularExpression target(R"re((?:href|src)="([^"]*)")re");
    const QRegularExpression name(R"re(name="([^"]*)")re");
    auto names = [&](const QString& file) {
        QFile f(file);
        QStringList found;
        if (!f.open(QIODevice::ReadOnly)) return found;
        for (const auto& m : name.globalMatch(QString::fromUtf8(f.readAll())))
            found << m.captured(1);
        return found;
    };
    const QStringList pages = help.entryList({"*.html"}, QDir::Files);
    ASSERT_GE(pages.size(), HelpPage::all().size());
    int internal = 0;
    for (const QString& page : pages) {
        QFile f(help.filePath(page));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        for (const auto& m : target.globalMatch(QString::fromUtf8(f.readAll()))) {
            const QUrl link(m.captured(1));
            if (!link.scheme().isEmpty()) continue;
            ++internal;
            const QString file = help.filePath(link.path().isEmpty() ? page : link.path());
            EXPECT_TRUE(QFileInfo(file).isFile()) << (page + ": " + m.captured(1)).toStdString();
            if (link.hasFragment()) {
                EXPECT_TRUE(names(file).contains(link.fragment()))
                    << (page + ": " + m.captured(1)).toStdString();
            }
        }
    }
    EXPECT_GT(internal, 0);
}

// strace's record of every file the program and its threads named, one file per thread
// (so no call is split across lines by another thread's).
class FileCalls {
public:
    explicit FileCalls(const QString& dir) {
        for (const QString& f : QDir(dir).entryList(QDir::Files)) {
            QFile file(QDir(dir).filePath(f));
            if (file.open(QIODevice::ReadOnly))
                lines_ += QString::fromUtf8(file.readAll()).split('\n');
        }
    }
    // Some call on this path succeeded: a stat that returned 0 or an open that gave a file.
    bool found(const QString& path) const {
        for (const QString& l : lines_)
            if (l.contains('"' + path + '"') && !l.section(" = ", -1).startsWith("-1")) return true;
        return false;
    }

private:
    QStringList lines_;
};

TEST_F(Installed, TheInstalledProgramFindsItsLibraryRegionsAndSoundsFromAnyFolder) {
    TempDir home, user, elsewhere, trace;
    // As the program names it: from its own canonical path.
    const QString shared = QFileInfo(prefix.path()).canonicalFilePath() + "/share/corvane/";
    user.write("CVMLConfig.txt", {"V2.25", "TRUE", "FALSE", "2", "1", "31", "20", "0", "L", "R"});
    user.write("AdConfig.txt",
               {"Ad2.nn",       "-300",  "0", "200", "200",    "1",     "TCP", "Local", "TRUE",
                " A : " + kTcp, "2",     "1", "1",   "-10000", "10000", "F1",  "31",    "2",
                "-10000",       "10000", "T2"});
    // The installed simulator; its library is the source tree's, so that only the program
    // depends on finding the installed one.
    qputenv("CORVANE_BIN_DIR", installed("bin").toLocal8Bit());
    MeterSimProcess sim({"--library", sourceFile("data/CVML.txt"), "--config",
                         user.file("AdConfig.txt"), "--tcp-port", "0", "--telnet-port", "-1"});
    qunsetenv("CORVANE_BIN_DIR");
    ASSERT_TRUE(sim.ready()) << sim.diagnostics().toStdString();
    home.write("all/Zelmark/Corvane/CVDirectory.txt", {user.path() + '/'});
    home.write("all/Zelmark/Corvane/Corvane.ini",
               {"[ModbusTcp]", "Port=" + QString::number(sim.tcpPort(kTcp))});
    // Sounds on, for the start and the stop of logging: a tone at each.
    SmsSettings sms;
    sms.AudibleOn = sms.CVSS = "true";
    ASSERT_TRUE(writeSmsFile(user.file("SMS.txt"), SiteSettings(), sms));

    QProcess corvane;
    setUnattended(corvane, home);
    // A sound server of the test's own, so the sounds are played (a missing file would be
    // silent by design; the program's file calls show where it looked).
    SoundServer sound;
    ASSERT_TRUE(sound.ready()) << sound.output().toStdString();
    QProcessEnvironment env = corvane.processEnvironment();
    env.insert("PULSE_SERVER", sound.address());
    corvane.setProcessEnvironment(env);
    corvane.setWorkingDirectory(elsewhere.path());
    corvane.start("strace", {"-ff", "-qq", "--seccomp-bpf", "-e", "trace=%file", "-o",
                             trace.file("call"), installed("bin/corvane"), "/StartLog"});
    ASSERT_TRUE(corvane.waitForStarted());
    const QDeadlineTimer deadline(30000);
    while (user.lines("ZLMCD2009.txt").size() < 3 && corvane.state() == QProcess::Running &&
           !deadline.hasExpired())
        corvane.waitForFinished(50);
    ASSERT_GE(user.lines("ZLMCD2009.txt").size(), 3)
        << corvane.readAll().toStdString() << home.readRaw("prompts.log").toStdString();
    // The flow units in the header come from the library row of the selection's first pick.
    EXPECT_EQ(user.lines("ZLMCD2009.txt")[0], "CombDateTime\tF1\tT2\t{scfm}\t");
    ASSERT_TRUE(QFile::remove(user.file("LoggerIsRunning.txt")));
    ASSERT_TRUE(corvane.waitForFinished(15000));
    EXPECT_EQ(corvane.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(corvane.exitCode(), 0) << corvane.readAll().toStdString();

    // Nothing was asked: no "Bad or Missing CVML.txt", no "No SMSRegionsFile!".
    EXPECT_EQ(home.readRaw("prompts.log"), QByteArray());
    const FileCalls calls(trace.path());
    for (const char* file :
         {"CVML.txt", "SMSRegions.txt", "Sounds/ClearTone.wav", "Sounds/AlarmTone.wav"})
        EXPECT_TRUE(calls.found(shared + file)) << file;
}
} // namespace
