/*
 * Checks app::computeTheme, app::themeFamilyFromName and app::readUserThemeOverrides by flattening
 * each computed ui::ThemeValues into a map from value name to text. A data row can then name one
 * value and give its expected text. Override tests compare the set of names whose text differs
 * from a plain Amber theme. The flattened names, including style fields such as "Odd.textColor",
 * are the only names any row can check. A theme field that flatten does not insert cannot be
 * tested here. The store test writes real settings into a temporary directory named by
 * OVREL_SETTINGS_DIR and then reads them back.
 */
#include "app/Theme.h"
#include "platform/UserSettings.h"

#include <QTemporaryDir>
#include <QtTest>

using app::ThemeFamily;
using ui::WinColor;

namespace {
/// Every value of a theme by name, so tests can say which ones changed.
QMap<QString, QString> flatten(const ui::ThemeValues &t)
{
    QMap<QString, QString> m;
    // Colours are kept as the decimal text of their raw value. This lets expected values built
    // with hex() or QString::number(WinColor::...) compare as plain strings.
    const auto colour = [&](const char *name, WinColor c) { m.insert(QString::fromLatin1(name), QString::number(c.value)); };
    colour("ColorGradientStart", t.ColorGradientStart);
    colour("ColorGradientStop", t.ColorGradientStop);
    colour("ColorWarningGradientStart", t.ColorWarningGradientStart);
    colour("ColorWarningGradientStop", t.ColorWarningGradientStop);
    colour("ColorStatusStart", t.ColorStatusStart);
    colour("ColorStatusStop", t.ColorStatusStop);
    colour("ColorBack", t.ColorBack);
    colour("ColorButton", t.ColorButton);
    colour("ColorButtonHot", t.ColorButtonHot);
    colour("ColorButtonHotText", t.ColorButtonHotText);
    colour("ColorButtonText", t.ColorButtonText);
    colour("ColorSplash", t.ColorSplash);
    m.insert(QStringLiteral("ShopFont"), t.ShopFont);
    m.insert(QStringLiteral("DPISize"), QString::number(t.DPISize));
    // Each style adds three keys under its name, so Odd gives Odd.color, Odd.textColor and
    // Odd.font. The font key joins name and pixel size with a slash, as in "Arial/11", so one key
    // catches a change to either part.
    const auto style = [&](const char *name, const ui::ThemeStyle &s) {
        const QString n = QString::fromLatin1(name);
        m.insert(n + QStringLiteral(".color"), QString::number(s.color.value));
        m.insert(n + QStringLiteral(".textColor"), QString::number(s.textColor.value));
        m.insert(n + QStringLiteral(".font"), s.fontName + QLatin1Char('/') + QString::number(s.fontPixels));
    };
    style("Header", t.Header);
    style("BackGround", t.BackGround);
    style("Odd", t.Odd);
    style("Even", t.Even);
    style("Selectie", t.Selectie);
    style("OddGroot", t.OddGroot);
    style("HeaderGroot", t.HeaderGroot);
    style("ShopCaption", t.ShopCaption);
    style("Speciaal", t.Speciaal);
    style("Focus", t.Focus);
    style("ButtonColor", t.ButtonColor);
    return m;
}

// Walks the keys of the before map and collects those whose text differs in the after map. Both
// maps come from flatten, which inserts the same fixed set of keys for any theme, so no key can be
// missing on one side. The result is in QMap key order, which is why callers sort it before
// comparing.
QStringList changedNames(const ui::ThemeValues &before, const ui::ThemeValues &after)
{
    const auto a = flatten(before);
    const auto b = flatten(after);
    QStringList changed;
    for (auto it = a.cbegin(); it != a.cend(); ++it)
        if (b.value(it.key()) != *it)
            changed << it.key();
    return changed;
}

// Gives a "#RRGGBB" colour the same decimal text that flatten produces, so rows can be written
// with the hex value.
QString hex(const char *rrggbb)
{
    return QString::number(WinColor::fromHex(rrggbb).value);
}

// A row with only the family and an optional shop font set. With the font left empty, the family's
// font stays in force, as the families rows expect (Amber gives Arial).
app::RowTheme row(ThemeFamily family, const QString &font = QString())
{
    app::RowTheme r;
    r.family = family;
    r.shopFontName = font;
    return r;
}
} // namespace

// Lets ThemeFamily serve as a QTest data column type; addColumn<ThemeFamily> and QFETCH need it.
Q_DECLARE_METATYPE(ThemeFamily)

