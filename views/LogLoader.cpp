/*
 * The read runs on one QThread made by start, which reports the bytes read through read_ and
 * checks stop_. Its end is handled back on the loader's thread, which emits finished or, after
 * cancel, deletes the loader.
 */
#include "views/LogLoader.h"

#include <QFileInfo>
#include <QThread>

LogLoader::LogLoader(const QString& path, const LocaleFormat& fs, size_t columns, QObject* parent)
    : QObject(parent), path_(path), fs_(fs), columns_(columns) {}

LogLoader::~LogLoader() {
    stop_ = true;
    if (thread_) thread_->wait();
}

void LogLoader::start() {
    size_ = QFileInfo(path_).size();
    thread_ =
        QThread::create([this] { data_ = readLogData(path_, fs_, columns_, 0, &stop_, &read_); });
    thread_->setParent(this);
    // Queued to this object's thread: the values are handed over there, whole.
    connect(thread_, &QThread::finished, this, [this] {
        if (stop_)
            deleteLater();
        else
            emit finished();
    });
    thread_->start();
}

void LogLoader::cancel() {
    stop_ = true;
    // Without a thread still running, no finished handler is left to delete the loader.
    if (!thread_ || thread_->isFinished()) deleteLater();
}

double LogLoader::progress() const {
    return size_ > 0 ? std::min(1.0, double(read_) / double(size_)) : 0.0;
}
