#pragma once
// The real seams: Qt message boxes and dialogs, the system clock, Qt's event loop and a
// QPlainTextEdit as message area.

#include "base/Platform.h"

#include <QPointer>

#include <functional>

class QPlainTextEdit;
class QWidget;

// Modal Qt dialogs. With CORVANE_PROMPT_LOG set (unattended runs and end-to-end tests)
// nothing is shown: each prompt is appended to that file and answered OK / Yes / cancel.
class QtPrompts : public Prompts {
public:
    QtPrompts();
    // The window dialogs belong to when no window of the program is active.
    void setParent(QWidget* parent) { parent_ = parent; }
    void showMessage(const QString& text) override;
    // A message box that does not block; the same text still on screen is raised, not
    // opened again, so a fault that repeats every round cannot pile up windows.
    void showNotice(const QString& text) override;
    bool confirmOkCancel(const QString& text) override;
    bool askYesNo(const QString& text) override;
    QString chooseDirectory(const QString& startDir) override;
    QString chooseOpenFile(const QString& startDir, const QString& filter) override;
    void chooseSaveFile(const QString& startPath, const QString& filter,
                        std::function<void(const QString&)> chosen) override;

    // The program is being shut down: every open dialog closes as if cancelled, and later
    // prompts are not shown at all (messages dropped, questions answered Cancel / No).
    void cancelAll();

private:
    bool logged(const QString& kind, const QString& text);
    // The window a dialog belongs to: the one the user is working in, so that a message
    // raised by a window stays over it and does not lift another (the main window) above
    // it; parent_ when none of the program's windows is active.
    QWidget* owner() const;
    QPointer<QWidget> parent_;
    QString logPath_;
    bool cancelled_ = false;
};

class SystemClock : public Clock {
public:
    QDateTime now() override { return QDateTime::currentDateTime(); }
    qint64 steadyMs() override;
    void sleepMs(int ms) override;
};

class QtEventLoop : public EventLoop {
public:
    void processEvents() override;
    void processEventsWithoutInput() override;
    void waitForEvents() override;
    void requestQuit() override;
    bool quitRequested() const override { return quit_; }

private:
    bool quit_ = false;
};

// Catches SIGTERM and SIGINT from this moment on and runs onSignal for them on the GUI
// thread, the next time events are processed (a dialog's own event loop included), so a
// shutdown of the machine ends the program the normal way at every stage. A file size
// limit makes writes fail instead of killing the program. A later call replaces onSignal.
void installTerminationHandler(std::function<void()> onSignal);

// The message area on screen. Old lines beyond a generous limit are dropped so that a
// logger left running for months does not grow without bound.
class PlainTextArea : public MessageArea {
public:
    void bind(QPlainTextEdit* edit);
    int lineCount() const override;
    void appendToLastLine(const QString& text) override;
    void addEmptyLine() override;
    void clear() override;

private:
    QPointer<QPlainTextEdit> edit_;
    // An empty QPlainTextEdit still holds one empty block; this tells whether that block
    // already counts as a line of the area.
    bool started_ = false;
};
