/*
 * Seals secrets with a libsodium secret box keyed by a per-user key file, and opens them again.
 * keyFilePath picks the file, ensureKey creates or checks it, and readKey loads it into a
 * KeyHolder that wipes the bytes when it leaves scope. seal makes sure a key exists, encrypts
 * under a fresh random nonce and returns the prefix plus base64. unseal checks the prefix and
 * decodes, then reads the existing key without creating one, and authenticates while decrypting;
 * any failure gives nothing.
 */
#include "platform/SealedSecret.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <sodium.h>

#include <array>

namespace platform::SealedSecret {

namespace {
// Marks sealed text; isSealed tests for it and unseal skips exactly its length before decoding.
const QLatin1String Prefix("sealed:");

using Key = std::array<unsigned char, crypto_secretbox_KEYBYTES>;

/// Wipes the key when it goes out of scope.
struct KeyHolder {
    Key key{};
    ~KeyHolder() { sodium_memzero(key.data(), key.size()); }
};

bool initSodium()
{
    // sodium_init returns 0 on first success and 1 when already initialised, so only a negative
    // result is a failure; each entry point calls this before touching the library.
    return sodium_init() >= 0;
}

bool readKey(KeyHolder &holder, QString *error)
{
    QFile file(keyFilePath());
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("The key file %1 cannot be read.").arg(file.fileName());
        return false;
    }
    // Asks for one byte more than a key so that a longer file is caught: a 40-byte file yields 33
    // bytes and is rejected, and only content of exactly key size is copied.
    QByteArray bytes = file.read(qint64(holder.key.size()) + 1);
    const bool valid = bytes.size() == qsizetype(holder.key.size());
    if (valid)
        std::copy(bytes.cbegin(), bytes.cend(), holder.key.begin());
    // The read buffer held key material, so it is wiped whether or not it was accepted.
    sodium_memzero(bytes.data(), size_t(bytes.size()));
    if (!valid && error)
        *error = QStringLiteral("The key file %1 is not a valid key.").arg(file.fileName());
    return valid;
}
} // namespace

QString keyFilePath()
{
    const QString fromEnv = qEnvironmentVariable("OVREL_KEY_FILE");
    if (!fromEnv.isEmpty())
        return fromEnv;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/ovrelshop/secret.key");
}

bool ensureKey(QString *error)
{
    if (!initSodium()) {
        if (error)
            *error = QStringLiteral("The cryptography library cannot be initialised.");
        return false;
    }
    const QString path = keyFilePath();
    // An existing key is never replaced, only checked, so a damaged file makes this fail rather
    // than lose what was sealed with it.
    if (QFileInfo::exists(path)) {
        KeyHolder probe;
        return readKey(probe, error);
    }
    const QFileInfo info(path);
    QDir dir = info.absoluteDir();
    if (!dir.exists()) {
        if (!dir.mkpath(QStringLiteral("."))) {
            if (error)
                *error = QStringLiteral("The folder %1 cannot be created.").arg(dir.path());
            return false;
        }
        // Only a folder this call created is narrowed to its owner; an existing one keeps its
        // permissions.
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    KeyHolder holder;
    crypto_secretbox_keygen(holder.key.data());
    QFile file(path);
    // NewOnly with owner-only permissions: the file never exists readable by
    // others, and two processes creating it at once cannot both win.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                   QFile::ReadOwner | QFile::WriteOwner)) {
        // Opening failed, but if the file is there now, another process created it first, and its
        // key is checked and used instead of this one.
        if (QFileInfo::exists(path)) {
            KeyHolder probe;
            return readKey(probe, error);
        }
        if (error)
            *error = QStringLiteral("The key file %1 cannot be created.").arg(path);
        return false;
    }
    const qint64 written = file.write(reinterpret_cast<const char *>(holder.key.data()),
                                      qint64(holder.key.size()));
    // A short or unflushed key file is removed, so the next call generates a fresh key instead of
    // rejecting a truncated one every time.
    if (written != qint64(holder.key.size()) || !file.flush()) {
        file.close();
        file.remove();
        if (error)
            *error = QStringLiteral("The key file %1 cannot be written.").arg(path);
        return false;
    }
    return true;
}

bool isSealed(const QString &text)
{
    return text.startsWith(Prefix);
}

QString seal(const QByteArray &plain, QString *error)
{
    if (!ensureKey(error))
        return {};
    KeyHolder holder;
    if (!readKey(holder, error))
        return {};
    // Layout: nonce, then MAC and ciphertext from crypto_secretbox_easy. With 24-byte nonces and
    // 16-byte MACs, 5 plain bytes make a 45-byte box, 60 base64 characters after the prefix.
    QByteArray box(qsizetype(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES)
                       + plain.size(),
                   '\0');
    auto *nonce = reinterpret_cast<unsigned char *>(box.data());
    // A new random nonce per call means sealing the same bytes twice gives different texts.
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char *>(plain.constData()),
                          static_cast<unsigned long long>(plain.size()), nonce,
                          holder.key.data());
    return Prefix + QString::fromLatin1(box.toBase64());
}

std::optional<QByteArray> unseal(const QString &sealed)
{
    if (!isSealed(sealed) || !initSodium())
        return std::nullopt;
    // Whitespace around the base64 is tolerated, but any invalid character aborts decoding and
    // yields nothing.
    const auto decoded = QByteArray::fromBase64Encoding(sealed.mid(Prefix.size()).trimmed().toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    const QByteArray &box = *decoded;
    const qsizetype overhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
    // Anything shorter than nonce plus MAC cannot be a box; this is checked before the size
    // subtractions below.
    if (box.size() < overhead)
        return std::nullopt;
    KeyHolder holder;
    // No error is reported and no key is created here: without a readable key the text simply
    // cannot be opened.
    if (!readKey(holder, nullptr))
        return std::nullopt;
    QByteArray plain(box.size() - overhead, '\0');
    const auto *nonce = reinterpret_cast<const unsigned char *>(box.constData());
    // Fails when the ciphertext or nonce was altered or another key sealed it; no partial plain
    // text is returned then.
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char *>(plain.data()),
                                   nonce + crypto_secretbox_NONCEBYTES,
                                   static_cast<unsigned long long>(box.size()
                                                                   - crypto_secretbox_NONCEBYTES),
                                   nonce, holder.key.data())
        != 0)
        return std::nullopt;
    return plain;
}

} // namespace platform::SealedSecret
