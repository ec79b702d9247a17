/*
 * Drives the main window's construction against a temporary editions file, settings directory and
 * key file, all chosen through environment variables, and records every user prompt through an
 * answerer that always returns 0. Each test writes an editions file, builds a TMainForm from an
 * argument list and optional StartUpHooks, then checks the edition, theme, connection choice,
 * prompts and abort state that construction leaves behind. The hooks let a test observe or stub
 * the login, connect, await, session and customer-layout steps in the order construction calls
 * them. The exit handler throws ProgramExit, so an exit request surfaces as an exception rather
 * than ending the test process.
 */
#include "app/MainForm.h"
#include "app/StartUp.h"
#include "platform/Prompt.h"
#include "platform/SealedSecret.h"
#include "platform/UserSettings.h"
#include "support/LoopbackHttpServer.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>

#include <sodium.h>

using app::TMainForm;

/// The start-up pass the main window's creation runs: command line, edition,
/// theme, update check, then the steps of later screens through their hooks.
class TestStartUp : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Every prompt shown during the current test. It is cleared in init, so counts such as size()
    // == 1 refer to one test only.
    QList<platform::Prompt> m_prompts;

    // Truncate drops whatever an earlier test wrote. On success OVREL_EDITIONS_FILE points at the
    // file so later constructions read it, and the path is returned; if the file cannot be opened,
    // an empty string comes back and the variable keeps its old value.
    QString writeEditions(const QByteArray &text)
    {
        const QString path = m_dir.filePath("editions.ini");
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return {};
        f.write(text);
        f.close();
        qputenv("OVREL_EDITIONS_FILE", path.toLocal8Bit());
        return path;
    }

    // The ovrelshop section sets no DbServer, so the db.example that startUpRunsTheStepsInOrder
    // expects must come from the default section. The password is stored sealed, while the
    // connection choice is expected to carry the plain text. Extra text is appended after the last
    // section, so header-less keys in it, such as UpdateUrl below, land in the ovrelshop section.
    QByteArray editions(const QByteArray &extra = {})
    {
        return "[general]\nFallbackDbServer=fallback.example\n"
               "[default]\nDbServer=db.example\nDbName=kestolog_default\nDbUser=shop\n"
               "[ovrelshop]\nTheme=Amber\nShopFontName=Arial\nDbName=kestolog_ovrel\nDbUser=ovrel\n"
               "DbPassword=" + platform::SealedSecret::seal("pw-ovrel").toLatin1() + "\n"
               "RegionStockPivot=true\n" + extra;
    }

