#pragma once
// The seams between the core and the desktop: dialogs, time, the event loop and the
// message area. The GUI supplies the real ones, tests supply their own; the core never
// opens a dialog or reads the wall clock by itself.

#include <QDateTime>
#include <QString>

#include <functional>

// Modal questions and messages to the user.
class Prompts {
public:
    virtual ~Prompts() = default;
    virtual void showMessage(const QString& text) = 0;
    // The same message shown without waiting for the user: the caller goes on at once.
    virtual void showNotice(const QString& text) = 0;
    virtual bool confirmOkCancel(const QString& text) = 0;
    virtual bool askYesNo(const QString& text) = 0;
    // Empty result: the user cancelled.
    virtual QString chooseDirectory(const QString& startDir) = 0;
    virtual QString chooseOpenFile(const QString& startDir, const QString& filter) = 0;
    // A file name to save under, chosen without waiting: chosen gets it later (empty: the
    // user cancelled), so a round under way goes on meanwhile.
    virtual void chooseSaveFile(const QString& startPath, const QString& filter,
                                std::function<void(const QString&)> chosen) = 0;
};

// Local wall-clock time, a steady clock and sleeping, so tests can let hours pass at once
// or step the wall clock as a clock change or a time sync does.
class Clock {
public:
    virtual ~Clock() = default;
    // Local wall-clock time: what files and screens show. It may jump (clock changes, time
    // syncs), so nothing is scheduled or measured on it.
    virtual QDateTime now() = 0;
    // Milliseconds on a clock that only moves forward, at the pace time passes: rounds,
    // time-outs and durations are counted on this one.
    virtual qint64 steadyMs() = 0;
    virtual void sleepMs(int ms) = 0;
};

// One instant on both clocks: the wall-clock day serial that stamps a line, and the steady
// milliseconds that durations are taken from.
struct Moment {
    double serial = 0;
    qint64 ms = 0;
};

// The application's event loop as the core sees it.
class EventLoop {
public:
    virtual ~EventLoop() = default;
    // Let pending window events run (the handler that calls this goes on afterwards).
    virtual void processEvents() = 0;
    // Waits until something happens (a reply on a line, a timer, a window event) and lets
    // it run: the wait of a logging round, which its lines' notifiers and timers end.
    virtual void waitForEvents() = 0;
    // The same while user input must not start anything: what the user clicks or types in
    // any window is dropped; painting, timers and a shutdown signal still run.
    virtual void processEventsWithoutInput() = 0;
    // Ask the application to end; the running handler finishes its remaining steps first.
    virtual void requestQuit() = 0;
    virtual bool quitRequested() const = 0;
};

// A multi-line text area such as the main window's message area.
class MessageArea {
public:
    virtual ~MessageArea() = default;
    virtual int lineCount() const = 0;
    virtual void appendToLastLine(const QString& text) = 0;
    virtual void addEmptyLine() = 0;
    virtual void clear() = 0;
};
