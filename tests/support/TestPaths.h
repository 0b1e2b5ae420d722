#pragma once
// Where the tests find the programs of the build and the files of the source tree. The
// environment (CORVANE_BIN_DIR, CORVANE_SOURCE_DIR) wins over the paths of this build.

#include <QString>

QString buildBinary(const QString& name);
QString sourceFile(const QString& relativePath);
