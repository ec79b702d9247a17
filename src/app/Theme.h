#pragma once

#include "ui/common/ThemeValues.h"

#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

namespace platform {
class UserSettings;
}

namespace app {

/// The colour families an edition can pick.
enum class ThemeFamily { None, Green, Rose, Amber, Silver, Petrol };

/// The family of a name ("Amber", any letter case); None for an empty name,
/// nothing for an unknown one.
std::optional<ThemeFamily> themeFamilyFromName(const QString &name);

/// What an edition's row says about its theme.
struct RowTheme {
    ThemeFamily family = ThemeFamily::None;
    /// Single values that replace the family's, applied in this order. Names
    /// are those of rowThemeOverrideNames().
    QList<QPair<QString, ui::WinColor>> overrides;
    QString shopFontName;  ///< empty: the family's font, else the start font
};

/// The user's own theme values, by their names in the settings store.
struct UserThemeOverrides {
    QMap<QString, ui::WinColor> colours;
    std::optional<QString> shopFont;
};

/// Names a row may override: the colour values by their own names, the style
/// colours as StyleHeader, StyleBackGround, StyleOdd, StyleEven, StyleSelectie.
const QStringList &rowThemeOverrideNames();

/// Colour names of the per-user store, in the order they are applied
/// (the text value ShopFont is read besides them).
const QStringList &userThemeOverrideNames();

/// The values that hold before anything sets them.
ui::ThemeValues designTheme();

/// The edition's theme: design values, start values, the family, the row's
/// single overrides and font, the user's overrides, then the derived styles.
ui::ThemeValues computeTheme(const RowTheme &row, const UserThemeOverrides &user);

/// The user's overrides that exist in the store; a value that is not a
/// number is ignored.
UserThemeOverrides readUserThemeOverrides(const platform::UserSettings &store);

} // namespace app