/// Theme values: start values, the five families, the row's and the user's
/// overrides and the styles derived from them.
class TestTheme : public QObject
{
    Q_OBJECT

private slots:
    // Each row names one flattened key and the text it must have when the theme is computed for
    // that family with no user overrides. System and default colours are given through WinColor
    // constants rather than hex, so the check is on the exact constant.
    void families_data()
    {
        QTest::addColumn<ThemeFamily>("family");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");
        // Built once here because several rows share these expected texts.
        const QString white = hex("#FFFFFF");
        const QString systemWindow = QString::number(WinColor::SystemWindow);
        const QString defaultColour = QString::number(WinColor::Default);
        // Amber, this build's family.
        QTest::newRow("amber button") << ThemeFamily::Amber << "ColorButton" << hex("#404337");
        QTest::newRow("amber hot") << ThemeFamily::Amber << "ColorButtonHot" << hex("#F0B400");
        QTest::newRow("amber hot text") << ThemeFamily::Amber << "ColorButtonHotText" << hex("#374340");
        QTest::newRow("amber warning") << ThemeFamily::Amber << "ColorWarningGradientStart" << systemWindow;
        QTest::newRow("amber even") << ThemeFamily::Amber << "Even.color" << hex("#D9D9CF");
        QTest::newRow("amber selectie") << ThemeFamily::Amber << "Selectie.color" << hex("#404337");
        QTest::newRow("amber font") << ThemeFamily::Amber << "ShopFont" << "Arial";
        QTest::newRow("amber gradient") << ThemeFamily::Amber << "ColorGradientStart" << white;
        // The others.
        QTest::newRow("green hot text is the button") << ThemeFamily::Green << "ColorButtonHotText" << hex("#004237");
        QTest::newRow("green status") << ThemeFamily::Green << "ColorStatusStop" << hex("#A3C646");
        QTest::newRow("green keeps design odd") << ThemeFamily::Green << "Odd.color"
                                                << QString::number(WinColor::System3DLight);
        QTest::newRow("green font") << ThemeFamily::Green << "ShopFont" << "Comic Sans MS";
        QTest::newRow("rose selectie") << ThemeFamily::Rose << "Selectie.color" << hex("#FF0000");
        QTest::newRow("rose keeps design header") << ThemeFamily::Rose << "Header.color" << hex("#004237");
        QTest::newRow("rose hot text") << ThemeFamily::Rose << "ColorButtonHotText" << white;
        QTest::newRow("silver hot") << ThemeFamily::Silver << "ColorButtonHot" << hex("#99CCFF");
        QTest::newRow("silver header") << ThemeFamily::Silver << "Header.color" << hex("#79AFD8");
        QTest::newRow("silver font") << ThemeFamily::Silver << "ShopFont" << "Arial";
        QTest::newRow("petrol background") << ThemeFamily::Petrol << "BackGround.color" << hex("#9F9719");
        QTest::newRow("petrol warning stop") << ThemeFamily::Petrol << "ColorWarningGradientStop" << hex("#FF6600");
        QTest::newRow("petrol splash") << ThemeFamily::Petrol << "ColorSplash" << systemWindow;
        // No family: start values, design values elsewhere.
        QTest::newRow("none gradient start black") << ThemeFamily::None << "ColorGradientStart" << "0";
        QTest::newRow("none gradient stop black") << ThemeFamily::None << "ColorGradientStop" << "0";
        QTest::newRow("none button default") << ThemeFamily::None << "ColorButton" << defaultColour;
        QTest::newRow("none warning start") << ThemeFamily::None << "ColorWarningGradientStart" << hex("#E32119");
        QTest::newRow("none status white") << ThemeFamily::None << "ColorStatusStart" << white;
        QTest::newRow("none back white") << ThemeFamily::None << "ColorBack" << white;
        QTest::newRow("none font") << ThemeFamily::None << "ShopFont" << "Comic Sans MS";
        QTest::newRow("none dpi") << ThemeFamily::None << "DPISize" << "96";
        // Derived styles.
        QTest::newRow("odd text is the button") << ThemeFamily::Amber << "Odd.textColor" << hex("#404337");
        QTest::newRow("even text is the button") << ThemeFamily::Petrol << "Even.textColor" << hex("#6B6B6B");
        QTest::newRow("caption text is hot text") << ThemeFamily::Amber << "ShopCaption.textColor" << hex("#374340");
        QTest::newRow("odd groot follows odd") << ThemeFamily::Rose << "OddGroot.color" << hex("#FFD5D5");
        QTest::newRow("header groot follows header") << ThemeFamily::Amber << "HeaderGroot.color" << hex("#F0B400");
        // Selectie takes the Amber shop font Arial at 11 pixels, while the rows below show styles
        // that keep their own font or size.
        QTest::newRow("styles take the shop font") << ThemeFamily::Amber << "Selectie.font" << "Arial/11";
        QTest::newRow("groot keeps 16 pixels") << ThemeFamily::Amber << "OddGroot.font" << "Arial/16";
        QTest::newRow("caption keeps Tahoma") << ThemeFamily::Amber << "ShopCaption.font" << "Tahoma/11";
        QTest::newRow("focus keeps Tahoma") << ThemeFamily::Amber << "Focus.font" << "Tahoma/11";
    }

