/*
 * Wraps a QTemporaryDir with helpers that write, read and test files by name inside it.
 */
#include "support/TempDir.h"

#include "base/TextFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

TempDir::TempDir() {
    // EXPECT records a failure but lets the test go on.
    EXPECT_TRUE(dir_.isValid());
}

QString TempDir::file(const QString& name) const {
    return QDir(dir_.path()).filePath(name);
}

void TempDir::write(const QString& name, const QStringList& lines) const {
    QByteArray bytes;
    for (const QString& l : lines)
        bytes += l.toUtf8() + "\r\n";
    writeRaw(name, bytes);
}

void TempDir::writeRaw(const QString& name, const QByteArray& bytes) const {
    QFile f(file(name));
    // Parent folders of name are made first; ASSERT_TRUE on failure returns from writeRaw only,
    // not from the test.
    QDir().mkpath(QFileInfo(f).absolutePath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QByteArray TempDir::readRaw(const QString& name) const {
    QFile f(file(name));
    // A missing or unreadable file gives empty bytes.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList TempDir::lines(const QString& name) const {
    return TextFile::readLines(file(name)).value_or(QStringList{});
}

bool TempDir::exists(const QString& name) const {
    return QFileInfo::exists(file(name));
}
