#pragma once
// Reads a log's data lines on a thread of its own, so that a long old log holds up neither
// the window nor anything else while it is read. The parse (readLogData) opens no dialog
// and touches nothing else; what it found comes back on the thread that started it.

#include "base/LocaleFormat.h"
#include "views/LogReader.h"

#include <QObject>

#include <atomic>

class QThread;

class LogLoader : public QObject {
    Q_OBJECT
public:
    LogLoader(const QString& path, const LocaleFormat& fs, size_t columns, QObject* parent);
    // Stops the reading if it still runs and waits for its thread.
    ~LogLoader() override;

    void start();
    // Stops the reading without waiting for it: no finished then, and the loader deletes
    // itself once its thread has ended.
    void cancel();
    // How much of the file has been read, from 0 to 1.
    double progress() const;
    // What was read, once finished.
    LogData take() { return std::move(data_); }

signals:
    void finished();

private:
    QString path_;
    LocaleFormat fs_;
    size_t columns_;
    qint64 size_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<qint64> read_{0};
    LogData data_;
    QThread* thread_ = nullptr;
};
