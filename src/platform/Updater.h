#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QVersionNumber>

#include <functional>
#include <optional>

namespace platform {

/// Checks an edition's update address for a newer version and installs it.
///
/// The control file at the address is a small INI text:
///
///     [update]
///     version=1.62.0
///     file=ovrelshop-1.62.0        ; relative to the control file, or a full address
///     sha256=<64 hex digits of the program file>
///
/// The control file and the program file each have a detached Ed25519
/// signature, base64, at the same address with ".sig" appended. Both are
/// checked against the edition's public key; nothing unsigned, wrongly signed
/// or with another digest is ever written. Installing writes the new program
/// beside the old one and renames it over the old one in one step, so a
/// failure leaves the old program whole; the running program goes on, and
/// the next start runs the new version.
class Updater
{
public:
    Updater(const QUrl &controlUrl, const QByteArray &publicKey, const QString &programPath,
            const QVersionNumber &currentVersion);
    ~Updater();
    Updater(const Updater &) = delete;
    Updater &operator=(const Updater &) = delete;

    /// Milliseconds without progress before a download is given up.
    void setTimeout(int milliseconds) { m_timeoutMs = milliseconds; }

    /// Appends a line per step and per failure to this file ("dd/MM/yyyy hh:mm" first).
    void setLogFile(const QString &path) { m_logFile = path; }

    /// Told the bytes received and expected (-1 unknown) while the new program downloads.
    using Progress = std::function<void(qint64 received, qint64 total)>;
    void setProgress(Progress progress) { m_progress = std::move(progress); }

    /// True when a correctly signed control file announces a newer version.
    bool NewVersionAvailable();

    /// Downloads, checks and installs the announced version. False, with
    /// lastError(), when anything fails; the old program is left alone then.
    bool DoUpdate();

    QString lastError() const { return m_error; }
    QVersionNumber announcedVersion() const { return m_announced; }

    /// The version this program was built as.
    static QVersionNumber programVersion();

private:
    std::optional<QByteArray> fetch(const QUrl &url, qint64 maxBytes, bool showProgress = false);
    void log(const QString &line) const;
    bool verified(const QByteArray &content, const QUrl &url);
    bool install(const QByteArray &program);
    bool fail(const QString &why);

    QUrl m_controlUrl;
    QByteArray m_publicKey;
    QString m_programPath;
    QVersionNumber m_current;
    int m_timeoutMs = 15000;
    QString m_logFile;
    Progress m_progress;
    QString m_error;
    bool m_checked = false;
    bool m_newer = false;
    QVersionNumber m_announced;
    QUrl m_packageUrl;
    QByteArray m_packageSha256;
};

} // namespace platform
