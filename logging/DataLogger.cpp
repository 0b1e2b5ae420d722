#include "logging/DataLogger.h"

#include "base/DaySerial.h"
#include "base/ErrorAccounting.h"
#include "base/TextFile.h"
#include "comms/ZLMLoggerCoreForm.h"
#include "logging/CommsDiagnostics.h"
#include "logging/LogEconomy.h"
#include "logging/LogFiles.h"
#include "logging/MeterStatus.h"
#include "logging/RoundLines.h"
#include "logging/RoundPoll.h"

#include <QDir>

#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace {
const QString kFlagFile = QStringLiteral("LoggerIsRunning.txt");
} // namespace

DataLogger::DataLogger(AppContext& ctx, TZLMLoggerCoreForm& comms, LoggerControls& controls)
    : ctx_(ctx), m_(ctx.m), comms_(comms), controls_(controls), publisher_(ctx) {}

void DataLogger::StartLogClick() {
    if (m_.NoAdsConnected) {
        ctx_.displayEvent(QStringLiteral(" No Adapters connected!"));
        return;
    }
    if (m_.InLoggingLoop) {
        ctx_.displayEvent(
            QStringLiteral(" Cannot start until current round of logging has finished"));
        return;
    }
    // New log files end one run and start the next; looping here instead of starting the
    // next run from inside the last one keeps months of hourly new files off the stack.
    while (startRun()) {
        while (m_.Logging)
            runRound();
        endRun();
        if (!m_.NewLogFileInProgress) break;
        StopLogClick();
        controls_.setStartLogEnabled(true);
        // A failure is counted and logging goes on: the next append re-creates a missing
        // log with its header, so no reading waits for someone to notice.
        InitialiseLogFiles(ctx_);
        m_.NewLogFileInProgress = false;
    }
}

bool DataLogger::startRun() {
    // The interval is checked before anything is announced, so no start message goes out
    // for a run that never starts.
    const std::optional<std::chrono::milliseconds> length = m_.Interval.round();
    if (!length) {
        ctx_.prompts.showMessage(QStringLiteral("Log Interval invalid: ") +
                                 QString::number(m_.LogIntervalVal) +
                                 QStringLiteral(" Please correct and rerun"));
        return false;
    }
    ctx_.views().LoggingStartStop(true);
    const size_t meters = static_cast<size_t>(m_.MeterCount);
    newFilesDueMs_ = ctx_.steadyMs() + qint64(m_.NewLogFileInterval) * 3600000;
    roundMs_ = length->count();
    roundDays_ = double(roundMs_) / MsPerDay;

    controls_.setLoggerGoing(true);
    ctx_.displayEvent(QStringLiteral("  Logging started"));
    controls_.SpotChecksOnOff(false);
    ctx_.views().ChartFormCtrlsOnOff(false);
    m_.Logging = true;
    controls_.setStartLogEnabled(false); // running: Stop Log is the button that applies
    controls_.setRenumberingEnabled(false);
    controls_.setLogOptionsEnabled(false);

    overruns_ = 0;
    const Moment start = ctx_.moment();
    dueMs_ = start.ms;
    current_.assign(meters, 0.0f);
    lastLogged_.assign(meters, 0.0f);
    lastWrittenLine_.clear();
    previousLine_.clear();
    pending_ = false;

    StartDstatus(ctx_, start);
    TextFile::ensureExists(m_.userFile(kFlagFile));
    firstRound_ = true;
    m_.InLoggingLoop = true;
    roundAt_ = ctx_.moment();
    publisher_.runStarted();
    return true;
}

