#pragma once

#include <QString>
#include <QVariant>

#include <cstdint>
#include <memory>
#include <optional>

class QSettings;

namespace platform {

/// The per-user settings of one edition: organisation "Qel", one group per
/// edition code (the registry key Software\Qel\<code> on Windows, Qel.conf in
/// the user's configuration folder elsewhere). $OVREL_SETTINGS_DIR moves the
/// store into that folder (tests).
class UserSettings
{
public:
    explicit UserSettings(const QString &editionCode);
    ~UserSettings();
    UserSettings(const UserSettings &) = delete;
    UserSettings &operator=(const UserSettings &) = delete;

    bool contains(const QString &name) const;
    /// An invalid QVariant when the value does not exist.
    QVariant value(const QString &name) const;
    void setValue(const QString &name, const QVariant &value);
    void remove(const QString &name);
    /// Writes pending changes out now.
    void sync();

    /// A 32-bit colour value as the registry keeps it (a DWORD; system
    /// colours read back as negative integers). Nothing when missing or not
    /// a number.
    std::optional<std::uint32_t> colourValue(const QString &name) const;

private:
    std::unique_ptr<QSettings> m_settings;
};

} // namespace platform
