#pragma once
// The prompts as the core asks them. While a logging run, a scan or tool talking to meters or
// an unattended start is under way, a message that only informs is shown without waiting for
// the user, so polling keeps its schedule; one that arrives inside a round also goes to the
// diagnostics log, where an unattended machine keeps it. Questions always wait for their answer.

#include "base/Platform.h"

class AppContext;

class LoggingPrompts : public Prompts {
public:
    LoggingPrompts(AppContext& ctx, Prompts& shown) : ctx_(ctx), shown_(shown) {}

    void showMessage(const QString& text) override;
    void showNotice(const QString& text) override { shown_.showNotice(text); }
    bool confirmOkCancel(const QString& text) override { return shown_.confirmOkCancel(text); }
    bool askYesNo(const QString& text) override { return shown_.askYesNo(text); }
    QString chooseDirectory(const QString& startDir) override {
        return shown_.chooseDirectory(startDir);
    }
    QString chooseOpenFile(const QString& startDir, const QString& filter) override {
        return shown_.chooseOpenFile(startDir, filter);
    }
    void chooseSaveFile(const QString& startPath, const QString& filter,
                        std::function<void(const QString&)> chosen) override {
        shown_.chooseSaveFile(startPath, filter, std::move(chosen));
    }

private:
    AppContext& ctx_;
    Prompts& shown_;
};
