/*
 * Checks a signed control file for a newer release and installs the program with its module files
 * as one unit. NewVersionAvailable fetches the control file and verifies its detached Ed25519
 * signature, then parses it and fills m_release with the program first and each [files] entry
 * after. DoUpdate runs that check first if it has not run yet. It then downloads every listed
 * file, verifies its signature and SHA-256, and hands all contents to install, which stages each
 * file beside its target, swaps them in and rolls back on a failed rename. Every failure goes
 * through fail, which stores lastError and logs it.
 */
#include "platform/Updater.h"

#include "platform/Download.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryFile>

#include <sodium.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <vector>

namespace platform {

namespace {
// Download caps for the control file, a base64 signature and each release file; a larger response
// is a failure.
constexpr qint64 MaxControlBytes = 64 * 1024;
constexpr qint64 MaxSignatureBytes = 1024;
constexpr qint64 MaxProgramBytes = qint64(512) * 1024 * 1024;

QUrl signatureUrl(const QUrl &url)
{
    QUrl sig = url;
    sig.setPath(url.path() + QStringLiteral(".sig"));
    return sig;
}

/// What the control file holds: the keys of its [update] group (and of any
/// group but [files], as the first versions read them), lower-cased, and
/// the lines of its [files] group in their order, names as written.
struct Control {
    QMap<QString, QString> values;
    QList<std::pair<QString, QString>> files;
};

Control parseControl(const QByteArray &text)
{
    Control control;
    bool inFiles = false;
    for (const QString &raw : QString::fromUtf8(text).split(QLatin1Char('\n'))) {
        QString line = raw;
        // A ';' cuts the line anywhere, values included. Lines starting with '#' are skipped, and
        // so are lines with no key before '='.
        const qsizetype comment = line.indexOf(QLatin1Char(';'));
        if (comment >= 0)
            line.truncate(comment);
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            // Any other header, such as [update], switches back to the key-value map.
            inFiles = line.compare(QLatin1String("[files]"), Qt::CaseInsensitive) == 0;
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        // Outside [files] a later duplicate key replaces the earlier one; [files] keeps duplicates
        // for readFiles to reject.
        if (inFiles)
            control.files.append({key, value});
        else
            control.values.insert(key.toLower(), value);
    }
    return control;
}

/// A file name without any folder, which cannot reach outside the
/// program's folder nor meet the files an update writes there meanwhile.
bool isPlainFileName(const QString &name)
{
    // Rejecting a leading '.' also keeps out ".." and names shaped like the ".name.update-XXXXXX"
    // temporaries that install writes.
    return !name.isEmpty() && !name.startsWith(QLatin1Char('.')) && !name.contains(QLatin1Char('/'))
        && !name.contains(QLatin1Char('\\'));
}
} // namespace

Updater::Updater(const QUrl &controlUrl, const QByteArray &publicKey, const QString &programPath,
                 const QVersionNumber &currentVersion)
    : m_controlUrl(controlUrl)
    , m_publicKey(publicKey)
    , m_programPath(programPath)
    , m_current(currentVersion)
{
}

Updater::~Updater() = default;

QVersionNumber Updater::programVersion()
{
    // OVREL_VERSION must be defined as a string literal at build time.
    return QVersionNumber::fromString(QStringLiteral(OVREL_VERSION));
}

// Returns false so that callers can write "return fail(...)".
bool Updater::fail(const QString &why)
{
    m_error = why;
    qWarning("update: %s", qPrintable(why));
    log(QStringLiteral("Failed: ") + why);
    return false;
}

void Updater::log(const QString &line) const
{
    if (m_logFile.isEmpty())
        return;
    QFile file(m_logFile);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        return;  // a log that cannot be written does not stop the update
    // Each line opens and closes the file, so nothing is buffered and lines from earlier runs
    // stay.
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm"));
    file.write((stamp + QLatin1Char(' ') + line + QLatin1Char('\n')).toUtf8());
}

std::optional<QByteArray> Updater::fetch(const QUrl &url, qint64 maxBytes, bool showProgress)
{
    // The progress callback is passed only when asked, so the control file and the signatures
    // never move it; release files do.
    const Download d = Download::get(url, QStringLiteral("OvrelShop/%1").arg(m_current.toString()), m_timeoutMs,
                                     maxBytes, showProgress ? m_progress : Progress());
    // Each result other than Done is recorded through fail with its URL, and the caller only sees
    // nothing.
    switch (d.result) {
    case Download::Done:
        return d.content;
    case Download::TooLarge:
        fail(QStringLiteral("%1 is larger than expected").arg(url.toDisplayString()));
        break;
    case Download::TimedOut:
        fail(QStringLiteral("%1: no answer within %2 ms").arg(url.toDisplayString()).arg(m_timeoutMs));
        break;
    case Download::Failed:
        fail(QStringLiteral("%1: %2").arg(url.toDisplayString(), d.error));
        break;
    }
    return std::nullopt;
}

bool Updater::verified(const QByteArray &content, const QUrl &url)
{
    if (sodium_init() < 0)
        return fail(QStringLiteral("the cryptography library cannot be initialised"));
    // Checked before fetching, so no request is made without a key to check it against.
    if (m_publicKey.size() != crypto_sign_PUBLICKEYBYTES)
        return fail(QStringLiteral("no valid public key to check updates with"));
    const auto sigText = fetch(signatureUrl(url), MaxSignatureBytes);
    if (!sigText)
        return fail(QStringLiteral("%1 has no signature").arg(url.toDisplayString()));
    const auto sig = QByteArray::fromBase64Encoding(sigText->trimmed(),
                                                    QByteArray::AbortOnBase64DecodingErrors);
    // Decoding aborts on any invalid character, and anything but exactly a signature's length is
    // rejected before verification.
    if (!sig || sig.decoded.size() != crypto_sign_BYTES)
        return fail(QStringLiteral("the signature of %1 is malformed").arg(url.toDisplayString()));
    if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char *>(sig.decoded.constData()),
                                    reinterpret_cast<const unsigned char *>(content.constData()),
                                    static_cast<unsigned long long>(content.size()),
                                    reinterpret_cast<const unsigned char *>(m_publicKey.constData()))
        != 0)
        return fail(QStringLiteral("the signature of %1 is wrong").arg(url.toDisplayString()));
    return true;
}

