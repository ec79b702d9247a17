/*
 * Tests how edition settings are loaded from an INI-style file: deriving the edition code from the
 * program path, choosing a row by code or alias and merging it over the [default] row, unsealing
 * passwords, and reporting a bad or missing file together with its path. Each test writes its text
 * into the temporary directory through write(), calls loadEditionSettings with a code, and checks
 * the row, the [general] values or the error text. initTestCase must run first because it points
 * OVREL_KEY_FILE into the temporary directory, so sealed() and the loader share one key. Two tests
 * change environment variables and set them back near their end.
 */
#include "app/EditionSettings.h"
#include "platform/SealedSecret.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

using app::EditionSettings;

/// Edition settings: the code from the program's name, rows merged over the
/// default row, sealed passwords, and clear messages for a bad file.
class TestEditionSettings : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Writes the text to a file of that name in the temporary directory, replacing any earlier
    // content, and returns the path. It returns an empty string if the file cannot be opened.
    // Several tests reuse editions.ini, so each call starts from a fresh file.
    QString write(const QString &name, const QByteArray &text)
    {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return {};
        f.write(text);
        return path;
    }

    // Seals the secret with the key that OVREL_KEY_FILE names at the time of the call, so the test
    // file holds the sealed form the loader expects for passwords.
    static QByteArray sealed(const QByteArray &secret)
    {
        return platform::SealedSecret::seal(secret).toLatin1();
    }

    /// The deployment in small: shared values, the default row, this build's
    /// row, the maker's row with its alias, a partial demonstration row.
    QByteArray editions()
    {
        // [zeradivud] sets no DbName, so codes that resolve to it still read kestolog_default.
        // Only [ovrelshop] overrides UpdateUrl and DbPassword. The alias list has a space after
        // the comma and mixed case, which the alias cases in rowsByCode depend on.
        return "; editions of the program\n"
               "[general]\n"
               "FallbackDbServer = fallback.example\n"
               "\n[default]\n"
               "DbServer=db.example\n"
               "DbName=kestolog_default\n"
               "DbUser=shop\n"
               "DbPassword=" + sealed("default-password") + "\n"
               "UpdateUrl=https://updates.example/updates/default.INF\n"
               "\n[ovrelshop]\n"
               "Title=OvrelShop\n"
               "TitleStartLeft=350\n"
               "Theme=Amber\n"
               "ShopFontName=Arial\n"
               "ColorBack=#FFFFFF\n"
               "UpdateUrl=https://updates.example/updates/ovrelshop.INF\n"
               "DbName=kestolog_ovrel\n"
               "DbUser=ovrel\n"
               "DbPassword=" + sealed("eighteen-char-pass") + "\n"
               "RegionStockPivot=true\n"
               "OrderTypeRegions=yes\n"
               "\n[zeradivud]\n"
               "FileAliases=kestoshop, KestoAdmin\n"
               "Theme=petrol\n"
               "ShopFontName=\"Universal Sans Display 450\"\n"
               "DbPort=443\n"
               "CustomerMode=1\nPerCustomerCatalogue=true\nCustomerAdministration=true\n"
               "\n[demo]\n"
               "DemoDatabase=true\n";
    }

