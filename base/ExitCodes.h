#pragma once
// How the program ended, as its exit code tells whoever started it (a script, a service
// manager): 0 when it was stopped as asked.

enum class ExitCode : int {
    Stopped = 0,
    TooManyErrors = 2,    // the counted-error limit ended it
    AlreadyRunning = 3,   // another program logs for this user directory
    ConfigUnreadable = 4, // an unattended start could not read the configuration
    ReportFailed = 5,     // /Report could not make or write its report
};