bool Updater::NewVersionAvailable()
{
    // State is reset on every call, so DoUpdate never acts on an earlier check's result.
    m_checked = true;
    m_newer = false;
    m_error.clear();
    if (!m_controlUrl.isValid() || m_controlUrl.isEmpty())
        return fail(QStringLiteral("no update address"));
    // Nothing could be trusted without the key, so nothing is fetched.
    if (m_publicKey.size() != crypto_sign_PUBLICKEYBYTES)
        return fail(QStringLiteral("no valid public key to check updates with"));
    const auto control = fetch(m_controlUrl, MaxControlBytes);
    if (!control || !verified(*control, m_controlUrl))
        return false;

    const Control parsed = parseControl(*control);
    m_announced = QVersionNumber::fromString(parsed.values.value(QStringLiteral("version")));
    const QString file = parsed.values.value(QStringLiteral("file"));
    const QByteArray sha256 = QByteArray::fromHex(parsed.values.value(QStringLiteral("sha256")).toLatin1());
    // The digest must decode to 32 bytes, that is 64 hex digits of SHA-256.
    if (m_announced.isNull() || file.isEmpty() || sha256.size() != 32)
        return fail(QStringLiteral("the control file lacks version, file or sha256"));
    m_release = {{QFileInfo(m_programPath).fileName(), m_controlUrl.resolved(QUrl(file)), sha256}};
    // A bad [files] entry fails the whole check, so no newer version is reported for an incomplete
    // release.
    if (!readFiles(parsed.files))
        return false;
    // Compared as QVersionNumber segments, so 1.10.0 counts as newer than 1.9.0.
    m_newer = m_announced > m_current;
    log(m_newer ? QStringLiteral("Version %1 available (running %2)").arg(m_announced.toString(), m_current.toString())
                : QStringLiteral("No newer version (running %1)").arg(m_current.toString()));
    return m_newer;
}

bool Updater::readFiles(const QList<std::pair<QString, QString>> &files)
{
    for (const auto &[name, value] : files) {
        const QStringList parts = value.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // Without exactly two parts the digest stays empty and the check below fails before
        // parts.at(0) is read, so an entry with no address never indexes an empty list.
        const QByteArray sha256 = parts.size() == 2 ? QByteArray::fromHex(parts.at(1).toLatin1()) : QByteArray();
        const bool known = std::any_of(m_release.cbegin(), m_release.cend(),
                                       [&name](const ReleaseFile &f) { return f.name == name; });
        // Duplicates are tested against every name so far, the program's own file name included.
        if (!isPlainFileName(name) || known || sha256.size() != 32)
            return fail(QStringLiteral("the control file names the file %1 wrongly").arg(name));
        m_release.append({name, m_controlUrl.resolved(QUrl(parts.at(0))), sha256});
    }
    return true;
}

