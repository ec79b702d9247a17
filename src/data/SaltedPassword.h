#pragma once

#include <QString>

namespace data {

/// Passwords as the tenant stores them: md5hex(password + salt) ":" salt.
/// The digest is computed here over UTF-8; the password never goes to the server.
namespace SaltedPassword {

/// 16 lower-case hexadecimal characters from random bytes.
QString newSalt();

/// 32 lower-case hexadecimal digits of MD5 over the UTF-8 of password + salt.
QString digest(const QString &password, const QString &salt);

/// The stored form with a fresh salt.
QString make(const QString &password);

/// The stored form with a given salt.
QString make(const QString &password, const QString &salt);

/// True when the password gives the stored digest; a stored value without
/// ':' never matches.
bool matches(const QString &stored, const QString &password);

} // namespace SaltedPassword
} // namespace data
