#pragma once
// The scrambling of the settings and password files (the same call scrambles and
// unscrambles): each byte is XORed with the key's high byte, and the 16-bit key then
// advances with the scrambled byte: K := ((c + K) * multiplier + addend) mod 65536.

#include <QByteArray>

// advanceFirst: the password file's variant, which advances the key once before the first
// byte.
QByteArray Encrypt(const QByteArray& plain, quint16 key, quint16 multiplier, quint16 addend,
                   bool advanceFirst);
QByteArray Decrypt(const QByteArray& scrambled, quint16 key, quint16 multiplier, quint16 addend,
                   bool advanceFirst);
