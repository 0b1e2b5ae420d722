#pragma once
// What the core works with: the shared model, the site settings and the seams to the
// desktop. One instance for the program; tests build their own around test seams.

#include "base/DirectoryLock.h"
#include "base/LoggingPrompts.h"
#include "base/LoggingViews.h"
#include "base/Model.h"
#include "base/Platform.h"
#include "base/SiteSettings.h"

#include <functional>

class AppContext {
public:
    // shownPrompts: the dialogs themselves; the core asks them through `prompts`.
    AppContext(Model& model, Prompts& shownPrompts, Clock& clock, EventLoop& events,
               MessageArea& memo)
        : m(model), prompts(*this, shownPrompts), clock(clock), events(events), memo(memo) {}
    AppContext(const AppContext&) = delete;
    AppContext& operator=(const AppContext&) = delete;

    Model& m;
    LoggingPrompts prompts;
    Clock& clock;
    EventLoop& events;
    MessageArea& memo; // the main window's message area, MemoMain
    SiteSettings site;
    DirectoryLock directoryLock; // this program's hold on the user directory

    // The windows that show what logging does; no-ops until they are set.
    LoggingViews& views() { return views_ ? *views_ : noViews_; }
    void setViews(LoggingViews* v) { views_ = v; }

    // Called after the error count changed, so the main window can show it.
    std::function<void()> onErrorCountChanged;
    // Called after a round's lines are written, and when logging ends for good: the service
    // manager hears of both when the program runs as a service.
    std::function<void(const RoundRecord&)> onRoundLogged;
    std::function<void()> onLoggingEnded;

    QDateTime now() { return clock.now(); }
    double nowSerial();
    qint64 steadyMs() { return clock.steadyMs(); }
    Moment moment();
    // The current time as "dd/mm/yyyy hh:mm:ss" with the locale's separators.
    QString timestamp();

    // Appends text to the message area (DisplayString rules).
    void display(const QString& text);
    // A new message-area line that begins with the local date and time.
    void displayEvent(const QString& text);

    // The diagnostics log, PLDiagnostic.txt in the user directory.
    QString diagnosticsPath() const { return m.userFile(QStringLiteral("PLDiagnostic.txt")); }
    bool appendDiagnostics(const QStringList& lines);

private:
    LoggingViews* views_ = nullptr;
    LoggingViews noViews_;
};
