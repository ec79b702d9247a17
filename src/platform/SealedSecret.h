#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace platform {

/// Secrets kept in configuration files and settings stores in sealed form:
/// "sealed:" followed by the base64 of nonce and ciphertext of an
/// authenticated secret box. The key is a per-user file that only its owner
/// can read, so a copied configuration file is useless on another account.
namespace SealedSecret {

/// The key file: $OVREL_KEY_FILE when set, else secret.key in the user's
/// ovrelshop configuration folder.
QString keyFilePath();

/// Creates the key file (mode 0600) when it does not exist yet. False with
/// a reason when it cannot be made or an existing one is not a valid key.
bool ensureKey(QString *error = nullptr);

/// True when the text has the sealed form's prefix.
bool isSealed(const QString &text);

/// The sealed form of the bytes; creates the key on first use. An empty
/// text, with the reason in error, when no key can be had.
QString seal(const QByteArray &plain, QString *error = nullptr);

/// The bytes back; nothing when the text is not sealed, was altered, or was
/// sealed with another key (or there is no key file).
std::optional<QByteArray> unseal(const QString &sealed);

} // namespace SealedSecret
} // namespace platform
