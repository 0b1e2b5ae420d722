/*
 * Implements the scripted prompts, the test application's set-up and the real clock that a test
 * can shift. Each prompt records its text, and yes/no questions draw their answers from a queue.
 */
#include "support/TestPlatform.h"

#include <QDir>
#include <QThread>

#include <chrono>

namespace {
// An empty queue answers true, so a test that scripts no answers confirms everything.
bool nextAnswer(std::deque<bool>& answers) {
    if (answers.empty()) return true;
    const bool a = answers.front();
    answers.pop_front();
    return a;
}
} // namespace

bool TestPrompts::confirmOkCancel(const QString& text) {
    messages << text;
    return nextAnswer(answers);
}

bool TestPrompts::askYesNo(const QString& text) {
    messages << text;
    return nextAnswer(answers);
}

QString TestPrompts::chooseDirectory(const QString& startDir) {
    directoryStarts << startDir;
    return directoryAnswer;
}

QString TestPrompts::chooseOpenFile(const QString&, const QString&) {
    return fileAnswer;
}

TestApp::TestApp(const QString& userDir) {
    // Stored as an absolute path with a trailing slash; an empty userDir leaves the model's
    // directory untouched.
    if (!userDir.isEmpty()) m.UsersDirectory = QDir(userDir).absolutePath() + QLatin1Char('/');
    // The error period starts at the fake clock's current steady time.
    m.ErrorPeriodStart = ctx.steadyMs();
}

// Real steady time plus every shift that pass() has added.
qint64 ShiftableClock::steadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
               .count() +
           steadyOffsetMs_;
}

void ShiftableClock::sleepMs(int ms) {
    QThread::msleep(static_cast<unsigned long>(ms));
}
