#pragma once
// The real corvane started by a test: its home and program-data folder the test's own,
// offscreen, every prompt written to a file and answered rather than shown.

#include "support/TempDir.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>

// HOME is home, the program-data folder home/all and the prompts go to home/prompts.log;
// the program's output is merged into one channel.
inline void setUnattended(QProcess& corvane, const TempDir& home) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home.path());
    env.insert("ALLUSERSPROFILE", home.file("all"));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("CORVANE_PROMPT_LOG", home.file("prompts.log"));
    corvane.setProcessEnvironment(env);
    corvane.setProcessChannelMode(QProcess::MergedChannels);
}

// The program-data folder of a program started by setUnattended names userDirectory as the
// user directory and holds these site settings (Corvane.ini).
inline void setProgramData(const TempDir& home, const QString& userDirectory,
                           const QStringList& siteSettings) {
    home.write("all/Zelmark/Corvane/CVDirectory.txt", {userDirectory + '/'});
    home.write("all/Zelmark/Corvane/Corvane.ini", siteSettings);
}

// Waits until done() holds while the program runs; false when it ended first or ms passed.
template <typename Condition>
bool waitWhileRunning(QProcess& corvane, Condition done, int ms = 20000) {
    const QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired() || corvane.state() == QProcess::NotRunning) return false;
        corvane.waitForFinished(50);
    }
    return true;
}
