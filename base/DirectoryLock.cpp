#include "base/DirectoryLock.h"

#include <QDir>
#include <QLockFile>

DirectoryLock::DirectoryLock() = default;
DirectoryLock::~DirectoryLock() = default;

bool DirectoryLock::take(const QString& directory, qint64* holder) {
    auto lock = std::make_unique<QLockFile>(QDir(directory).filePath(fileName()));
    // A lock is stale only when its program is gone, however long it has been held: a
    // logger runs for months.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0)) {
        // A directory that cannot hold the file cannot hold the logs either: that is told
        // where they fail, not taken for a second program.
        if (lock->error() != QLockFile::LockFailedError) return true;
        qint64 pid = 0;
        QString host, app;
        if (holder) *holder = lock->getLockInfo(&pid, &host, &app) ? pid : 0;
        return false;
    }
    lock_ = std::move(lock);
    return true;
}

QString alreadyRunningText(qint64 holder) {
    return QStringLiteral("Corvane is already running for this user directory (process %1)")
        .arg(holder);
}
