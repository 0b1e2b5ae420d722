#pragma once
// The real corvane started by a test: its home and program-data folder the test's own,
// offscreen, every prompt written to a file and answered rather than shown.

#include "support/TempDir.h"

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
