#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVersionNumber>

#include <functional>
#include <optional>
#include <utility>

namespace platform {

/// Checks an edition's update address for a newer version and installs it:
/// the program and the modules beside it, always as one release.
///
/// The control file at the address is a small INI text:
///
///     [update]
///     version=1.62.0
///     file=ovrelshop-1.62.0        ; the program: relative to the control file, or a full address
///     sha256=<64 hex digits of the program file>
///     [files]
///     ; every other file of the release: its name beside the program = where to fetch it, its digest
///     libovrelshop-pdf.so=libovrelshop-pdf-1.62.0.so <64 hex digits>
///     libovrelshop-net.so=libovrelshop-net-1.62.0.so <64 hex digits>
///     libovrelshop-camera.so=libovrelshop-camera-1.62.0.so <64 hex digits>
///
/// (Versions that update the program file alone read only the [update]
/// group.) The control file and every file of the release each have a
/// detached Ed25519 signature, base64, at the same address with ".sig"
/// appended. All are checked against the edition's public key; nothing
/// unsigned, wrongly signed or with another digest is ever written.
/// Installing fetches and checks every file first, writes each beside the
/// one it replaces, then puts them all in place; a failure on the way puts
/// back every old file, so the installed program is either the old release
/// or the new one, whole. The running program goes on, and the next start
/// runs the new version.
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

    /// The files beside the program that belong to it (its modules): a
    /// release that does not name each one is not installed.
    void setModuleFiles(const QStringList &names) { m_moduleFiles = names; }

    /// Told the bytes received and expected (-1 unknown) while the release
    /// downloads, counted over its files.
    using Progress = std::function<void(qint64 received, qint64 total)>;
    void setProgress(Progress progress) { m_progress = std::move(progress); }

    /// True when a correctly signed control file announces a newer version.
    bool NewVersionAvailable();

    /// Downloads, checks and installs the announced release. False, with
    /// lastError(), when anything fails; the old program and its modules are
    /// left alone then.
    bool DoUpdate();

    QString lastError() const { return m_error; }
    QVersionNumber announcedVersion() const { return m_announced; }

    /// The version this program was built as.
    static QVersionNumber programVersion();

private:
    /// One file of the release: its name beside the program, where it is
    /// fetched from and the digest the control file gives.
    struct ReleaseFile {
        QString name;
        QUrl url;
        QByteArray sha256;
    };

    std::optional<QByteArray> fetch(const QUrl &url, qint64 maxBytes, bool showProgress = false);
    void log(const QString &line) const;
    bool verified(const QByteArray &content, const QUrl &url);
    bool readFiles(const QList<std::pair<QString, QString>> &files);
    bool install(const QList<QByteArray> &contents);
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
    QList<ReleaseFile> m_release;  ///< the program first
    QStringList m_moduleFiles;
};

} // namespace platform
