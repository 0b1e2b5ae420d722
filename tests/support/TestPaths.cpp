/*
 * Builds each test path from a directory named in the environment, or else from the directory
 * compiled into this build, then joins the given name onto it.
 */
#include "support/TestPaths.h"

#include <QDir>

QString buildBinary(const QString& name) {
    return QDir(qEnvironmentVariable("CORVANE_BIN_DIR", QStringLiteral(CORVANE_TEST_BIN_DIR)))
        .filePath(name);
}

QString sourceFile(const QString& relativePath) {
    return QDir(qEnvironmentVariable("CORVANE_SOURCE_DIR", QStringLiteral(CORVANE_TEST_SOURCE_DIR)))
        .filePath(relativePath);
}
