#include "platform/UserSettings.h"

#include <QSettings>

namespace platform {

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
    m_settings->beginGroup(editionCode);
}

UserSettings::~UserSettings() = default;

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
}

std::optional<std::uint32_t> UserSettings::colourValue(const QString &name) const
{
    const QVariant v = m_settings->value(name);
    if (!v.isValid())
        return std::nullopt;
    bool ok = false;
    const qlonglong n = v.toString().trimmed().toLongLong(&ok);
    if (!ok || n < -2147483648LL || n > 0xFFFFFFFFLL)
        return std::nullopt;
    return std::uint32_t(n & 0xFFFFFFFFLL);
}

} // namespace platform
