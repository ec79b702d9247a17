#pragma once

#include <QString>

#include <stdexcept>

/// Small stateless routines shared by several screens.
namespace QelDef {

/// A Vigenère key with a character outside 'A' to 'Z', or an empty key.
struct InvalidVigenereKey : std::invalid_argument {
    InvalidVigenereKey();
};

/// Modulo that stays in 0 .. b - 1 for b > 0, also for negative a.
/// Throws std::domain_error for b == 0.
int FloorMod(int a, int b);

/// Deciphers text in place with a key of capital letters. Every character,
/// letter or not, uses up one key letter. A bad key throws
/// InvalidVigenereKey before the text is touched.
void VigenereDecrypt(QString &text, const QString &key);

/// A deciphered copy of a scrambled stored password; the stored text stays.
QString DecryptPassword(const QString &stored, const QString &key);

/// The file's size in bytes, or -1 when its attributes cannot be read.
qint64 GetSizeOfFile(const QString &fileName);

} // namespace QelDef