bool Updater::DoUpdate()
{
    if (!m_checked)
        NewVersionAvailable();
    // A failed check keeps its own error; only a check that succeeded and found nothing newer gets
    // this message.
    if (!m_newer)
        return m_error.isEmpty() ? fail(QStringLiteral("no newer version announced")) : false;
    // A release without one of the program's modules would leave the old
    // module beside the new program.
    for (const QString &module : std::as_const(m_moduleFiles)) {
        // Each configured module must be named by the release; the release may hold further files.
        if (std::none_of(m_release.cbegin(), m_release.cend(),
                         [&module](const ReleaseFile &f) { return f.name == module; }))
            return fail(QStringLiteral("version %1 does not name %2").arg(m_announced.toString(), module));
    }
    // Every file is fetched and checked before any is written.
    QList<QByteArray> contents;
    qint64 done = 0;
    // m_progress is swapped per file below and restored from this copy, so the caller's callback
    // sees totals counted over the whole release.
    const Progress progress = m_progress;
    for (const ReleaseFile &file : std::as_const(m_release)) {
        log(QStringLiteral("Downloading ") + file.url.toDisplayString());
        // The wrapper adds the bytes of the earlier files: after a 1000-byte first file, 300 of
        // 500 bytes of the second report 1300 of 1500. An unknown total stays -1, and done is
        // captured by value, fixed for this file.
        m_progress = progress ? Progress([&progress, done](qint64 received, qint64 total) {
            progress(done + received, total >= 0 ? done + total : -1);
        })
                              : Progress();
        const auto content = fetch(file.url, MaxProgramBytes, true);
        m_progress = progress;
        if (!content || !verified(*content, file.url))
            return false;
        // The digest from the signed control file ties each file to that release, on top of the
        // file's own signature.
        if (QCryptographicHash::hash(*content, QCryptographicHash::Sha256) != file.sha256)
            return fail(QStringLiteral("%1 does not match the announced digest").arg(file.url.toDisplayString()));
        done += content->size();
        contents.append(*content);
    }
    // Reached only when every file passed; the contents are in m_release order, which install
    // relies on.
    if (!install(contents))
        return false;
    log(QStringLiteral("Version %1 installed").arg(m_announced.toString()));
    return true;
}

bool Updater::install(const QList<QByteArray> &contents)
{
    namespace fs = std::filesystem;
    const QFileInfo program(m_programPath);
    const QDir folder = program.absoluteDir();
    // New files take the permissions of the file they replace, else the program's, else owner
    // read, write and execute.
    const QFile::Permissions programPermissions = program.exists()
        ? program.permissions()
        : QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

    // Each file is written beside the one it replaces; until all are, the
    // old release is untouched.
    struct Staged {
        fs::path target;
        fs::path aside;  ///< where the old file waits until all are in place
        // Removes itself when destroyed until it has been renamed, so every early return leaves no
        // temporary behind.
        std::unique_ptr<QTemporaryFile> next;
        bool hadOld = false;
        bool movedAside = false;
        bool placed = false;
    };
    std::vector<Staged> staged;
    for (qsizetype i = 0; i < m_release.size(); ++i) {
        const QFileInfo target(folder.filePath(m_release.at(i).name));
        // The temporary sits in the target's folder so that the rename below stays on one file
        // system, and its leading dot keeps it apart from any release name.
        auto next = std::make_unique<QTemporaryFile>(folder.filePath(QStringLiteral(".") + target.fileName()
                                                                     + QStringLiteral(".update-XXXXXX")));
        next->setAutoRemove(true);
        if (!next->open())
            return fail(QStringLiteral("cannot write beside %1: %2").arg(target.filePath(), next->errorString()));
        if (next->write(contents.at(i)) != contents.at(i).size() || !next->flush())
            return fail(QStringLiteral("cannot write the new %1: %2").arg(target.fileName(), next->errorString()));
        // Set before closing, so the file already has its final permissions when it takes the
        // target's name.
        next->setPermissions(target.exists() ? target.permissions() : programPermissions);
        next->close();
        Staged s;
        s.target = target.absoluteFilePath().toStdU16String();
        s.aside = (target.absoluteFilePath() + QStringLiteral(".old")).toStdU16String();
        s.hadOld = target.exists();
        s.next = std::move(next);
        staged.push_back(std::move(s));
    }

    // Then each old file is moved aside (a running program can be moved
    // but not always replaced) and the new one takes its name. The old
    // ones stay until all are in place, so a failure can put them back.
    std::error_code ec;
    for (Staged &s : staged) {
        if (s.hadOld) {
            std::error_code ignored;
            // A leftover .old from an earlier update is cleared first so that the rename has a
            // free name.
            fs::remove(s.aside, ignored);
            fs::rename(s.target, s.aside, ec);
            if (ec)
                break;
            s.movedAside = true;
        }
        // If this rename fails after the move aside, movedAside is set but placed is not, so the
        // rollback renames the old file back.
        fs::rename(fs::path(s.next->fileName().toStdU16String()), s.target, ec);
        if (ec)
            break;
        s.next->setAutoRemove(false);  // renamed; nothing left to remove
        s.placed = true;
    }
    // The rollback runs in reverse: a file moved aside is renamed back over whatever now has its
    // name, and a newly placed file with no old one is removed. Temporaries not yet placed are
    // removed by their QTemporaryFile when staged is destroyed.
    if (ec) {
        const QString why = QString::fromStdString(ec.message());
        for (auto s = staged.rbegin(); s != staged.rend(); ++s) {
            std::error_code ignored;
            if (s->movedAside)
                fs::rename(s->aside, s->target, ignored);
            else if (s->placed)
                fs::remove(s->target, ignored);
        }
        return fail(QStringLiteral("cannot put the new files in place: %1").arg(why));
    }
    // Reached only when every file is in place; failures removing .old files are ignored.
    for (const Staged &s : staged) {
        // A running program's old file may stay until it ends.
        std::error_code ignored;
        if (s.movedAside)
            fs::remove(s.aside, ignored);
    }
    return true;
}

} // namespace platform