    void families()
    {
        QFETCH(ThemeFamily, family);
        QFETCH(QString, value);
        QFETCH(QString, expected);
        const auto values = flatten(app::computeTheme(row(family), {}));
        // Checked before the value so that a misspelled key in the data fails with its name,
        // rather than as a comparison against an empty string.
        QVERIFY2(values.contains(value), qPrintable(value));
        QCOMPARE(values.value(value), expected);
    }

    // A font set on the row replaces both ShopFont and the style font names. Without it, Amber
    // would give Arial and Green Comic Sans MS, as in families_data.
    void rowFontWinsOverFamilyFont()
    {
        QCOMPARE(app::computeTheme(row(ThemeFamily::Amber, "Calibri"), {}).ShopFont, QStringLiteral("Calibri"));
        QCOMPARE(app::computeTheme(row(ThemeFamily::Green, "Calibri"), {}).Odd.fontName, QStringLiteral("Calibri"));
    }

    // Names match in any case ("PETROL" gives Petrol). An empty name gives None, not an empty
    // result, and only an unrecognised name gives no value.
    void familyNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("family");  // -1: unknown
        QTest::newRow("amber") << "Amber" << int(ThemeFamily::Amber);
        QTest::newRow("any case") << "PETROL" << int(ThemeFamily::Petrol);
        QTest::newRow("empty") << "" << int(ThemeFamily::None);
        QTest::newRow("unknown") << "Purple" << -1;
    }

    void familyNames()
    {
        QFETCH(QString, name);
        QFETCH(int, family);
        const auto f = app::themeFamilyFromName(name);
        QCOMPARE(f ? int(*f) : -1, family);
    }

    // Each row overrides one named colour on the row and lists the exact set of flattened keys
    // that must change against plain Amber. A second key shows a derived value following the
    // override, such as HeaderGroot.color following StyleHeader.
    void rowOverrides_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("changed");
        QTest::newRow("ColorBack") << "ColorBack" << QStringList{"ColorBack"};
        QTest::newRow("ColorSplash") << "ColorSplash" << QStringList{"ColorSplash"};
        QTest::newRow("StyleHeader") << "StyleHeader" << QStringList{"Header.color", "HeaderGroot.color"};
        QTest::newRow("StyleEven") << "StyleEven" << QStringList{"Even.color"};
        QTest::newRow("ColorButtonHotText") << "ColorButtonHotText"
                                            << QStringList{"ColorButtonHotText", "ShopCaption.textColor"};
    }

    // The override colour 0x123456 has to differ from each Amber value it replaces. If it matched
    // one, that key would drop out of the changed list and the row would fail.
    void rowOverrides()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, changed);
        const auto base = app::computeTheme(row(ThemeFamily::Amber), {});
        auto r = row(ThemeFamily::Amber);
        r.overrides.append({name, WinColor{0x123456}});
        const auto after = app::computeTheme(r, {});
        QStringList got = changedNames(base, after);
        // Both lists are sorted because changedNames returns keys in map order, while the data
        // rows list them in any order.
        got.sort();
        changed.sort();
        QCOMPARE(got, changed);
    }

    // User store names differ from the theme keys they set: ColorStart sets ColorGradientStart,
    // and ColorNormal sets both BackGround.color and ColorBack. A name that is not recognised
    // changes nothing.
    void userOverrides_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("changed");
        QTest::newRow("ColorStart") << "ColorStart" << QStringList{"ColorGradientStart"};
        QTest::newRow("ColorStop") << "ColorStop" << QStringList{"ColorGradientStop"};
        QTest::newRow("ColorStatusStart") << "ColorStatusStart" << QStringList{"ColorStatusStart"};
        QTest::newRow("ColorStatusStop") << "ColorStatusStop" << QStringList{"ColorStatusStop"};
        QTest::newRow("WarningStart") << "WarningStart" << QStringList{"ColorWarningGradientStart"};
        QTest::newRow("WarningStop") << "WarningStop" << QStringList{"ColorWarningGradientStop"};
        QTest::newRow("ColorHeader") << "ColorHeader" << QStringList{"Header.color", "HeaderGroot.color"};
        QTest::newRow("ColorNormal") << "ColorNormal" << QStringList{"BackGround.color", "ColorBack"};
        QTest::newRow("ColorSelectie") << "ColorSelectie" << QStringList{"Selectie.color"};
        QTest::newRow("ColorButton") << "ColorButton"
                                     << QStringList{"ColorButton", "Even.textColor", "Odd.textColor"};
        QTest::newRow("ColorButtonText") << "ColorButtonText" << QStringList{"ColorButtonText"};
        QTest::newRow("ColorButtonHotText") << "ColorButtonHotText"
                                            << QStringList{"ColorButtonHotText", "ShopCaption.textColor"};
        QTest::newRow("ColorButtonHot") << "ColorButtonHot" << QStringList{"ColorButtonHot"};
        QTest::newRow("ColorOdd") << "ColorOdd" << QStringList{"Odd.color", "OddGroot.color"};
        QTest::newRow("ColorEven") << "ColorEven" << QStringList{"Even.color"};
        QTest::newRow("ColorSplash") << "ColorSplash" << QStringList{"ColorSplash"};
        QTest::newRow("unknown name") << "ColorPurple" << QStringList{};
    }

    void userOverrides()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, changed);
        const auto base = app::computeTheme(row(ThemeFamily::Amber), {});
        app::UserThemeOverrides user;
        user.colours.insert(name, WinColor{255});  // pure red
        const auto after = app::computeTheme(row(ThemeFamily::Amber), user);
        QStringList got = changedNames(base, after);
        got.sort();
        changed.sort();
        QCOMPARE(got, changed);
        // Direct targets must hold exactly 255. Derived text colours are only required to have
        // changed, so they are skipped in this value check.
        for (const QString &c : changed) {
            if (!c.endsWith(QStringLiteral("textColor")))
                QCOMPARE(flatten(after).value(c), QStringLiteral("255"));
        }
    }

    // A user font outranks the row font: Verdana wins over Calibri here and reaches the Header and
    // Even style fonts. A user font that is set but empty falls back to the Amber family font
    // Arial.
    void userFontReachesEveryStyleFont()
    {
        app::UserThemeOverrides user;
        user.shopFont = QStringLiteral("Verdana");
        const auto t = app::computeTheme(row(ThemeFamily::Amber, "Calibri"), user);
        QCOMPARE(t.ShopFont, QStringLiteral("Verdana"));
        QCOMPARE(t.Header.fontName, QStringLiteral("Verdana"));
        QCOMPARE(t.Even.fontName, QStringLiteral("Verdana"));
        user.shopFont = QString();
        QCOMPARE(app::computeTheme(row(ThemeFamily::Amber), user).ShopFont, QStringLiteral("Arial"));
    }

    // The environment variable is set before any UserSettings object is built. The inner block
    // destroys the writing stores before a fresh store reads the values back.
    void userOverridesFromTheStore()
    {
        QTemporaryDir dir;
        qputenv("OVREL_SETTINGS_DIR", dir.path().toLocal8Bit());
        {
            platform::UserSettings store(QStringLiteral("ovrelshop"));
            store.setValue(QStringLiteral("ColorEven"), 255);
            store.setValue(QStringLiteral("ColorButton"), 536870912);
            store.setValue(QStringLiteral("ColorSplash"), -16777211);  // system window, as a DWORD reads back
            // Stored as text rather than a number, so it is expected to be dropped; the key list
            // checked below leaves ColorStart out.
            store.setValue(QStringLiteral("ColorStart"), QStringLiteral("blue"));
            store.setValue(QStringLiteral("ShopFont"), QStringLiteral("Verdana"));
            // A value in a store of another name must not reach this store's overrides.
            platform::UserSettings other(QStringLiteral("zeradivud"));
            other.setValue(QStringLiteral("ColorOdd"), 1);
        }
        const platform::UserSettings store(QStringLiteral("ovrelshop"));
        const auto user = app::readUserThemeOverrides(store);
        QCOMPARE(user.colours.keys(), (QList<QString>{"ColorButton", "ColorEven", "ColorSplash"}));
        QCOMPARE(user.colours.value("ColorEven").value, 255u);
        // The raw numbers written above must read back as the WinColor::Default and
        // WinColor::SystemWindow constants.
        QCOMPARE(user.colours.value("ColorButton").value, WinColor::Default);
        QCOMPARE(user.colours.value("ColorSplash").value, WinColor::SystemWindow);
        QCOMPARE(user.shopFont, std::optional<QString>(QStringLiteral("Verdana")));

        const auto t = app::computeTheme(row(ThemeFamily::Amber), user);
        QVERIFY(t.ColorButton.isDefault());
        QCOMPARE(t.Even.color.value, 255u);
        // ColorOdd from the other store has no effect: Odd.color keeps Amber's #FFFFFF.
        QCOMPARE(t.Odd.color, WinColor::fromHex("#FFFFFF"));
        qunsetenv("OVREL_SETTINGS_DIR");
    }
};

// Needs no widgets, so it runs without a GUI application object.
QTEST_GUILESS_MAIN(TestTheme)
#include "tst_theme.moc"
