#pragma once
// A small file system of the test's own over one of its folders (a full disk, a read-only
// folder, even for root), in a mount namespace of the test process's own: the programs it
// starts see the same, the rest of the machine does not. Unmounted when it goes.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <sched.h>
#include <sys/mount.h>

class PrivateMount {
public:
    // Mounts a tmpfs with these flags (MS_RDONLY…) and options ("size=256k") over path;
    // mounted() says whether that worked, which needs a mount namespace of our own.
    PrivateMount(const QString& path, unsigned long flags, const char* options)
        : path_(QFile::encodeName(path)) {
        mounted_ = ::unshare(CLONE_NEWNS) == 0 &&
                   ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                   ::mount("tmpfs", path_.constData(), "tmpfs", flags, options) == 0;
    }
    ~PrivateMount() {
        if (mounted_) ::umount2(path_.constData(), MNT_DETACH);
    }
    PrivateMount(const PrivateMount&) = delete;
    PrivateMount& operator=(const PrivateMount&) = delete;
    bool mounted() const { return mounted_; }

private:
    QByteArray path_;
    bool mounted_ = false;
};
