#pragma once
// The logging run: every interval each configured meter is polled (the adapter lines side
// by side, failed reads retried while the round has time left), values judged against their
// limits and shown, and one line per round written to the logs (the combined one subject to
// the log economy). The run lives inside the Start Log handler, which waits on the event
// loop for each round's answers and for the next round.

#include "base/AppContext.h"
#include "base/RoundRecord.h"
#include "logging/LoggerControls.h"
#include "logging/RoundPoll.h"
#include "publish/RoundPublisher.h"
#include "warnings/WarningHoldOff.h"

#include <vector>

class TZLMLoggerCoreForm;

class DataLogger {
public:
    DataLogger(AppContext& ctx, TZLMLoggerCoreForm& comms, LoggerControls& controls);

    // "Start Log": runs logging until it stops. Returns when the run (and any run that new
    // log files started) has ended.
    void StartLogClick();
    // "Stop Log": logging ends at the end of the current round or wait.
    void StopLogClick();
    // The MQTT window saved its settings: the publisher takes them at once.
    void mqttSettingsChanged() { publisher_.settingsChanged(); }

private:
    bool startRun();
    void runRound();
    // Records what the round took from a meter: shown, judged and kept for the log line.
    void meterTaken(const MeterTake& take);
    void writeCombinedLine();
    // After a round: warns of the changed counts whose change has lasted, and shows the
    // changes still waiting.
    void warnOfChanges();
    void waitForNextRound();
    // A signal or the stop script (the flag file deleted) has ended the run.
    bool stoppedFromOutside() const;
    // Ends the run when it was stopped from outside: true if it was.
    bool endIfStoppedFromOutside();
    void endRun();
    // A line for the combined log, published as its round's message, then written.
    void logCombined(const QString& line, const RoundRecord& round, const QString& error);
    bool appendLog(const QString& name, const QString& line, const QString& error,
                   const QString& errorDetail);
    // After each write of a log or export file: its error told when an outage of that file
    // begins, the outage counted then and recorded when the file is written again.
    void fileWritten(const QString& file, bool written, const QString& error,
                     const QString& detail);

    AppContext& ctx_;
    Model& m_;
    TZLMLoggerCoreForm& comms_;
    LoggerControls& controls_;
    RoundPublisher publisher_; // every logged round to an MQTT broker, when one is set

    // One run's state. Rounds are scheduled on the steady clock, so a clock change or a
    // time sync neither stalls nor bunches them; lines are stamped with the wall clock.
    qint64 roundMs_ = 0;
    double roundDays_ = 0;
    qint64 dueMs_ = 0;         // steady ms at which the current round is due to end
    qint64 newFilesDueMs_ = 0; // steady ms at which new log files are due
    Moment roundAt_;           // when the current round started
    std::vector<float> current_, lastLogged_;
    RoundRecord round_;         // the current round's readings and states
    RoundRecord previousRound_; // the round of previousLine_, which the log economy may hold
    QString combinedLine_, previousLine_, lastWrittenLine_;
    QString roundStamp_;
    bool pending_ = false;
    bool firstRound_ = true;
    int overruns_ = 0;
    WarningHoldOff holdOff_; // kept from run to run, as the counts it compares with are
};
