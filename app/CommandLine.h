#pragma once
// The command-line object: created last at start-up, it reads the program's arguments and
// may take the program online and start logging unattended.

#include "base/AppContext.h"

#include <QStringList>

#include <chrono>

class TZLMLoggerUIF;

class TCommandLine {
public:
    TCommandLine(AppContext& ctx, TZLMLoggerUIF& main) : ctx_(ctx), main_(main) {}

    // params: the arguments after the program name.
    void FormCreate(const QStringList& params);

private:
    // Reads the files as the first display does and goes online, trying again every log
    // interval while either fails (each new reason noted once), then starts logging. A
    // configuration that cannot be read ends the program after a few tries.
    void startUnattended();
    // A configuration still unreadable after the tries ends the program with its exit code.
    void endUnreadable(const QString& why);
    // Lets events run for a while; false when the program was told to end meanwhile.
    bool pause(std::chrono::milliseconds length);

    AppContext& ctx_;
    TZLMLoggerUIF& main_;
};