private slots:
    // The paths are set before any test seals a secret or builds a window, so the key file and the
    // user settings stay inside the temporary directory.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        qputenv("OVREL_KEY_FILE", m_dir.filePath("secret.key").toLocal8Bit());
        qputenv("OVREL_SETTINGS_DIR", m_dir.path().toLocal8Bit());
        platform::setAnswerer([this](const platform::Prompt &p) {
            m_prompts << p;
            return 0;
        });
        // Throwing instead of exiting turns a program exit into something a test can see without
        // the process ending.
        platform::setExitHandler([](int code) { throw platform::ProgramExit(code); });
    }

    void init() { m_prompts.clear(); }

    // Only the argument right after the program name counts, and it is matched without regard to
    // case, except that web is expected to count only in capitals. A third argument changes
    // nothing, and an empty list gives all three flags false instead of failing.
    void commandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("debug");
        QTest::addColumn<bool>("noUpdate");
        QTest::addColumn<bool>("web");
        QTest::newRow("none") << QStringList{"ovrelshop"} << false << false << false;
        QTest::newRow("debug in small letters") << QStringList{"ovrelshop", "debug"} << true << false << false;
        QTest::newRow("NoUpdate in mixed case") << QStringList{"ovrelshop", "NoUpdate"} << false << true << false;
        QTest::newRow("WEB in capitals") << QStringList{"ovrelshop", "WEB"} << false << false << true;
        QTest::newRow("web in small letters") << QStringList{"ovrelshop", "web"} << false << false << false;
        QTest::newRow("second argument ignored") << QStringList{"ovrelshop", "x", "DEBUG"} << false << false << false;
        QTest::newRow("second argument changes nothing") << QStringList{"ovrelshop", "NOUPDATE", "WEB"} << false << true << false;
        QTest::newRow("no program name") << QStringList{} << false << false << false;
    }

    void commandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, debug);
        QFETCH(bool, noUpdate);
        QFETCH(bool, web);
        const auto c = app::CommandLine::parse(arguments);
        QCOMPARE(c.debug, debug);
        QCOMPARE(c.noUpdate, noUpdate);
        QCOMPARE(c.web, web);
    }

    // The program path carries directories, an extension and capitals, yet the edition code is
    // expected as lower-case ovrelshop. Debug in mixed case turns on debug mode, and NOUPDATE
    // keeps the update check from making a request.
    void startUpRunsTheStepsInOrder()
    {
        writeEditions(editions());
        QStringList steps;
        std::optional<app::ConnectionChoice> given;
        app::StartUpHooks hooks;
        QList<const TMainForm *> forms;
        hooks.showLogin = [&](TMainForm &f) {
            steps << "login";
            forms << &f;
        };
        hooks.connect = [&](const app::ConnectionChoice &v) {
            steps << "connect";
            given = v;
            return true;
        };
        hooks.awaitLogin = [&](TMainForm &f) {
            steps << "await";
            forms << &f;
        };
        hooks.sessionSetUp = [&](TMainForm &f) {
            steps << "session";
            forms << &f;
        };
        hooks.customerModeLayout = [&] { steps << "customer"; };

        TMainForm form({"/opt/kesto/OVRELSHOP.EXE", "Debug", "NOUPDATE"}, hooks);
        // customer is absent because this edition has no CustomerMode entry. connect receives no
        // form, which is why forms holds three entries for four steps.
        QCOMPARE(steps, (QStringList{"login", "connect", "await", "session"}));
        // The steps work on the window being created.
        QCOMPARE(forms, (QList<const TMainForm *>{&form, &form, &form}));
        QVERIFY(!form.isAborted());
        QCOMPARE(form.editionCode(), QStringLiteral("ovrelshop"));
        QCOMPARE(form.findChild<QLabel *>("Programma")->text(), QStringLiteral("ovrelshop"));
        QVERIFY(form.lDebug());
        QVERIFY(form.edition().RegionStockPivot);
        QCOMPARE(form.theme().ColorButton, ui::WinColor::fromHex("#404337"));
        QCOMPARE(form.theme().ShopFont, QStringLiteral("Arial"));
        QVERIFY(form.FMT().money(12.5).contains(QStringLiteral("\u20AC")));

        QVERIFY(given);
        QCOMPARE(given->dbServer, QStringLiteral("db.example"));
        QCOMPARE(given->dbName, QStringLiteral("kestolog_ovrel"));
        QCOMPARE(given->dbUser, QStringLiteral("ovrel"));
        QCOMPARE(given->dbPassword, QStringLiteral("pw-ovrel"));
        // No DbPort is written anywhere, so 3306 is the expected default.
        QCOMPARE(given->dbPort, 3306);
        QCOMPARE(given->fallbackDbServer, QStringLiteral("fallback.example"));
        QVERIFY(given->debug);
        // A start-up that succeeds asks the user nothing.
        QVERIFY(m_prompts.isEmpty());
    }

    void customerModeLayoutForCustomerEditions()
    {
        // kestoshop names no section but is listed under FileAliases of zeradivud, so the edition
        // resolves to zeradivud and that section's CustomerMode and Theme apply.
        writeEditions(editions("[zeradivud]\nFileAliases=kestoshop\nCustomerMode=true\nTheme=Petrol\n"));
        bool customer = false;
        app::StartUpHooks hooks;
        hooks.customerModeLayout = [&] { customer = true; };
        TMainForm form({"kestoshop", "noupdate"}, hooks);
        QVERIFY(customer);
        QCOMPARE(form.editionCode(), QStringLiteral("zeradivud"));
        QCOMPARE(form.theme().ColorButton, ui::WinColor::fromHex("#6B6B6B"));
    }

    void userOverridesReachTheWindow()
    {
        writeEditions(editions());
        {
            platform::UserSettings store(QStringLiteral("ovrelshop"));
            store.setValue(QStringLiteral("ColorEven"), 255);
        }
        TMainForm form({"ovrelshop", "NOUPDATE"});
        QCOMPARE(form.theme().Even.color.value, 255u);
        QCOMPARE(form.theme().Odd.color, ui::WinColor::fromHex("#FFFFFF"));
        // Removing the key keeps later tests in this process on the theme's own colours.
        platform::UserSettings(QStringLiteral("ovrelshop")).remove(QStringLiteral("ColorEven"));
    }

    void failedConnectionEndsAtFirstActivation()
    {
        writeEditions(editions());
        bool session = false;
        bool awaited = false;
        app::StartUpHooks hooks;
        hooks.connect = [](const app::ConnectionChoice &) { return false; };
        hooks.awaitLogin = [&](TMainForm &) { awaited = true; };
        hooks.sessionSetUp = [&](TMainForm &) { session = true; };
        // A false return from connect aborts before awaitLogin and sessionSetUp. The window is
        // titled exit and hides itself once shown; QTRY_VERIFY waits because the hiding happens
        // through events.
        TMainForm form({"ovrelshop", "NOUPDATE"}, hooks);
        QVERIFY(form.isAborted());
        QCOMPARE(form.windowTitle(), QStringLiteral("exit"));
        QVERIFY(!session);
        QVERIFY(!awaited);

        form.show();
        QTRY_VERIFY(!form.isVisible());
    }

    void withoutConnectionStepTheWindowStays()
    {
        writeEditions(editions());
        // Without a connect hook the start-up is not aborted. Unlike the aborted cases, activating
        // the shown window leaves it visible, and qWait gives any queued reaction time to run.
        TMainForm form({"ovrelshop", "NOUPDATE"});
        QVERIFY(!form.isAborted());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.FormActivate();
        QTest::qWait(20);
        QVERIFY(form.isVisible());
    }

    void missingEditionsFileIsReported()
    {
        // The parent directory does not exist. Exactly one plain prompt naming the path is
        // expected, and connect is never reached.
        const QString path = m_dir.filePath("nowhere/editions.ini");
        qputenv("OVREL_EDITIONS_FILE", path.toLocal8Bit());
        bool connected = false;
        app::StartUpHooks hooks;
        hooks.connect = [&](const app::ConnectionChoice &) { return connected = true; };
        TMainForm form({"ovrelshop"}, hooks);
        QVERIFY(form.isAborted());
        QVERIFY(!connected);
        QCOMPARE(m_prompts.size(), 1);
        QCOMPARE(m_prompts.first().kind, QStringLiteral("plain"));
        QVERIFY2(m_prompts.first().text.contains(path), qPrintable(m_prompts.first().text));
        form.show();
        QTRY_VERIFY(!form.isVisible());
    }

    // The menu, the status bar and the placeholders come after the login
    // form, so it is not kept waiting; on every path out of the start-up the
    // window is whole.
    void windowIsCompletedAfterTheLoginForm_data()
    {
        // Each row pairs a way through the start-up with whether showLogin is reached and whether
        // the window ends up aborted.
        QTest::addColumn<bool>("editionsFound");
        QTest::addColumn<bool>("connects");
        QTest::addColumn<bool>("loginShown");
        QTest::addColumn<bool>("aborted");
        QTest::newRow("logged in") << true << true << true << false;
        QTest::newRow("connection failed") << true << false << true << true;
        QTest::newRow("no editions file") << false << true << false << true;
    }

    void windowIsCompletedAfterTheLoginForm()
    {
        QFETCH(bool, editionsFound);
        QFETCH(bool, connects);
        QFETCH(bool, loginShown);
        QFETCH(bool, aborted);
        if (editionsFound)
            writeEditions(editions());
        else
            qputenv("OVREL_EDITIONS_FILE", m_dir.filePath("nowhere/editions.ini").toLocal8Bit());
        bool shown = false;
        bool menuAtLogin = true;
        app::StartUpHooks hooks;
        hooks.showLogin = [&](TMainForm &f) {
            shown = true;
            // Checked while the login step runs: true if the Exit1 command or the Clock label
            // already exists at that moment.
            menuAtLogin = f.command(QStringLiteral("Exit1")) || f.findChild<QLabel *>("Clock");
        };
        hooks.connect = [&](const app::ConnectionChoice &) { return connects; };
        TMainForm form({"ovrelshop", "NOUPDATE"}, hooks);
        QCOMPARE(shown, loginShown);
        QCOMPARE(form.isAborted(), aborted);
        if (loginShown)
            QVERIFY(!menuAtLogin);

        // Whole afterwards: commands, status bar, placeholders, theme sheet.
        QVERIFY(form.command(QStringLiteral("Exit1")));
        QVERIFY(form.command(QStringLiteral("FK5")));
        QVERIFY(form.findChild<QLabel *>("Clock"));
        QVERIFY(!form.findChild<QLabel *>("Clock")->text().isEmpty());
        QVERIFY(form.findChild<QLabel *>("InsertState"));
        QVERIFY(!form.NoProduct().isNull());
        QVERIFY(!form.NoProductAlt().isNull());
        // The status bar's style sheet names RzStatusBar1 only when an editions file was read.
        QCOMPARE(form.statusBar()->styleSheet().contains(QStringLiteral("RzStatusBar1")), editionsFound);
    }

    void givenEditionsFileIsReadInsteadOfSearching()
    {
        const QString path = writeEditions(editions());
        // The variable points nowhere, so a clean start proves the file named in
        // hooks.editionsFile is read and the variable is not used.
        qputenv("OVREL_EDITIONS_FILE", m_dir.filePath("nowhere/editions.ini").toLocal8Bit());
        app::StartUpHooks hooks;
        hooks.editionsFile = path;
        TMainForm form({"ovrelshop", "NOUPDATE"}, hooks);
        QVERIFY(m_prompts.isEmpty());
        QVERIFY(!form.isAborted());
        QCOMPARE(form.edition().DbName, QStringLiteral("kestolog_ovrel"));
    }

    void brokenEditionsFileIsReported()
    {
        // DbPort=three is not a number. The single prompt must name both the file and the
        // offending key.
        const QString path = writeEditions("[ovrelshop]\nDbPort=three\n");
        TMainForm form({"ovrelshop", "NOUPDATE"});
        QVERIFY(form.isAborted());
        QCOMPARE(m_prompts.size(), 1);
        QVERIFY2(m_prompts.first().text.contains(path) && m_prompts.first().text.contains("DbPort"),
                 qPrintable(m_prompts.first().text));
    }

    void updateCheckUnlessNoUpdate_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<bool>("checked");
        QTest::newRow("no argument") << "" << true;
        QTest::newRow("NOUPDATE") << "NOUPDATE" << false;
        QTest::newRow("noupdate") << "noupdate" << false;
        QTest::newRow("other argument") << "WEB" << true;
    }

    void updateCheckUnlessNoUpdate()
    {
        QFETCH(QString, argument);
        QFETCH(bool, checked);
        // The server has no body set for the announcement path; requestedPaths tells whether the
        // check asked at all.
        testing::LoopbackHttpServer server;
        // Announces nothing this program would install: the check must ask
        // and the start-up must go on.
        const QByteArray key = QByteArray(32, '\x01').toBase64();
        // Both keys go into the ovrelshop section, because the appended text has no header of its
        // own.
        writeEditions(editions("UpdatePublicKey=" + key + "\nUpdateUrl="
                               + server.url("/updates/ovrelshop.INF").toEncoded() + "\n"));
        bool connected = false;
        app::StartUpHooks hooks;
        hooks.connect = [&](const app::ConnectionChoice &) { return connected = true; };
        QStringList arguments{"ovrelshop"};
        if (!argument.isEmpty())
            arguments << argument;
        TMainForm form(arguments, hooks);
        // The request is made unless the argument is NOUPDATE in any case; connect runs either
        // way.
        QCOMPARE(server.requestedPaths().contains("/updates/ovrelshop.INF"), checked);
        QVERIFY(connected);
        QVERIFY(!form.isAborted());
    }

    void failedUpdateIsShownAndLogged()
    {
        // A fresh key pair is made for this test. sign returns a detached signature in base64,
        // served at the .sig path beside the announcement, so the announcement passes signature
        // checking.
        QVERIFY(sodium_init() >= 0);
        QByteArray publicKey(crypto_sign_PUBLICKEYBYTES, '\0');
        QByteArray secretKey(crypto_sign_SECRETKEYBYTES, '\0');
        crypto_sign_keypair(reinterpret_cast<unsigned char *>(publicKey.data()),
                            reinterpret_cast<unsigned char *>(secretKey.data()));
        const auto sign = [&](const QByteArray &content) {
            QByteArray sig(crypto_sign_BYTES, '\0');
            crypto_sign_detached(reinterpret_cast<unsigned char *>(sig.data()), nullptr,
                                 reinterpret_cast<const unsigned char *>(content.constData()),
                                 static_cast<unsigned long long>(content.size()),
                                 reinterpret_cast<const unsigned char *>(secretKey.constData()));
            return sig.toBase64();
        };
        // A signed announcement of a newer version whose program is missing.
        testing::LoopbackHttpServer server;
        // The file named here is never served, and the sha256 line is 64 'a' characters.
        const QByteArray control = "[update]\nversion=99.0.0\nfile=ovrelshop-99\nsha256=" + QByteArray(64, 'a') + "\n";
        server.setBody("/updates/ovrelshop.INF", control);
        server.setBody("/updates/ovrelshop.INF.sig", sign(control));
        writeEditions(editions("UpdatePublicKey=" + publicKey.toBase64() + "\nUpdateUrl="
                               + server.url("/updates/ovrelshop.INF").toEncoded() + "\n"));
        QTemporaryDir work;
        const QString previous = QDir::currentPath();
        // The update log is written relative to the working directory, so a fresh directory holds
        // it. The old directory is restored before any assertion, because a failing QVERIFY
        // returns early and would leave the process in the wrong directory.
        QDir::setCurrent(work.path());
        app::StartUpHooks hooks;
        hooks.connect = [](const app::ConnectionChoice &) { return true; };
        TMainForm form({"ovrelshop"}, hooks);
        QDir::setCurrent(previous);

        QVERIFY(!form.isAborted());
        // A failed update still lets the start-up go on, with one plain prompt starting with the
        // version and a log naming that version and the failure.
        QCOMPARE(m_prompts.size(), 1);
        QCOMPARE(m_prompts.first().kind, QStringLiteral("plain"));
        QVERIFY2(m_prompts.first().text.startsWith(QStringLiteral("The update to version 99.0.0 could not be installed")),
                 qPrintable(m_prompts.first().text));
        QFile log(work.filePath(app::updateLogFile()));
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QString logged = QString::fromUtf8(log.readAll());
        QVERIFY2(logged.contains(QStringLiteral("Version 99.0.0 available")) && logged.contains(QStringLiteral("Failed: ")),
                 qPrintable(logged));
    }

    void cleanupTestCase()
    {
        // Empty handlers leave no lambda holding this object after the test case ends.
        platform::setAnswerer({});
        platform::setExitHandler({});
    }
};

QTEST_MAIN(TestStartUp)
#include "tst_startup.moc"
