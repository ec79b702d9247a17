/*
 * Supplies small helpers: a floor-style modulo, a Vigenère decipher built on it, a password
 * wrapper that deciphers a copy, and a file-size query that gives -1 for a missing file or empty
 * name.
 */
#include "data/QelDef.h"

#include <QFileInfo>

#include <vector>

namespace QelDef {

namespace {
// Integer floor division; exact where the floating-point form would round.
long long floorDiv(long long a, long long b)
{
    const long long q = a / b;
    // Division truncates toward zero, so one is taken off when there is a remainder and the signs
    // differ: -7 / 2 gives -3 with remainder -1, so the result is -4.
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}
} // namespace

InvalidVigenereKey::InvalidVigenereKey()
    : std::invalid_argument("Invalid character in Vigen\xC3\xA8re key.")
{
}

int FloorMod(int a, int b)
{
    if (b == 0)
        throw std::domain_error("FloorMod by zero");
    // a - b * floor(a / b); for negative a the same as a + b * ceiling(-a / b).
    const long long la = a;
    const long long lb = b;
    return int(la - lb * floorDiv(la, lb));
}

void VigenereDecrypt(QString &text, const QString &key)
{
    if (key.isEmpty())
        throw InvalidVigenereKey();
    std::vector<int> shifts;
    shifts.reserve(size_t(key.size()));
    for (const QChar k : key) {
        if (k < QLatin1Char('A') || k > QLatin1Char('Z'))
            throw InvalidVigenereKey();
        shifts.push_back(k.unicode() - 'A');
    }
    for (qsizetype p = 0; p < text.size(); ++p) {
        const int shift = shifts[size_t(p % qsizetype(shifts.size()))];
        const char16_t c = text[p].unicode();
        if (c >= u'A' && c <= u'Z')
            text[p] = QChar(char16_t(u'A' + FloorMod(c - u'A' - shift, 26)));
        else if (c >= u'a' && c <= u'z')
            text[p] = QChar(char16_t(u'a' + FloorMod(c - u'a' - shift, 26)));
    }
}

QString DecryptPassword(const QString &stored, const QString &key)
{
    QString copy = stored;
    VigenereDecrypt(copy, key);
    return copy;
}

qint64 GetSizeOfFile(const QString &fileName)
{
    if (fileName.isEmpty())
        return -1;
    const QFileInfo info(fileName);
    if (!info.exists())
        return -1;
    return info.isDir() ? 0 : info.size();
}

} // namespace QelDef
