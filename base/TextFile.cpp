#include "base/TextFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace TextFile {

QString decode(const QByteArray& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (utf8.hasError()) return QString::fromLatin1(bytes);
    return text;
}

std::optional<QStringList> readLines(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError) return std::nullopt;
    QString text = decode(bytes);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QChar('\r'), QChar('\n'));
    if (text.isEmpty()) return QStringList{};
    if (text.endsWith(QChar('\n'))) text.chop(1);
    return text.split(QChar('\n'));
}

std::optional<QString> readFirstLine(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    QByteArray line = f.readLine();
    if (f.error() != QFileDevice::NoError) return std::nullopt;
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return decode(line);
}

namespace {
bool writeAll(int fd, const QByteArray& data) {
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t n =
            ::write(fd, data.constData() + done, static_cast<size_t>(data.size() - done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += n;
    }
    return true;
}

void syncFolderOf(const QString& path) {
    const QByteArray dir = QFile::encodeName(QFileInfo(path).absolutePath());
    const int fd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// A save killed before its rename leaves its temporary copy beside the file wherever the
// file system cannot keep it unnamed: the file's name, a dot and six random letters (Qt's
// pattern). The next save of the same file removes such copies, so they never pile up.
// Only a file that exists is looked after: the export files, new every round, would have
// their crowded folder listed at each write.
void removeLeftoverCopies(const QString& path) {
    const QFileInfo target(path);
    if (!target.exists()) return;
    const QString prefix = target.fileName() + QLatin1Char('.');
    const QDir dir = target.absoluteDir();
    auto random = [](QChar c) {
        return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
               (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
    };
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (name.size() != prefix.size() + 6 || !name.startsWith(prefix)) continue;
        const QStringView tail = QStringView(name).sliced(prefix.size());
        if (std::all_of(tail.begin(), tail.end(), random)) QFile::remove(dir.filePath(name));
    }
}
} // namespace

namespace {
// The program's own message break is LF CR: that pair, and any other CR or LF, would split
// a line of a line-per-record file.
QByteArray oneLine(const QString& line) {
    QByteArray bytes = line.toUtf8();
    if (!bytes.contains('\n') && !bytes.contains('\r')) return bytes;
    bytes.replace("\n\r", " ");
    bytes.replace("\r\n", " ");
    bytes.replace('\n', ' ');
    bytes.replace('\r', ' ');
    return bytes;
}

QString systemError(int code) {
    return QString::fromLocal8Bit(std::strerror(code));
}
} // namespace

bool appendLines(const QString& path, const QStringList& lines, bool durable, QString* error) {
    QByteArray data;
    for (const QString& line : lines) {
        data += oneLine(line);
        data += LineEnd;
    }
    const QByteArray name = QFile::encodeName(path);
    // Whether this call created the file decides whether a failed append removes it.
    bool created = false;
    int fd = -1;
    for (int tries = 0; fd < 0 && tries < 2; ++tries) {
        fd = ::open(name.constData(), O_RDWR | O_APPEND | O_CLOEXEC);
        if (fd >= 0 || errno != ENOENT) break;
        fd = ::open(name.constData(), O_RDWR | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        created = fd >= 0;
        if (fd < 0 && errno != EEXIST) break; // EEXIST: made meanwhile, open it as it is
    }
    if (fd < 0) {
        if (error) *error = systemError(errno);
        return false;
    }
    struct stat st {};
    const off_t before = ::fstat(fd, &st) == 0 ? st.st_size : -1;
    if (before > 0) {
        char last = '\n';
        if (::pread(fd, &last, 1, before - 1) == 1 && last != '\n') data.prepend(LineEnd);
    }
    int failure = 0;
    const bool written = writeAll(fd, data);
    if (!written) {
        failure = errno;
        // Whatever part of the text went in is taken out again.
        if (before >= 0 && ::ftruncate(fd, before) != 0) failure = errno;
    } else if (durable && ::fdatasync(fd) != 0) {
        failure = errno; // the lines are whole; only their reaching the disk is in doubt
    }
    if (::close(fd) != 0 && failure == 0) failure = errno;
    if (failure == 0) return true;
    if (error) *error = systemError(failure);
    if (created && !written) ::unlink(name.constData());
    return false;
}

bool appendLine(const QString& path, const QString& line, bool durable, QString* error) {
    return appendLines(path, QStringList{line}, durable, error);
}

bool writeLines(const QString& path, const QStringList& lines, bool ownerOnly) {
    removeLeftoverCopies(path);
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    if (ownerOnly && !f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return false;
    for (const QString& line : lines) {
        f.write(line.toUtf8());
        f.write(LineEnd);
    }
    // commit() overlooks a failed flush of the write buffer (a full disk, a file size limit)
    // and would rename a cut-short file over the old one: flush first, so a short write
    // leaves the temporary file to be discarded instead.
    if (!f.flush() || !f.commit()) return false;
    syncFolderOf(path);
    return true;
}

bool ensureExists(const QString& path) {
    if (QFileInfo::exists(path)) return true;
    return appendLines(path, {});
}

} // namespace TextFile
