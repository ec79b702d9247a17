/*
 * Wraps a QSettings store for one edition's group and keeps its file readable by its owner only.
 * The constructor picks one of three stores: an INI file under $OVREL_SETTINGS_DIR, the registry
 * key on Windows, or Qt's native per-user store elsewhere. It narrows the permissions before
 * anything is written and enters the edition's group, so every name is relative to it. sync and
 * the destructor write pending changes out and then check the permissions again.
 */
#include "platform/UserSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace platform {

namespace {

constexpr QFile::Permissions OwnerOnly = QFile::ReadOwner | QFile::WriteOwner;

/// The store holds the remembered login: readable by its owner only, like the key file.
void keepPrivate(const QString &path)
{
    // A registry path is not an absolute file path, so nothing is done for it.
    if (path.isEmpty() || !QDir::isAbsolutePath(path))
        return;  // the registry on Windows
    // An empty file is created first so that its permissions can be set before any setting lands
    // in it.
    if (!QFileInfo::exists(path)) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.close();
    }
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                                      | QFile::WriteOther | QFile::ExeOther;
    // Only group or other bits trigger the change, which then leaves owner read and write alone.
    if (QFileInfo::exists(path) && (QFile::permissions(path) & others))
        QFile::setPermissions(path, OwnerOnly);
}

} // namespace

UserSettings::UserSettings(const QString &editionCode)
{
    const QString dir = qEnvironmentVariable("OVREL_SETTINGS_DIR");
    if (!dir.isEmpty()) {
        m_settings = std::make_unique<QSettings>(dir + QStringLiteral("/Qel.conf"),
                                                 QSettings::IniFormat);
    } else {
#ifdef Q_OS_WIN
        // The key itself, not Qt's organisation-wide subkey under it.
        m_settings = std::make_unique<QSettings>(QStringLiteral("HKEY_CURRENT_USER\\Software\\Qel"),
                                                 QSettings::NativeFormat);
#else
        m_settings = std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                                 QStringLiteral("Qel"));
#endif
    }
    // Made before anything is written, so it is never readable by others.
    keepPrivate(m_settings->fileName());
    m_settings->beginGroup(editionCode);
}

UserSettings::~UserSettings()
{
    m_settings->sync();
    keepPrivate(m_settings->fileName());
}

bool UserSettings::contains(const QString &name) const
{
    return m_settings->contains(name);
}

QVariant UserSettings::value(const QString &name) const
{
    return m_settings->value(name);
}

void UserSettings::setValue(const QString &name, const QVariant &value)
{
    m_settings->setValue(name, value);
}

void UserSettings::remove(const QString &name)
{
    m_settings->remove(name);
}

void UserSettings::sync()
{
    m_settings->sync();
    keepPrivate(m_settings->fileName());
}

std::optional<std::uint32_t> UserSettings::colourValue(const QString &name) const
{
    const QVariant v = m_settings->value(name);
    if (!v.isValid())
        return std::nullopt;
    bool ok = false;
    // Read as text and trimmed, so both integer variants and strings with spaces parse.
    const qlonglong n = v.toString().trimmed().toLongLong(&ok);
    // Accepts the signed and the unsigned 32-bit range; a negative value keeps its
    // two's-complement bits, so -1 gives 0xFFFFFFFF and -2147483643 gives 0x80000005.
    if (!ok || n < -2147483648LL || n > 0xFFFFFFFFLL)
        return std::nullopt;
    return std::uint32_t(n & 0xFFFFFFFFLL);
}

} // namespace platform
