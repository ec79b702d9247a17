/*
 * Builds the theme values in layers, where each layer overwrites what the earlier ones set. The
 * layers are the design values, the start values, the chosen family's palette and font, the
 * edition row's named overrides (mapped to fields by rowTarget), the row or family font, and the
 * user's stored overrides (applied through the UserOverrides table). applyDerivedStyles runs last
 * and copies colours and the font into the dependent styles. The two name lists expose the names
 * that rowTarget and UserOverrides accept, so each list must be kept in step with its table.
 */
#include "app/Theme.h"

#include "platform/UserSettings.h"

#include <functional>

namespace app {

using ui::ThemeValues;
using ui::WinColor;

namespace {
const WinColor White = WinColor::rgb(255, 255, 255);
const WinColor Black{0};

WinColor hex(const char *rrggbb)
{
    return WinColor::fromHex(rrggbb);
}

// Maps a row override name to the field it sets. An unknown name gives nullptr, and computeTheme
// then skips it. The Style* names set a style's `color` field. Any name added here also belongs in
// rowThemeOverrideNames.
ui::WinColor *rowTarget(ThemeValues &t, const QString &name)
{
    static const QMap<QString, std::function<WinColor *(ThemeValues &)>> targets{
        {QStringLiteral("ColorGradientStart"), [](ThemeValues &v) { return &v.ColorGradientStart; }},
        {QStringLiteral("ColorGradientStop"), [](ThemeValues &v) { return &v.ColorGradientStop; }},
        {QStringLiteral("ColorWarningGradientStart"),
         [](ThemeValues &v) { return &v.ColorWarningGradientStart; }},
        {QStringLiteral("ColorWarningGradientStop"),
         [](ThemeValues &v) { return &v.ColorWarningGradientStop; }},
        {QStringLiteral("ColorStatusStart"), [](ThemeValues &v) { return &v.ColorStatusStart; }},
        {QStringLiteral("ColorStatusStop"), [](ThemeValues &v) { return &v.ColorStatusStop; }},
        {QStringLiteral("ColorBack"), [](ThemeValues &v) { return &v.ColorBack; }},
        {QStringLiteral("ColorButton"), [](ThemeValues &v) { return &v.ColorButton; }},
        {QStringLiteral("ColorButtonHot"), [](ThemeValues &v) { return &v.ColorButtonHot; }},
        {QStringLiteral("ColorButtonHotText"), [](ThemeValues &v) { return &v.ColorButtonHotText; }},
        {QStringLiteral("ColorButtonText"), [](ThemeValues &v) { return &v.ColorButtonText; }},
        {QStringLiteral("ColorSplash"), [](ThemeValues &v) { return &v.ColorSplash; }},
        {QStringLiteral("StyleHeader"), [](ThemeValues &v) { return &v.Header.color; }},
        {QStringLiteral("StyleBackGround"), [](ThemeValues &v) { return &v.BackGround.color; }},
        {QStringLiteral("StyleOdd"), [](ThemeValues &v) { return &v.Odd.color; }},
        {QStringLiteral("StyleEven"), [](ThemeValues &v) { return &v.Even.color; }},
        {QStringLiteral("StyleSelectie"), [](ThemeValues &v) { return &v.Selectie.color; }},
    };
    const auto it = targets.constFind(name);
    return it == targets.cend() ? nullptr : (*it)(t);
}

/// The per-user store's colour values and what each sets.
struct UserOverride {
    const char *name;
    void (*apply)(ThemeValues &, WinColor);
};

// The per-user names differ from the row names (ColorStart here sets ColorGradientStart). This
// table's order is both the order applied and the order userThemeOverrideNames reports.
// ColorNormal sets two values at once.
const UserOverride UserOverrides[] = {
    {"ColorStart", [](ThemeValues &t, WinColor c) { t.ColorGradientStart = c; }},
    {"ColorStop", [](ThemeValues &t, WinColor c) { t.ColorGradientStop = c; }},
    {"ColorStatusStart", [](ThemeValues &t, WinColor c) { t.ColorStatusStart = c; }},
    {"ColorStatusStop", [](ThemeValues &t, WinColor c) { t.ColorStatusStop = c; }},
    {"WarningStart", [](ThemeValues &t, WinColor c) { t.ColorWarningGradientStart = c; }},
    {"WarningStop", [](ThemeValues &t, WinColor c) { t.ColorWarningGradientStop = c; }},
    {"ColorHeader", [](ThemeValues &t, WinColor c) { t.Header.color = c; }},
    {"ColorNormal", [](ThemeValues &t, WinColor c) { t.ColorBack = c; t.BackGround.color = c; }},
    {"ColorSelectie", [](ThemeValues &t, WinColor c) { t.Selectie.color = c; }},
    {"ColorButton", [](ThemeValues &t, WinColor c) { t.ColorButton = c; }},
    {"ColorButtonText", [](ThemeValues &t, WinColor c) { t.ColorButtonText = c; }},
    {"ColorButtonHotText", [](ThemeValues &t, WinColor c) { t.ColorButtonHotText = c; }},
    {"ColorButtonHot", [](ThemeValues &t, WinColor c) { t.ColorButtonHot = c; }},
    {"ColorOdd", [](ThemeValues &t, WinColor c) { t.Odd.color = c; }},
    {"ColorEven", [](ThemeValues &t, WinColor c) { t.Even.color = c; }},
    {"ColorSplash", [](ThemeValues &t, WinColor c) { t.ColorSplash = c; }},
};

// Runs after designTheme and before the family, so a family replaces these. With family None all
// of them stay, including the start font.
void applyStartValues(ThemeValues &t)
{
    t.ColorWarningGradientStart = hex("#E32119");
    t.ColorBack = White;
    t.ColorButton = WinColor{WinColor::Default};
    t.ColorButtonHot = WinColor{WinColor::Default};
    t.ColorStatusStart = White;
    t.ColorStatusStop = White;
    t.ColorButtonText = Black;
    t.ShopFont = QStringLiteral("Comic Sans MS");
}

/// Applies the family and gives its font for rows that name none.
QString applyFamily(ThemeValues &t, ThemeFamily family)
{
    const WinColor systemWindow{WinColor::SystemWindow};
    switch (family) {
    // None changes nothing and gives no font.
    case ThemeFamily::None:
        return {};
    case ThemeFamily::Green:
        t.ColorGradientStart = t.ColorGradientStop = White;
        t.ColorStatusStart = t.ColorStatusStop = hex("#A3C646");
        t.ColorWarningGradientStart = t.ColorWarningGradientStop = hex("#E32119");
        t.ColorButton = hex("#004237");
        t.ColorButtonHot = hex("#A3C646");
        t.ColorButtonText = White;
        // Copies the button colour just set, so in Green the hot text takes the button's colour.
        t.ColorButtonHotText = t.ColorButton;
        t.ColorSplash = hex("#A3C646");
        t.Header.color = hex("#004237");
        t.BackGround.color = White;
        return {};
    case ThemeFamily::Rose:
        t.ColorGradientStart = t.ColorGradientStop = White;
        t.ColorStatusStart = t.ColorStatusStop = hex("#A3C646");
        t.ColorWarningGradientStart = t.ColorWarningGradientStop = hex("#E32119");
        t.ColorButton = hex("#004237");
        t.ColorButtonHot = hex("#A3C646");
        t.ColorButtonText = White;
        t.ColorButtonHotText = White;
        t.ColorSplash = hex("#A3C646");
        t.Odd.color = hex("#FFD5D5");
        t.Even.color = hex("#F4F4F4");
        t.Selectie.color = hex("#FF0000");
        return {};
    case ThemeFamily::Amber:
        t.ColorGradientStart = t.ColorGradientStop = White;
        t.ColorStatusStart = t.ColorStatusStop = White;
        t.ColorWarningGradientStart = t.ColorWarningGradientStop = systemWindow;
        t.ColorButton = hex("#404337");
        t.ColorButtonHot = hex("#F0B400");
        t.ColorButtonText = White;
        t.ColorButtonHotText = hex("#374340");
        t.ColorSplash = White;
        t.Header.color = hex("#F0B400");
        t.BackGround.color = White;
        t.Odd.color = White;
        t.Even.color = hex("#D9D9CF");
        t.Selectie.color = hex("#404337");
        // Only Amber and Silver name a font. It is used when the row names none.
        return QStringLiteral("Arial");
    case ThemeFamily::Silver:
        t.ColorGradientStart = t.ColorGradientStop = White;
        t.ColorStatusStart = t.ColorStatusStop = White;
        t.ColorWarningGradientStart = t.ColorWarningGradientStop = systemWindow;
        t.ColorButton = hex("#000000");
        t.ColorButtonHot = hex("#99CCFF");
        t.ColorButtonText = White;
        t.ColorButtonHotText = hex("#374340");
        t.ColorSplash = White;
        t.Header.color = hex("#79AFD8");
        t.BackGround.color = White;
        t.Odd.color = White;
        t.Even.color = hex("#D9D9CF");
        t.Selectie.color = hex("#C0C0C0");
        return QStringLiteral("Arial");
    case ThemeFamily::Petrol:
        t.ColorGradientStart = t.ColorGradientStop = White;
        t.ColorStatusStart = t.ColorStatusStop = hex("#0B5E75");
        t.ColorWarningGradientStart = t.ColorWarningGradientStop = hex("#FF6600");
        t.ColorButton = hex("#6B6B6B");
        t.ColorButtonHot = hex("#0B5E75");
        t.ColorButtonText = White;
        t.ColorButtonHotText = White;
        t.ColorSplash = systemWindow;
        t.Header.color = hex("#0B5E75");
        t.BackGround.color = hex("#9F9719");
        t.Odd.color = White;
        t.Even.color = hex("#F8F8F8");
        t.Selectie.color = hex("#1D98AD");
        return {};
    }
    // Reached only for a value outside the enum's listed ones.
    return {};
}

// Must run after every other layer. It copies Odd and Header into the large variants, so an
// override of either reaches them too. It gives nine styles ShopFont, and it takes the text
// colours from ColorButtonHotText and ColorButton.
void applyDerivedStyles(ThemeValues &t)
{
    t.OddGroot.color = t.Odd.color;
    t.HeaderGroot.color = t.Header.color;
    for (ui::ThemeStyle *s : {&t.Header, &t.HeaderGroot, &t.BackGround, &t.Selectie,
                              &t.ButtonColor, &t.Odd, &t.Speciaal, &t.OddGroot, &t.Even})
        s->fontName = t.ShopFont;
    t.ShopCaption.textColor = t.ColorButtonHotText;
    t.Odd.textColor = t.ColorButton;
    t.Even.textColor = t.ColorButton;
}
} // namespace

std::optional<ThemeFamily> themeFamilyFromName(const QString &name)
{
    static const QMap<QString, ThemeFamily> families{
        {QStringLiteral("green"), ThemeFamily::Green},   {QStringLiteral("rose"), ThemeFamily::Rose},
        {QStringLiteral("amber"), ThemeFamily::Amber},   {QStringLiteral("silver"), ThemeFamily::Silver},
        {QStringLiteral("petrol"), ThemeFamily::Petrol},
    };
    // " Amber " becomes "amber" and gives Amber. "" or blanks give None. "teal" gives nullopt, so
    // an unknown name stays distinguishable from none.
    const QString key = name.trimmed().toLower();
    if (key.isEmpty())
        return ThemeFamily::None;
    const auto it = families.constFind(key);
    if (it == families.cend())
        return std::nullopt;
    return *it;
}

const QStringList &rowThemeOverrideNames()
{
    // Must hold the same names as rowTarget's map; a name listed here but missing there would be
    // silently skipped.
    static const QStringList names{
        QStringLiteral("ColorGradientStart"), QStringLiteral("ColorGradientStop"),
        QStringLiteral("ColorWarningGradientStart"), QStringLiteral("ColorWarningGradientStop"),
        QStringLiteral("ColorStatusStart"), QStringLiteral("ColorStatusStop"),
        QStringLiteral("ColorBack"), QStringLiteral("ColorButton"), QStringLiteral("ColorButtonHot"),
        QStringLiteral("ColorButtonHotText"), QStringLiteral("ColorButtonText"),
        QStringLiteral("ColorSplash"), QStringLiteral("StyleHeader"),
        QStringLiteral("StyleBackGround"), QStringLiteral("StyleOdd"), QStringLiteral("StyleEven"),
        QStringLiteral("StyleSelectie"),
    };
    return names;
}

const QStringList &userThemeOverrideNames()
{
    // Built once from the UserOverrides table, so its order follows the table.
    static const QStringList names = [] {
        QStringList n;
        for (const UserOverride &o : UserOverrides)
            n << QString::fromLatin1(o.name);
        return n;
    }();
    return names;
}

ThemeValues designTheme()
{
    ThemeValues t;  // colours 0 (black), DPI 96
    t.Header.color = hex("#004237");
    t.Header.textColor = White;
    t.Selectie.color = hex("#A3C646");
    t.Selectie.textColor = White;
    t.Odd.color = WinColor{WinColor::System3DLight};
    t.Even.color = hex("#EFEFEF");
    t.ShopCaption.color = hex("#004237");
    t.Speciaal.color = White;
    t.Focus.color = hex("#A3C646");
    t.Focus.textColor = Black;
    t.BackGround.color = WinColor{WinColor::Default};
    t.ButtonColor.color = WinColor{WinColor::Default};
    t.HeaderGroot.color = WinColor{WinColor::Default};
    t.OddGroot.color = WinColor{WinColor::Default};
    // The large variants get 16-pixel text. applyDerivedStyles replaces their colours, but not
    // these sizes.
    t.HeaderGroot.fontPixels = 16;
    t.OddGroot.fontPixels = 16;
    return t;
}

ThemeValues computeTheme(const RowTheme &row, const UserThemeOverrides &user)
{
    ThemeValues t = designTheme();
    applyStartValues(t);
    const QString familyFont = applyFamily(t, row.family);
    // Applied in list order, so for a repeated name the last one wins; a name rowTarget does not
    // know is ignored.
    for (const auto &[name, colour] : row.overrides) {
        if (WinColor *target = rowTarget(t, name))
            *target = colour;
    }
    // The font comes from the row's font, else the family's, else the start font. For example,
    // Amber with an empty row font gets "Arial", and Petrol keeps the start font.
    if (!row.shopFontName.isEmpty())
        t.ShopFont = row.shopFontName;
    else if (!familyFont.isEmpty())
        t.ShopFont = familyFont;

    // The user map is read only for the table's names, in the table's order; any other key in it
    // has no effect.
    for (const UserOverride &o : UserOverrides) {
        const auto it = user.colours.constFind(QString::fromLatin1(o.name));
        if (it != user.colours.cend())
            o.apply(t, *it);
    }
    // No two user values set the same theme value, so the font's place in
    // the order does not matter; an empty font name would blank every text.
    if (user.shopFont && !user.shopFont->trimmed().isEmpty())
        t.ShopFont = *user.shopFont;
    // Placed after the user layer, so a user's ColorOdd or ColorHeader also reaches OddGroot or
    // HeaderGroot.
    applyDerivedStyles(t);
    return t;
}

UserThemeOverrides readUserThemeOverrides(const platform::UserSettings &store)
{
    UserThemeOverrides result;
    for (const QString &name : userThemeOverrideNames()) {
        // Only names for which the store returns a value are kept; the rest leave the theme's own
        // value.
        if (const auto value = store.colourValue(name))
            result.colours.insert(name, WinColor{*value});
    }
    // Any valid value is kept, even an empty one; computeTheme ignores a blank font.
    const QVariant font = store.value(QStringLiteral("ShopFont"));
    if (font.isValid())
        result.shopFont = font.toString();
    return result;
}

} // namespace app
