#pragma once
// PLPW.txt: the configuration password, scrambled. Every start writes the no-password
// state, so protection lasts one run of the program.

#include "base/AppContext.h"

#include <QByteArray>

inline const QString NoPasswordConstant = QStringLiteral("HbRmYwKpe");

// The scrambling routine (the same call scrambles and unscrambles): each byte is XORed
// with the key's high byte and the key advances with the scrambled byte. The password
// file variant advances the key once before the first byte.
QByteArray Encrypt(const QByteArray& plain, quint16 key, quint16 multiplier, quint16 addend,
                   bool advanceFirst);
QByteArray Decrypt(const QByteArray& scrambled, quint16 key, quint16 multiplier, quint16 addend,
                   bool advanceFirst);

// Writes Password + "Supplement", scrambled, as the file's only line.
bool WritePWFile(AppContext& ctx, const QString& Password);

// The stored password. A missing, empty or too short file is replaced by one holding the
// default password, after telling the user.
QString ReadPWFile(AppContext& ctx);