void DataLogger::runRound() {
    if (endIfStoppedFromOutside()) return; // between rounds: no round is begun
    dueMs_ += roundMs_;
    roundAt_ = ctx_.moment();
    round_ = RoundRecord{roundAt_, std::vector<MeterReading>(m_.AdMeters.size())};
    m_.WritingLogs = true;

    // A log that could not be written last round is missing for the same reason: that
    // outage has been counted already.
    auto missing = [this](const QString& name) {
        return !QFileInfo::exists(m_.userFile(name)) && !inOutage(m_, name);
    };
    if (missing(CombinedLogName) || (m_.WriteUsage && missing(UsageLogName))) {
        WriteErrors(ctx_, QStringLiteral("File error during File Append in main logging loop"),
                    QStringLiteral(" "), ErrorLevel::Counted);
    }
    roundStamp_ = formatTimestamp(m_.FS, roundAt_.serial);

    // Whatever else asks the meters gives way for the round, and has the lines back once the
    // round has asked every meter: its links close with its poll, not after the wait.
    controls_.roundStarting();
    {
        RoundPoll poll(ctx_, comms_, dueMs_, roundMs_,
                       {[this](const Ad& ad, int k, bool connected) {
                            UpdateDstatus(ctx_, ad.AddressEntry, connected, roundAt_);
                            ctx_.views().SetPollingMeter(ad.MLabel[k]);
                        },
                        [this](const MeterTake& take) { meterTaken(take); }});
        poll.start();
        while (!poll.finished()) {
            // Ended from outside (a signal, the stop script): the requests under way are
            // given up, and what the round took is written.
            if (stoppedFromOutside())
                poll.stop();
            else
                ctx_.events.waitForEvents();
        }
    }
    controls_.roundFinished();

    combinedLine_ = combinedLine(m_, round_);
    ctx_.views().roundTaken(round_);
    if (m_.WriteOracle) {
        const QDir exportDir(m_.userFile(QStringLiteral("Export")));
        const bool flows = TextFile::writeLines(
            exportDir.filePath(exportFileName(QStringLiteral("FD"), roundStamp_)),
            flowExportLines(m_, round_));
        fileWritten(QStringLiteral("Export FD"), flows, QStringLiteral("File error writing"),
                    QStringLiteral("MFO"));
        const bool usages = TextFile::writeLines(
            exportDir.filePath(exportFileName(QStringLiteral("UD"), roundStamp_)),
            usageExportLines(m_, round_));
        fileWritten(QStringLiteral("Export UD"), usages, QStringLiteral("File error writing"),
                    QStringLiteral("MUO"));
    }
    publisher_.roundTaken(round_);
    writeCombinedLine();
    if (m_.WriteUsage) {
        appendLog(UsageLogName, usageLine(m_, round_),
                  QStringLiteral("File error writing and closing"), QStringLiteral("MUV"));
    }
    m_.WritingLogs = false;
    if (ctx_.onRoundLogged) ctx_.onRoundLogged(round_);

    if (!m_.GraphNeedsDrawing.isEmpty()) {
        const QString label = m_.GraphNeedsDrawing;
        m_.GraphNeedsDrawing.clear();
        ctx_.views().DrawGraph(label);
    }
    ctx_.views().SetPollingMeter(QStringLiteral("(none)"));
    waitForNextRound();

    endIfStoppedFromOutside();
    ctx_.views().SetPollingMeter(QStringLiteral("(none)"));
    ctx_.views().RefreshStatusGrid();
    warnOfChanges();
    roundAt_ = ctx_.moment();
    // New files are due after so many hours have passed, whatever the wall clock did.
    if (roundAt_.ms >= newFilesDueMs_) {
        m_.NewLogFileInProgress = true;
        m_.Logging = false;
    }
}

bool DataLogger::stoppedFromOutside() const {
    return m_.Terminating || !QFileInfo::exists(m_.userFile(kFlagFile));
}

bool DataLogger::endIfStoppedFromOutside() {
    if (!m_.Logging || !stoppedFromOutside()) return false;
    // Warned of as a stop from the window is, since nobody may be watching.
    m_.Logging = false;
    ctx_.views().LoggingStartStop(false);
    return true;
}

