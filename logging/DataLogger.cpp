#include "logging/DataLogger.h"

#include "base/DaySerial.h"
#include "base/ErrorAccounting.h"
#include "base/TextFile.h"
#include "comms/MeterLink.h"
#include "comms/ZLMLoggerCoreForm.h"
#include "logging/CommsDiagnostics.h"
#include "logging/LogEconomy.h"
#include "logging/LogFiles.h"
#include "logging/MeterStatus.h"
#include "logging/RoundTiming.h"

#include <QDir>

#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace {
const QString kFlagFile = QStringLiteral("LoggerIsRunning.txt");
const QString& kTab = LogFieldEnd;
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
    const std::optional<qint64> length = roundLengthMs(m_.LogIntervalVal);
    if (!length) {
        ctx_.prompts.showMessage(QStringLiteral("Log Interval invalid: ") +
                                 QString::number(m_.LogIntervalVal) +
                                 QStringLiteral(" Please correct and rerun"));
        return false;
    }
    ctx_.views().LoggingStartStop(true);
    const size_t meters = static_cast<size_t>(m_.MeterCount);
    newFilesDueMs_ = ctx_.steadyMs() + qint64(m_.NewLogFileInterval) * 3600000;
    roundMs_ = *length;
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
    sliceMs_ = timeSliceMs(roundMs_, m_.MeterCount);
    firstRound_ = true;
    m_.InLoggingLoop = true;
    roundAt_ = ctx_.moment();
    publisher_.runStarted();
    return true;
}

