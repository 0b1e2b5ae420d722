#pragma once
// One program per user directory: a second one would log every round twice into the same
// files. The lock is a file in the directory naming the program that holds it; one left
// by a program that is gone (a crash, a power cut) is taken over.

#include <QString>

#include <memory>

class QLockFile;

class DirectoryLock {
public:
    DirectoryLock();
    ~DirectoryLock();

    // Takes the lock in this directory, giving up one held elsewhere. False, with the
    // holder's process id, when another running program holds it; the lock held before
    // is kept then.
    bool take(const QString& directory, qint64* holder = nullptr);

    static QString fileName() { return QStringLiteral("Corvane.lock"); }

private:
    std::unique_ptr<QLockFile> lock_;
};

// "Corvane is already running for this user directory (process N)"
QString alreadyRunningText(qint64 holder);