void DataLogger::warnOfChanges() {
    const AlarmCounts counts{round_.outOfLimits(), round_.withoutData()};
    const AlarmMeters meters = alarmMeters(m_, round_);
    // The parts are joined with "; ": each may end with a list of meters of its own.
    const QString separator = QStringLiteral("; ");
    if (m_.Logging) {
        holdOff_.setRounds(ctx_.views().roundsBeforeWarning());
        if (const auto due = holdOff_.round(counts, meters)) {
            ctx_.views().SendAlarm(due->now.ool, due->before.ool, due->now.nd, due->before.nd);
            ctx_.displayEvent(QStringLiteral("  Warning given: ") +
                              WarningHoldOff::given(*due, meters).join(separator));
        }
    } else {
        holdOff_.settle(counts);
    }
    const QString pending = holdOff_.pending().join(separator);
    ctx_.views().ShowPendingWarning(pending);
    if (!pending.isEmpty()) ctx_.displayEvent(QStringLiteral("  ") + pending);
}

void DataLogger::meterTaken(const MeterTake& take) {
    const ParamTables& p = m_.P;
    const int row = take.row;
    const QString& label = take.ad.MLabel[take.k];
    MeterReading& reading = round_.meters[size_t(take.meter)];
    const QDateTime at = fromDaySerial(roundAt_.serial);
    if (take.cumulativeAsked) {
        const double value = take.cumulative;
        const double factor = p.ParamCFactors[row];
        if (controls_.logToScreen()) {
            if (value >= 0)
                DisplayValues(ctx_, at, label, p.ParamCNames[row] + QStringLiteral("  "),
                              float(value * factor));
            else
                DisplayValues(ctx_, at, label, QStringLiteral("  "), float(value));
        }
        if (value >= 0) reading.cumulative = value * factor;
    }
    const double value = take.value;
    if (take.connected) UpdateDstatus(ctx_, label, value != NoValue, roundAt_);
    const bool valid = value != NoValue;
    const double scaled = valid ? loggedValue(value * p.ParamFactors[row]) : double(NoValue);
    if (controls_.logToScreen()) {
        DisplayValues(ctx_, at, label,
                      valid ? p.ParamNames[row] + QStringLiteral("  ") : QStringLiteral("  "),
                      float(scaled));
    }
    if (valid) {
        current_[size_t(take.meter)] = float(value);
        reading.value = scaled;
    }
    reading.state = SetStatus(ctx_, take.meter, reading.value);
}

void DataLogger::writeCombinedLine() {
    if (firstRound_) {
        logCombined(combinedLine_, round_,
                    QStringLiteral("File error writing during FirstLogging"));
        if (!ctx_.views().isGraphWindowVisible()) {
            for (const Ad& ad : m_.Ads) {
                if (ad.MeterCount > 0) {
                    m_.GraphNeedsDrawing = ad.MLabel.first();
                    break;
                }
            }
        }
        firstRound_ = false;
        lastLogged_ = current_;
        previousLine_ = lastWrittenLine_ = combinedLine_;
        previousRound_ = round_;
        return;
    }
    if (valuesChanged(current_, lastLogged_, m_.LogEconDisplay, m_.FS)) {
        if (previousLine_ != lastWrittenLine_) {
            logCombined(previousLine_, previousRound_,
                        QStringLiteral("File error writing last values"));
        }
        pending_ = false;
        logCombined(combinedLine_, round_, QStringLiteral("File error writing current values"));
        lastLogged_ = current_;
        lastWrittenLine_ = combinedLine_;
    } else {
        pending_ = true;
    }
    previousLine_ = combinedLine_;
    previousRound_ = round_;
}