private slots:
    // Points the key file into the temporary directory before any test runs, so sealing never
    // touches a key outside it.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        qputenv("OVREL_KEY_FILE", m_dir.filePath("secret.key").toLocal8Bit());
    }

    void editionCode_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("code");
        // The expected code is the base name in lower case. It is cut at the first .exe when there
        // is one, so OvrelShop.exe.old gives ovrelshop. Otherwise the name is kept whole with its
        // dots, so Ovrel.Shop gives ovrel.shop.
        QTest::newRow("capitals in a windows folder") << "C:\\Program Files\\Kesto\\OVRELSHOP.EXE" << "ovrelshop";
        QTest::newRow("text before the first .exe") << "/opt/kesto/OvrelShop.exe.old" << "ovrelshop";
        QTest::newRow("no .exe") << "/usr/local/bin/OvrelShop" << "ovrelshop";
        QTest::newRow("no .exe keeps dots") << "Ovrel.Shop" << "ovrel.shop";
        QTest::newRow("relative link name") << "./kestoshop" << "kestoshop";
        QTest::newRow("bare name") << "ovrelshop" << "ovrelshop";
    }

    void editionCode()
    {
        QFETCH(QString, program);
        QFETCH(QString, code);
        QCOMPARE(app::editionCodeFromProgramName(program), code);
    }

    // The chosen row's values win where it sets them and the default row fills the rest. Fields
    // that no row sets fall back: TitleFontSize stays empty, DbPort is 3306 and switches are
    // false.
    void thisBuildsRow()
    {
        const auto load = app::loadEditionSettings(write("editions.ini", editions()), "ovrelshop");
        QVERIFY2(load.ok(), qPrintable(load.error));
        const EditionSettings &row = load.row;
        QCOMPARE(row.Code, QStringLiteral("ovrelshop"));
        QCOMPARE(row.Title, QStringLiteral("OvrelShop"));
        QCOMPARE(row.TitleStartLeft, std::optional<int>(350));
        QCOMPARE(row.TitleFontSize, std::nullopt);
        QCOMPARE(row.theme.family, app::ThemeFamily::Amber);
        QCOMPARE(row.theme.shopFontName, QStringLiteral("Arial"));
        // ColorBack is the row's only colour key, so exactly one override is expected, and #FFFFFF
        // becomes rgb(255, 255, 255).
        QCOMPARE(row.theme.overrides.size(), 1);
        QCOMPARE(row.theme.overrides.first().first, QStringLiteral("ColorBack"));
        QCOMPARE(row.theme.overrides.first().second, ui::WinColor::rgb(255, 255, 255));
        QCOMPARE(row.DbServer, QStringLiteral("db.example"));  // from the default row
        QCOMPARE(row.DbName, QStringLiteral("kestolog_ovrel"));
        QCOMPARE(row.DbPort, 3306);
        // The stored value was sealed and comes back in clear.
        QCOMPARE(row.DbPassword, QStringLiteral("eighteen-char-pass"));
        // true and yes both count as true here.
        QVERIFY(row.RegionStockPivot);
        QVERIFY(row.OrderTypeRegions);
        QVERIFY(!row.CustomerMode);
        QVERIFY(!row.DemoDatabase);
        // The [general] section is returned apart from the merged row.
        QCOMPARE(load.general.FallbackDbServer, QStringLiteral("fallback.example"));
    }

    void rowsByCode_data()
    {
        QTest::addColumn<QString>("fileCode");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("dbName");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("theme");
        QTest::addColumn<bool>("customerMode");
        QTest::addColumn<bool>("demo");
        // Alias lookup ignores case in both directions: the file writes KestoAdmin and the code
        // asked for is kestoadmin. Either alias yields the row's own code, zeradivud, and Theme
        // keeps the file's spelling, petrol.
        QTest::newRow("maker's alias") << "kestoshop" << "zeradivud" << "kestolog_default" << 443 << "petrol" << true << false;
        QTest::newRow("alias in capitals in the file") << "kestoadmin" << "zeradivud" << "kestolog_default" << 443 << "petrol" << true << false;
        QTest::newRow("maker's own name") << "zeradivud" << "zeradivud" << "kestolog_default" << 443 << "petrol" << true << false;
        // A partial row and an unknown code both keep port 3306 and an empty Theme. An unknown
        // code still loads, with its own name as the code and only the default row's values.
        QTest::newRow("partial row") << "demo" << "demo" << "kestolog_default" << 3306 << "" << false << true;
        QTest::newRow("unknown code") << "someshop" << "someshop" << "kestolog_default" << 3306 << "" << false << false;
    }

    void rowsByCode()
    {
        QFETCH(QString, fileCode);
        QFETCH(QString, code);
        QFETCH(QString, dbName);
        QFETCH(int, port);
        QFETCH(QString, theme);
        QFETCH(bool, customerMode);
        QFETCH(bool, demo);
        const auto load = app::loadEditionSettings(write("editions.ini", editions()), fileCode);
        QVERIFY2(load.ok(), qPrintable(load.error));
        QCOMPARE(load.row.Code, code);
        QCOMPARE(load.row.DbName, dbName);
        QCOMPARE(load.row.DbPort, port);
        QCOMPARE(load.row.Theme, theme);
        QCOMPARE(load.row.CustomerMode, customerMode);
        QCOMPARE(load.row.DemoDatabase, demo);
        // Only [ovrelshop] overrides the password and the update URL, so every case here gets the
        // default row's values.
        QCOMPARE(load.row.DbPassword, QStringLiteral("default-password"));
        QCOMPARE(load.row.UpdateUrl, QStringLiteral("https://updates.example/updates/default.INF"));
    }

    // With no Theme set, the family is None, and computeTheme with no extra input yields zero for
    // both gradient colours and Comic Sans MS as the shop font.
    void unknownCodeGetsTheDefaultRowAndBlackGradients()
    {
        const auto load = app::loadEditionSettings(write("editions.ini", editions()), "someshop");
        QVERIFY(load.ok());
        QVERIFY(load.row.Title.isEmpty());
        QCOMPARE(load.row.theme.family, app::ThemeFamily::None);
        const auto theme = app::computeTheme(load.row.theme, {});
        QCOMPARE(theme.ColorGradientStart.value, 0u);
        QCOMPARE(theme.ColorGradientStop.value, 0u);
        QCOMPARE(theme.ShopFont, QStringLiteral("Comic Sans MS"));
    }

    void scrambledPasswordIsDeciphered()
    {
        // The key for a scrambled password is taken from [general] and is itself sealed.
        // DbPasswordScrambled makes the loader decipher the unsealed password with it.
        const QByteArray text = "[general]\nVigenereKey=" + sealed("B") + "\n"
            "[ovrelshop]\nDbPassword=" + sealed("Ifmmp, Xpsme!") + "\nDbPasswordScrambled=true\n";
        const auto load = app::loadEditionSettings(write("scrambled.ini", text), "ovrelshop");
        QVERIFY2(load.ok(), qPrintable(load.error));
        QCOMPARE(load.row.DbPassword, QStringLiteral("Hello, World!"));
    }

    void badFiles_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("hint");
        // Each hint is text the error must contain besides the file's path: a line number for a
        // syntax fault, the key name for a bad value, and the row name as well when the fault is
        // in [default].
        QTest::newRow("stray line") << QByteArray("[ovrelshop]\nDbServer db.example\n") << "line 2";
        QTest::newRow("key before any group") << QByteArray("DbServer=x\n[ovrelshop]\n") << "line 1";
        QTest::newRow("unclosed group") << QByteArray("[ovrelshop\n") << "line 1";
        QTest::newRow("port not a number") << QByteArray("[ovrelshop]\nDbPort=mysql\n") << "DbPort";
        QTest::newRow("bad port in the default row") << QByteArray("[default]\nDbPort=x\n[ovrelshop]\n") << "[default] DbPort";
        QTest::newRow("switch not a Boolean") << QByteArray("[ovrelshop]\nDemoDatabase=maybe\n") << "DemoDatabase";
        // Passwords must be sealed, and a clear one is refused; the next case checks the same for
        // DebugDbPassword.
        QTest::newRow("clear password") << QByteArray("[ovrelshop]\nDbPassword=secret\n") << "not sealed";
        QTest::newRow("clear debug password") << QByteArray("[ovrelshop]\nDebugDbPassword=secret\n") << "DebugDbPassword";
        QTest::newRow("unknown theme") << QByteArray("[ovrelshop]\nTheme=Purple\n") << "Purple";
        QTest::newRow("bad colour") << QByteArray("[ovrelshop]\nColorBack=#12345\n") << "ColorBack";
        QTest::newRow("bad public key") << QByteArray("[ovrelshop]\nUpdatePublicKey=abc\n") << "UpdatePublicKey";
        // Scrambling without a VigenereKey in [general] is an error that names that key.
        QTest::newRow("scrambled without key") << QByteArray("[ovrelshop]\nDbPasswordScrambled=true\n") << "VigenereKey";
    }

    void badFiles()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, hint);
        const QString path = write("bad.ini", text);
        const auto load = app::loadEditionSettings(path, "ovrelshop");
        QVERIFY(!load.ok());
        // The path is matched in native separators, so on Windows the message must show
        // backslashes.
        QVERIFY2(load.error.contains(QDir::toNativeSeparators(path)), qPrintable(load.error));
        QVERIFY2(load.error.contains(hint), qPrintable(load.error));
    }

    // Seals with the first key, then points OVREL_KEY_FILE at a new file and has ensureKey provide
    // a key there, so the loader unseals with a different key. The variable is put back before the
    // result is checked, so a failing check still leaves the later tests on the first key.
    void passwordSealedWithAnotherKeyIsReported()
    {
        const QByteArray text = "[ovrelshop]\nDbPassword=" + sealed("secret") + "\n";
        const QString path = write("otherkey.ini", text);
        qputenv("OVREL_KEY_FILE", m_dir.filePath("another.key").toLocal8Bit());
        QVERIFY(platform::SealedSecret::ensureKey());
        const auto load = app::loadEditionSettings(path, "ovrelshop");
        qputenv("OVREL_KEY_FILE", m_dir.filePath("secret.key").toLocal8Bit());
        QVERIFY(!load.ok());
        QVERIFY2(load.error.contains(path) && load.error.contains("cannot be unsealed"), qPrintable(load.error));
    }

    void missingFileIsReported()
    {
        // The absent directory is never created, so this file cannot exist.
        const QString path = m_dir.filePath("absent/editions.ini");
        const auto load = app::loadEditionSettings(path, "ovrelshop");
        QVERIFY(!load.ok());
        QVERIFY2(load.error.contains(path), qPrintable(load.error));
    }

    // findEditionsFile searches several places and can report them through the optional list; the
    // user's config folder under XDG_CONFIG_HOME is one of them. Earlier places may hold a file on
    // the test machine, so the user file is expected as the result only when the first search
    // found nothing.
    void fileIsFound()
    {
        QTemporaryDir config;
        const QByteArray oldXdg = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
        qunsetenv("OVREL_EDITIONS_FILE");
        QStringList searched;
        const QString nothing = app::findEditionsFile(&searched);
        const QString userFile = config.filePath("ovrelshop/editions.ini");
        QVERIFY(searched.contains(userFile));
        // The result is either empty or a file found earlier, never the user file, which does not
        // exist yet.
        QVERIFY(nothing.isEmpty() || nothing != userFile);

        QVERIFY(QDir(config.path()).mkpath("ovrelshop"));
        QFile f(userFile);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        if (nothing.isEmpty())  // nothing earlier in the search order on this machine
            QCOMPARE(app::findEditionsFile(), userFile);

        // The environment names the file outright, even a missing one.
        const QString named = m_dir.filePath("named.ini");
        // With OVREL_EDITIONS_FILE set, the search looks at that path alone: the result is empty
        // while the file is missing and is the path once the file is written.
        qputenv("OVREL_EDITIONS_FILE", named.toLocal8Bit());
        QVERIFY(app::findEditionsFile(&searched).isEmpty());
        QCOMPARE(searched, QStringList{named});
        write("named.ini", "[ovrelshop]\n");
        QCOMPARE(app::findEditionsFile(), named);
        qunsetenv("OVREL_EDITIONS_FILE");
        // Restores the caller's XDG_CONFIG_HOME so the later tests search as before.
        qputenv("XDG_CONFIG_HOME", oldXdg);
    }
};

QTEST_GUILESS_MAIN(TestEditionSettings)
#include "tst_editionsettings.moc"
