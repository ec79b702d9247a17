#include "data/SaltedPassword.h"

#include <QByteArray>
#include <QCryptographicHash>

#include <sodium.h>

namespace data::SaltedPassword {

QString newSalt()
{
    if (sodium_init() < 0)
        qFatal("libsodium could not be initialised");
    unsigned char bytes[8];
    randombytes_buf(bytes, sizeof bytes);
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char *>(bytes), sizeof bytes).toHex());
}

QString digest(const QString &password, const QString &salt)
{
    const QByteArray input = (password + salt).toUtf8();
    return QString::fromLatin1(
        QCryptographicHash::hash(input, QCryptographicHash::Md5).toHex());
}

QString make(const QString &password)
{
    return make(password, newSalt());
}

QString make(const QString &password, const QString &salt)
{
    return digest(password, salt) + QLatin1Char(':') + salt;
}

bool matches(const QString &stored, const QString &password)
{
    const qsizetype colon = stored.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return false;
    // At most 32 characters of salt count; the whole stored text must match
    // exactly, so a longer salt or an upper-case digest never does.
    const QString salt = stored.mid(colon + 1, 32);
    return make(password, salt) == stored;
}

} // namespace data::SaltedPassword
