#pragma once
// What the three reader fuzzers share: a throw-away core context in a fresh temporary user
// directory, a program directory holding a meter library, and a check that aborts (so the
// fuzzer reports the input) when an invariant does not hold.

#include "support/TestPaths.h"
#include "support/TestPlatform.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(cond)                                                                           \
    do {                                                                                           \
        if (!(cond)) {                                                                             \
            std::fprintf(stderr, "invariant failed: %s (%s:%d)\n", #cond, __FILE__, __LINE__);     \
            std::abort();                                                                          \
        }                                                                                          \
    } while (0)

struct FuzzEnv {
    QTemporaryDir dir;
    TestApp app{dir.path()};
    Model& m = app.m;

    // The input decides the locale's decimal separator: files must read back in either.
    explicit FuzzEnv(bool commaLocale) {
        m.FS = LocaleFormat(commaLocale ? QChar(',') : QChar('.'));
        QDir(dir.path()).mkpath(QStringLiteral("prog"));
        m.MainDirectory = dir.filePath(QStringLiteral("prog")) + QChar('/');
    }
    void write(const QString& name, const QByteArray& bytes) const {
        QFile f(dir.filePath(name));
        FUZZ_CHECK(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray read(const QString& name) const {
        QFile f(dir.filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The library shipped with the program.
    void shippedLibrary() const {
        static const QByteArray library = [] {
            QFile f(sourceFile(QStringLiteral("data/CVML.txt")));
            FUZZ_CHECK(f.open(QIODevice::ReadOnly));
            return f.readAll();
        }();
        write(QStringLiteral("prog/CVML.txt"), library);
    }
};

inline QByteArray fuzzInput(const uint8_t* data, size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}
