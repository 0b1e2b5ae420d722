#pragma once
// A temporary folder for one test, removed afterwards, with small file helpers.

#include "support/QtPrint.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class TempDir {
public:
    TempDir();
    QString path() const { return dir_.path(); }
    QString file(const QString& name) const;
    // Writes the lines, each ended by CR LF.
    void write(const QString& name, const QStringList& lines) const;
    void writeRaw(const QString& name, const QByteArray& bytes) const;
    QByteArray readRaw(const QString& name) const;
    // The file's lines (CR LF removed); empty when missing.
    QStringList lines(const QString& name) const;
    bool exists(const QString& name) const;

private:
    QTemporaryDir dir_;
};