void DataLogger::runRound() {
    m_.MetersOOL = 0;
    m_.MetersNoData = 0;
    dueMs_ += roundMs_;
    roundAt_ = ctx_.moment();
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
    combinedLine_ = roundStamp_ + kTab;
    usageLine_ = roundStamp_ + kTab;
    flowExport_.clear();
    usageExport_.clear();

    int meter = 0;
    for (int j = 0; j < m_.AdCount; ++j) {
        // A copy: windows opened while events run may read the configuration again.
        const Ad ad = m_.Ads[size_t(j)];
        if (ad.isDeleted()) continue;
        for (int k = 0; k < ad.MeterCount; ++k) {
            // Opened for each meter and closed after it, as adapters have always been.
            const std::unique_ptr<MeterLink> link = comms_.open(ad);
            UpdateDstatus(ctx_, ad.AddressEntry, link->isOpen(), roundAt_);
            ctx_.views().SetPollingMeter(ad.MLabel[k]);
            const int metersLeft = m_.MeterCount - 1 - meter;
            const QString& type = ad.MPType[k];
            const int first = m_.firstParamRow(type);
            if (m_.WriteUsage && first >= 0 && !m_.P.ParamCNames[first].isEmpty())
                readCumulative(*link, ad, k, first, metersLeft);
            for (int n = 0; n < m_.Sel.CVMLConfigCount && n < ParamSlots; ++n) {
                if (m_.P.ParamMPTypes[n] == type)
                    readInstantaneous(*link, ad, k, n, meter, metersLeft);
            }
            // The header has a column for every meter: one whose type is not selected
            // keeps its column empty, so the values after it stay under their labels.
            if (first < 0) combinedLine_ += kTab;
            ++meter;
        }
    }

    if (m_.WriteOracle) {
        const QDir exportDir(m_.userFile(QStringLiteral("Export")));
        const bool flows = TextFile::writeLines(
            exportDir.filePath(exportFileName(QStringLiteral("FD"), roundStamp_)), flowExport_);
        fileWritten(QStringLiteral("Export FD"), flows, QStringLiteral("File error writing"),
                    QStringLiteral("MFO"));
        const bool usages = TextFile::writeLines(
            exportDir.filePath(exportFileName(QStringLiteral("UD"), roundStamp_)), usageExport_);
        fileWritten(QStringLiteral("Export UD"), usages, QStringLiteral("File error writing"),
                    QStringLiteral("MUO"));
    }
    publisher_.roundTaken(roundAt_, combinedLine_);
    writeCombinedLine();
    if (m_.WriteUsage) {
        appendLog(UsageLogName, usageLine_, QStringLiteral("File error writing and closing"),
                  QStringLiteral("MUV"));
    }
    m_.WritingLogs = false;

    if (!m_.GraphNeedsDrawing.isEmpty()) {
        const QString label = m_.GraphNeedsDrawing;
        m_.GraphNeedsDrawing.clear();
        ctx_.views().DrawGraph(label);
    }
    ctx_.views().SetPollingMeter(QStringLiteral("(none)"));
    waitForNextRound();

    if (m_.Logging && !QFileInfo::exists(m_.userFile(kFlagFile))) {
        // Stopped from outside (the stop script, a signal): warned of as a stop from the
        // window is, since nobody may be watching.
        m_.Logging = false;
        ctx_.views().LoggingStartStop(false);
    }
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

void DataLogger::warnOfChanges() {
    const AlarmCounts counts{m_.MetersOOL, m_.MetersNoData};
    const AlarmMeters meters = alarmMeters(m_);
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

void DataLogger::readCumulative(MeterLink& link, const Ad& ad, int k, int row, int metersLeft) {
    const ParamTables& p = m_.P;
    const double factor = p.ParamCFactors[row];
    double value = -1;
    // Values from the other-meters file carry no totaliser: the usage field stays empty.
    if (link.isOpen() && link.readsRegisters()) {
        value = readRetrying(link, metersLeft, true, [&] {
            TDevice_Value request = totaliserRequest(p, row, ad.Number[size_t(k)]);
            return link.read(request);
        });
    } else {
        ctx_.events.processEvents();
    }
    const QString& label = ad.MLabel[k];
    if (controls_.logToScreen()) {
        if (value >= 0)
            DisplayValues(ctx_, fromDaySerial(roundAt_.serial), label,
                          p.ParamCNames[row] + QStringLiteral("  "), float(value * factor));
        else
            DisplayValues(ctx_, fromDaySerial(roundAt_.serial), label, QStringLiteral("  "),
                          float(value));
    }
    if (value < 0) {
        usageLine_ += kTab;
        return;
    }
    const QString text = formatUsageValue(m_.FS, value * factor);
    usageLine_ += text + kTab;
    if (m_.WriteOracle) usageExport_ << exportLine(roundAt_.serial, label, text);
}

void DataLogger::readInstantaneous(MeterLink& link, const Ad& ad, int k, int row, int meter,
                                   int metersLeft) {
    const ParamTables& p = m_.P;
    const bool connected = link.isOpen();
    double value = NoValue;
    auto readOnce = [&] {
        TDevice_Value request = slotRequest(p, row, ad.Number[size_t(k)]);
        return link.read(request);
    };
    if (connected && !link.readsRegisters()) {
        value = readOnce(); // a file: asking again gives the same answer
    } else if (connected) {
        value = readRetrying(link, metersLeft, false, readOnce);
    } else {
        ctx_.events.processEvents();
    }
    const QString& label = ad.MLabel[k];
    if (connected) UpdateDstatus(ctx_, label, value != NoValue, roundAt_);
    const bool valid = value != NoValue;
    const double scaled = valid ? loggedValue(value * p.ParamFactors[row]) : double(NoValue);
    if (controls_.logToScreen()) {
        DisplayValues(ctx_, fromDaySerial(roundAt_.serial), label,
                      valid ? p.ParamNames[row] + QStringLiteral("  ") : QStringLiteral("  "),
                      float(scaled));
    }
    if (valid) {
        current_[size_t(meter)] = float(value);
        const QString text = formatLogValue(m_.FS, scaled);
        combinedLine_ += text + kTab;
        if (m_.WriteOracle) flowExport_ << exportLine(roundAt_.serial, label, text);
    } else {
        combinedLine_ += kTab;
    }
    SetStatus(ctx_, label, scaled);
    ctx_.views().AddAPoint(label, roundAt_.serial, scaled);
    ctx_.views().SetBar(label, scaled);
}

double DataLogger::readRetrying(const MeterLink& link, int metersLeft, bool cumulative,
                                const std::function<double()>& readOnce) {
    const qint64 timeout = link.replyTimeoutMs();
    for (;;) {
        const qint64 started = ctx_.steadyMs();
        const double value = readOnce();
        if (cumulative ? value >= 0 : value != NoValue) return value;
        // A try that failed sooner than its time-out (an exception reply, a connection
        // closed at once) costs its full time-out, so a failing meter gets the retries the
        // round can afford, not thousands back to back.
        const qint64 tried = ctx_.steadyMs();
        const qint64 pad = std::max<qint64>(0, timeout - (tried - started));
        const qint64 remaining = dueMs_ - tried - pad;
        const bool retry = cumulative ? mayRetryCumulative(remaining, metersLeft, sliceMs_)
                                      : mayRetryInstantaneous(remaining, metersLeft, sliceMs_);
        if (!retry) return value;
        const qint64 resume = tried + pad;
        for (qint64 now = tried; now < resume; now = ctx_.steadyMs()) {
            ctx_.clock.sleepMs(int(std::clamp<qint64>(resume - now, 1, 10)));
            ctx_.events.processEvents();
        }
    }
}

void DataLogger::writeCombinedLine() {
    if (firstRound_) {
        appendLog(CombinedLogName, combinedLine_,
                  QStringLiteral("File error writing during FirstLogging"), QStringLiteral("MCV"));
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
        return;
    }
    if (valuesChanged(current_, lastLogged_, m_.LogEconDisplay, m_.FS)) {
        if (previousLine_ != lastWrittenLine_) {
            appendLog(CombinedLogName, previousLine_,
                      QStringLiteral("File error writing last values"), QStringLiteral("MCV"));
        }
        pending_ = false;
        appendLog(CombinedLogName, combinedLine_,
                  QStringLiteral("File error writing current values"), QStringLiteral("MCV"));
        lastLogged_ = current_;
        lastWrittenLine_ = combinedLine_;
    } else {
        pending_ = true;
    }
    previousLine_ = combinedLine_;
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
        if (!m_.Logging) {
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
        appendLog(CombinedLogName, previousLine_, QStringLiteral("File error writing final"),
                  QStringLiteral("MCV"));
        pending_ = false;
    }
    publisher_.runStopped();
    m_.InLoggingLoop = false;
    ctx_.displayEvent(QStringLiteral(" Current logging round finished"));
    controls_.ButtonsOnOff(true);
    ctx_.views().ChartFormCtrlsOnOff(true);
    comms_.reportHeldMessages();
    FinaliseDstatus(ctx_, {roundAt_.serial + roundDays_, roundAt_.ms + roundMs_});
    const QString flag = m_.userFile(kFlagFile);
    if (QFileInfo::exists(flag))
        QFile::remove(flag);
    else
        ctx_.events.requestQuit(); // stopped from outside: the program ends
}

void DataLogger::StopLogClick() {
    m_.Logging = false;
    controls_.setLoggerGoing(false);
    ctx_.displayEvent(QStringLiteral("  Logging stopped"));
    if (m_.InLoggingLoop && !m_.UserStop) {
        ctx_.displayEvent(QStringLiteral("  Wait for current logging round to finish..."));
        controls_.ButtonsOnOff(false);
    }
    controls_.setOptionsEnabled(true);
    controls_.setRenumberingEnabled(true);
    ctx_.views().SetTimeToNextRound(QStringLiteral("0"));
    m_.UserStop = false;
    ctx_.views().LoggingStartStop(false);
}

bool DataLogger::appendLog(const QString& name, const QString& line, const QString& error,
                           const QString& errorDetail) {
    if (name == CombinedLogName) publisher_.lineLogged(line);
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

void DataLogger::fileWritten(const QString& file, bool written, const QString& error,
                             const QString& detail) {
    // A file that cannot be written round after round (a full disk) is one outage: counted
    // once when it begins and recorded with its length once the file is written again, so
    // a disk full for minutes costs those rounds and does not reach the error limit.
    if (!written && !inOutage(m_, file)) WriteErrors(ctx_, error, detail, ErrorLevel::Shown);
    UpdateDstatus(ctx_, file, written, roundAt_);
}
