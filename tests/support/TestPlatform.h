#pragma once
// Test seams: prompts that record what was asked and answer from a script, a clock that
// only moves when told (sleeping advances it), and an event loop that records a request
// to end (and may hand the events on to a real one).

#include "base/AppContext.h"
#include "base/MessageArea.h"
#include "base/Platform.h"
#include "support/QtPrint.h"

#include <QStringList>

#include <QCoreApplication>
#include <deque>

#include <functional>

class TestPrompts : public Prompts {
public:
    void showMessage(const QString& text) override { messages << text; }
    void showNotice(const QString& text) override { notices << text; }
    bool confirmOkCancel(const QString& text) override;
    bool askYesNo(const QString& text) override;
    QString chooseDirectory(const QString& startDir) override;
    QString chooseOpenFile(const QString& startDir, const QString& filter) override;
    // Answers at once with fileAnswer.
    void chooseSaveFile(const QString& startPath, const QString&,
                        std::function<void(const QString&)> chosen) override {
        saveStarts << startPath;
        chosen(fileAnswer);
    }

    QStringList messages;        // every text shown, in order
    QStringList notices;         // every text shown without waiting, in order
    QStringList directoryStarts; // where each directory choice started
    std::deque<bool> answers;    // OK/Yes answers in order; true when exhausted
    QString directoryAnswer;     // the directory the user picks (empty: cancel)
    QString fileAnswer;
    QStringList saveStarts; // where each save choice started
};

// Time passes (sleeping, advance) on both clocks at once; set and stepWall move the wall
// clock alone, as a clock change or a time sync does.
class FakeClock : public Clock {
public:
    explicit FakeClock(QDateTime start = QDateTime(QDate(2022, 6, 1), QTime(8, 30, 15)))
        : now_(start) {}
    QDateTime now() override { return now_; }
    qint64 steadyMs() override { return steady_; }
    void sleepMs(int ms) override { advance(ms); }
    void advance(qint64 ms) {
        now_ = now_.addMSecs(ms);
        steady_ += ms;
    }
    void set(const QDateTime& t) { now_ = t; }
    void stepWall(qint64 ms) { now_ = now_.addMSecs(ms); }

private:
    QDateTime now_;
    qint64 steady_ = 1000000;
};

// The real clocks, which a test can move on (to let an hour pass between two rounds of a
// real logging run) or whose wall-clock time alone it can step; sleeping really sleeps.
class ShiftableClock : public Clock {
public:
    QDateTime now() override { return QDateTime::currentDateTime().addMSecs(wallOffsetMs_); }
    qint64 steadyMs() override;
    void sleepMs(int ms) override;
    void pass(qint64 ms) {
        wallOffsetMs_ += ms;
        steadyOffsetMs_ += ms;
    }
    void stepWall(qint64 ms) { wallOffsetMs_ += ms; }

private:
    qint64 wallOffsetMs_ = 0;
    qint64 steadyOffsetMs_ = 0;
};

class TestEventLoop : public EventLoop {
public:
    void processEvents() override {
        ++pumped;
        if (onPump) onPump();
        if (pass)
            pass->processEvents();
        else if (runsEvents)
            QCoreApplication::processEvents();
    }
    // Sockets and timers run as in the program, in the test's QCoreApplication.
    void waitForEvents() override {
        ++pumped;
        if (onPump) onPump();
        if (pass)
            pass->waitForEvents();
        else
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    void processEventsWithoutInput() override {
        ++pumpedWithoutInput;
        if (pass) pass->processEventsWithoutInput();
    }
    void requestQuit() override { quit = true; }
    bool quitRequested() const override { return quit; }
    bool quit = false;
    int pumped = 0;
    std::function<void()> onPump; // runs where the application would run its events
    int pumpedWithoutInput = 0;
    // When set, events really run through this loop (Qt's own, for a test that clicks while
    // the code under test waits).
    EventLoop* pass = nullptr;
    // processEvents runs the test's QCoreApplication events too, as the program's does
    // (waitForEvents always does).
    bool runsEvents = false;
};

// A complete core context around the test seams, with its user directory set.
struct TestApp {
    explicit TestApp(const QString& userDir = {});
    Model m;
    TestPrompts prompts;
    FakeClock clock;
    TestEventLoop events;
    TextLinesArea memo;
    AppContext ctx{m, prompts, clock, events, memo};
};
