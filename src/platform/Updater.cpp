#include "platform/Updater.h"

#include "platform/Download.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <sodium.h>

#include <filesystem>

namespace platform {

namespace {
constexpr qint64 MaxControlBytes = 64 * 1024;
constexpr qint64 MaxSignatureBytes = 1024;
constexpr qint64 MaxProgramBytes = qint64(512) * 1024 * 1024;

QUrl signatureUrl(const QUrl &url)
{
    QUrl sig = url;
    sig.setPath(url.path() + QStringLiteral(".sig"));
    return sig;
}

/// key=value lines of the control file; groups and comments are skipped.
QMap<QString, QString> parseControl(const QByteArray &text)
{
    QMap<QString, QString> values;
    for (const QString &raw : QString::fromUtf8(text).split(QLatin1Char('\n'))) {
        QString line = raw;
        const qsizetype comment = line.indexOf(QLatin1Char(';'));
        if (comment >= 0)
            line.truncate(comment);
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')) || line.startsWith(QLatin1Char('[')))
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq > 0)
            values.insert(line.left(eq).trimmed().toLower(), line.mid(eq + 1).trimmed());
    }
    return values;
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
    return QVersionNumber::fromString(QStringLiteral(OVREL_VERSION));
}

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
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm"));
    file.write((stamp + QLatin1Char(' ') + line + QLatin1Char('\n')).toUtf8());
}

std::optional<QByteArray> Updater::fetch(const QUrl &url, qint64 maxBytes, bool showProgress)
{
    const Download d = Download::get(url, QStringLiteral("OvrelShop/%1").arg(m_current.toString()), m_timeoutMs,
                                     maxBytes, showProgress ? m_progress : Progress());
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
    if (m_publicKey.size() != crypto_sign_PUBLICKEYBYTES)
        return fail(QStringLiteral("no valid public key to check updates with"));
    const auto sigText = fetch(signatureUrl(url), MaxSignatureBytes);
    if (!sigText)
        return fail(QStringLiteral("%1 has no signature").arg(url.toDisplayString()));
    const auto sig = QByteArray::fromBase64Encoding(sigText->trimmed(),
                                                    QByteArray::AbortOnBase64DecodingErrors);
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

    const auto values = parseControl(*control);
    m_announced = QVersionNumber::fromString(values.value(QStringLiteral("version")));
    const QString file = values.value(QStringLiteral("file"));
    m_packageSha256 = QByteArray::fromHex(values.value(QStringLiteral("sha256")).toLatin1());
    if (m_announced.isNull() || file.isEmpty() || m_packageSha256.size() != 32)
        return fail(QStringLiteral("the control file lacks version, file or sha256"));
    m_packageUrl = m_controlUrl.resolved(QUrl(file));
    m_newer = m_announced > m_current;
    log(m_newer ? QStringLiteral("Version %1 available (running %2)").arg(m_announced.toString(), m_current.toString())
                : QStringLiteral("No newer version (running %1)").arg(m_current.toString()));
    return m_newer;
}

bool Updater::DoUpdate()
{
    if (!m_checked)
        NewVersionAvailable();
    if (!m_newer)
        return m_error.isEmpty() ? fail(QStringLiteral("no newer version announced")) : false;
    log(QStringLiteral("Downloading ") + m_packageUrl.toDisplayString());
    const auto program = fetch(m_packageUrl, MaxProgramBytes, true);
    if (!program || !verified(*program, m_packageUrl))
        return false;
    if (QCryptographicHash::hash(*program, QCryptographicHash::Sha256) != m_packageSha256)
        return fail(QStringLiteral("%1 does not match the announced digest").arg(m_packageUrl.toDisplayString()));
    if (!install(*program))
        return false;
    log(QStringLiteral("Version %1 installed").arg(m_announced.toString()));
    return true;
}

bool Updater::install(const QByteArray &program)
{
    const QFileInfo target(m_programPath);
    QTemporaryFile next(target.absolutePath() + QStringLiteral("/.") + target.fileName()
                        + QStringLiteral(".update-XXXXXX"));
    next.setAutoRemove(true);
    if (!next.open())
        return fail(QStringLiteral("cannot write beside %1: %2").arg(m_programPath, next.errorString()));
    if (next.write(program) != program.size() || !next.flush())
        return fail(QStringLiteral("cannot write the new program: %1").arg(next.errorString()));
    const QFile::Permissions permissions = target.exists()
        ? target.permissions()
        : QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    next.setPermissions(permissions);
    next.close();

    namespace fs = std::filesystem;
    const fs::path from = next.fileName().toStdU16String();
    const fs::path to = target.absoluteFilePath().toStdU16String();
    std::error_code ec;
    fs::rename(from, to, ec);
    if (ec) {
        // A running program cannot be replaced on some systems, but it can be
        // moved aside.
        const fs::path aside = (target.absoluteFilePath() + QStringLiteral(".old")).toStdU16String();
        std::error_code ignored;
        fs::remove(aside, ignored);
        fs::rename(to, aside, ec);
        if (!ec)
            fs::rename(from, to, ec);
        if (ec) {
            fs::rename(aside, to, ignored);
            return fail(QStringLiteral("cannot put the new program in place: %1")
                            .arg(QString::fromStdString(ec.message())));
        }
    }
    next.setAutoRemove(false);  // renamed; nothing left to remove
    return true;
}

} // namespace platform
