#pragma once
// What the communications window watches: the counts per meter and the latest frames of
// every link. Each link's reports are wrapped (MonitoredReports) so that every exchange is
// told here as well; taking it in costs a few map and ring updates, never a wait.

#include "base/Platform.h"
#include "comms/ExchangeObserver.h"
#include "comms/FrameLog.h"
#include "comms/LineCounters.h"

#include <memory>

class LineMonitor {
public:
    void exchanged(const QString& adapter, const ExchangeReport& report, const QDateTime& at);

    LineCounters counters;
    FrameLog frames;
};

// A link's own reports, with every exchange also told to the monitor under the adapter's
// address text.
class MonitoredReports : public ExchangeObserver {
public:
    MonitoredReports(LineMonitor& monitor, Clock& clock, QString adapter,
                     std::unique_ptr<ExchangeObserver> reports)
        : monitor_(monitor), clock_(clock), adapter_(std::move(adapter)),
          reports_(std::move(reports)) {}
    void opened(bool ok) override { reports_->opened(ok); }
    void exchanged(const ExchangeReport& report) override {
        reports_->exchanged(report);
        monitor_.exchanged(adapter_, report, clock_.now());
    }

private:
    LineMonitor& monitor_;
    Clock& clock_;
    QString adapter_;
    std::unique_ptr<ExchangeObserver> reports_;
};
