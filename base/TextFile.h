#pragma once
// Text files the way every user file is kept: UTF-8 without BOM (old Latin-1 bytes read
// leniently), lines ended by CR LF, opened, written and closed within one call.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace TextFile {

inline constexpr const char* LineEnd = "\r\n";

// UTF-8 when the bytes are valid UTF-8, Latin-1 otherwise.
QString decode(const QByteArray& bytes);

// All lines of a file (CR LF, LF or a lone CR end a line); nullopt when it cannot be read.
std::optional<QStringList> readLines(const QString& path);

// Only the first line of a file (a log can be hundreds of megabytes); nullopt when the
// file cannot be read.
std::optional<QString> readFirstLine(const QString& path);

// Appends the lines, each followed by CR LF, in one write on an append-only descriptor,
// creating the file when missing. A line break inside a line becomes a space, so every
// line stays one line. A torn last line left by a crash is ended first so the new text
// never joins it. With durable, the data reach the disk before this returns. An append
// that fails (a full disk) is cut back to where it began, and a file it created is
// removed: the file only ever holds whole lines. error, if given, gets the system's reason.
bool appendLines(const QString& path, const QStringList& lines, bool durable = false,
                 QString* error = nullptr);
bool appendLine(const QString& path, const QString& line, bool durable = false,
                QString* error = nullptr);

// Replaces the whole file through a temporary file and a rename, then syncs the folder:
// a failure at any point leaves the previous file intact. Temporary copies that an earlier,
// killed save of the file left behind ("<name>.XXXXXX") are removed first. ownerOnly:
// readable and writable by its owner alone (a file that holds a secret).
bool writeLines(const QString& path, const QStringList& lines, bool ownerOnly = false);

// Creates an empty file when none exists. False when it cannot be created.
bool ensureExists(const QString& path);

} // namespace TextFile