void DataLogger::waitForNextRound() {
    qint64 remaining = dueMs_ - ctx_.steadyMs();
    if (remaining < 0) {
        if (++overruns_ > 100) {
            WriteErrors(
                ctx_,
                QStringLiteral("Logging parameters too severe - now logging as fast as possible"),
                QStringLiteral(" "), ErrorLevel::Counted);
            WriteErrors(
                ctx_,
                QStringLiteral(
                    "Use Options/Config to adjust Log Interval and/or Wait for device reply"),
                QStringLiteral(" "), ErrorLevel::Shown);
            overruns_ = 0;
        }
        // The schedule slips instead of catching up with a burst of rounds.
        dueMs_ = ctx_.steadyMs();
        return;
    }
    while (remaining > 0) {
        controls_.SpotChecksOnOff(true);
        ctx_.views().ChartFormCtrlsOnOff(true);
        // Short naps keep the windows answering; the last one ends at the due time, not up
        // to a nap later.
        ctx_.clock.sleepMs(int(std::clamp<qint64>(remaining, 1, 10)));
        ctx_.views().SetTimeToNextRound(QString::number((remaining + 500) / 1000));
        ctx_.events.processEvents();
        if (!m_.Logging || stoppedFromOutside()) {
            ctx_.views().SetTimeToNextRound(QStringLiteral("0"));
            break;
        }
        remaining = dueMs_ - ctx_.steadyMs();
    }
    overruns_ = 0;
    controls_.SpotChecksOnOff(false);
    ctx_.views().ChartFormCtrlsOnOff(false);
}

void DataLogger::endRun() {
    if (pending_) {
        logCombined(previousLine_, previousRound_, QStringLiteral("File error writing final"));
        pending_ = false;
    }
    publisher_.runStopped();
    m_.InLoggingLoop = false;
    ctx_.displayEvent(QStringLiteral(" Current logging round finished"));
    controls_.ButtonsOnOff(true);
    ctx_.views().ChartFormCtrlsOnOff(true);
    comms_.reportHeldMessages();
    FinaliseDstatus(ctx_, {roundAt_.serial + roundDays_, roundAt_.ms + roundMs_});
    if (!m_.NewLogFileInProgress && ctx_.onLoggingEnded) ctx_.onLoggingEnded();
    const QString flag = m_.userFile(kFlagFile);
    if (QFileInfo::exists(flag))
        QFile::remove(flag);
    else
        ctx_.events.requestQuit(); // stopped from outside: the program ends
}

void DataLogger::StopLogClick() {
    // A run that lost a connection is not held up for its round: no wait is announced and
    // the buttons stay as they are.
    const bool connectionLost = comms_.reports().takeConnectionLost();
    m_.Logging = false;
    controls_.setLoggerGoing(false);
    ctx_.displayEvent(QStringLiteral("  Logging stopped"));
    if (m_.InLoggingLoop && !connectionLost) {
        ctx_.displayEvent(QStringLiteral("  Wait for current logging round to finish..."));
        controls_.ButtonsOnOff(false);
    }
    controls_.setOptionsEnabled(true);
    controls_.setRenumberingEnabled(true);
    ctx_.views().SetTimeToNextRound(QStringLiteral("0"));
    ctx_.views().LoggingStartStop(false);
}

bool DataLogger::appendLog(const QString& name, const QString& line, const QString& error,
                           const QString& errorDetail) {
    const QString path = m_.userFile(name);
    QStringList lines;
    // A log removed during logging comes back with its header, so the line is not lost.
    if (!QFileInfo::exists(path))
        lines << (name == CombinedLogName ? combinedHeader(m_) : usageHeader(m_, true));
    lines << line;
    QString cause;
    const bool written = TextFile::appendLines(path, lines, true, &cause);
    fileWritten(name, written, error, errorDetail + QStringLiteral(": ") + cause);
    return written;
}

void DataLogger::logCombined(const QString& line, const RoundRecord& round, const QString& error) {
    publisher_.lineLogged(round, formatTimestamp(m_.FS, round.at.serial));
    appendLog(CombinedLogName, line, error, QStringLiteral("MCV"));
}

void DataLogger::fileWritten(const QString& file, bool written, const QString& error,
                             const QString& detail) {
    // A file that cannot be written round after round (a full disk) is one outage: counted
    // once when it begins and recorded with its length once the file is written again, so
    // a disk full for minutes costs those rounds and does not reach the error limit.
    if (!written && !inOutage(m_, file)) WriteErrors(ctx_, error, detail, ErrorLevel::Shown);
    UpdateDstatus(ctx_, file, written, roundAt_);
}
