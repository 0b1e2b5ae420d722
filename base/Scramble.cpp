/*
 * Each byte is XORed with bits 8–15 of a 16-bit key, and the key then steps on; Encrypt and
 * Decrypt run the same loop.
 */
#include "base/Scramble.h"

namespace {
QByteArray scramble(const QByteArray& in, quint16 key, quint16 mul, quint16 add, bool advanceFirst,
                    bool encrypting) {
    quint32 k = key;
    if (advanceFirst) k = (k * mul + add) & 0xFFFF;
    QByteArray out(in.size(), '\0');
    for (qsizetype i = 0; i < in.size(); ++i) {
        const auto b = static_cast<quint8>(in[i]);
        const auto o = static_cast<quint8>(b ^ (k >> 8));
        out[i] = static_cast<char>(o);
        // The key steps with the scrambled byte (the output when encrypting, the input when
        // decrypting), so both directions walk the same key sequence.
        const quint32 c = encrypting ? o : b;
        k = ((c + k) * mul + add) & 0xFFFF;
    }
    return out;
}
} // namespace

QByteArray Encrypt(const QByteArray& plain, quint16 key, quint16 multiplier, quint16 addend,
                   bool advanceFirst) {
    return scramble(plain, key, multiplier, addend, advanceFirst, true);
}

QByteArray Decrypt(const QByteArray& scrambled, quint16 key, quint16 multiplier, quint16 addend,
                   bool advanceFirst) {
    return scramble(scrambled, key, multiplier, addend, advanceFirst, false);
}
