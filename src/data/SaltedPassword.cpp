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
    const QString hash = stored.left(colon);
    const QString salt = stored.mid(colon + 1);
    return hash.compare(digest(password, salt), Qt::CaseInsensitive) == 0;
}

} // namespace data::SaltedPassword
