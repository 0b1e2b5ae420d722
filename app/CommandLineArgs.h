#pragma once
// The program's command line: "/StartLog" and "/eTroveFiles", alone or together.

#include <QString>
#include <QStringList>

struct CommandLineAction {
    bool startLog = false; // go online and start logging unattended
    bool eTroveFiles = false;
    QString fatalMessage;      // non-empty: show it and end the program
    bool stopLogFirst = false; // run the stop-logging command before ending
};

// params: the arguments after the program name. Switches are compared exactly.
CommandLineAction parseCommandLine(const QStringList& params);
