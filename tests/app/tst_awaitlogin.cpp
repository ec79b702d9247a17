/*
 * Drives the remembered login and the wait for the login form the way start-up does. A settings
 * store is filled through rememberLogin, showLogin fills the form from it, and awaitLogin returns
 * LoggedIn, Exit or Failed. Steps meant to happen during the wait are queued with a zero-delay
 * timer, so they run inside awaitLogin's event loop. One shared database with user Jan backs most
 * tests. Each test gets a fresh settings folder, and the key file can be switched to act as
 * another account. The exit handler throws ProgramExit so that an exit can be caught.
 */
#include "app/LoginHooks.h"
#include "app/RememberedLogin.h"
#include "data/Dataset.h"
#include "data/MainData.h"
#include "data/SaltedPassword.h"
#include "platform/Prompt.h"
#include "platform/SealedSecret.h"
#include "platform/UserSettings.h"
#include "support/TestConnection.h"
#include "support/TestDatabase.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

using namespace app;

/// The remembered login and the wait for the login form, driven as the
/// start-up runs them: the store fills the form, auto-login runs, the wait
/// ends on the form's outcome.
class TestAwaitLogin : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Database and data module are shared by every test, except the one that drops a table; that
    // test uses its own.
    std::unique_ptr<testing::TestDatabase> m_tdb;
    std::unique_ptr<data::TMainData> m_data;
    QList<platform::Prompt> m_prompts;
    // Jan's row id, compared against the user row selected after a login.
    int m_janId = 0;
    // Numbers the settings folders, so every call to freshStoreDir gives a new, empty store.
    int m_run = 0;

    // Different file names stand for different accounts, each with its own sealing key.
    void useKey(const QString &name) { qputenv("OVREL_KEY_FILE", m_dir.filePath(name).toLocal8Bit()); }

    // Must run before a UserSettings is constructed, because the store's folder comes from
    // OVREL_SETTINGS_DIR.
    QString freshStoreDir()
    {
        const QString dir = m_dir.filePath(QStringLiteral("store%1").arg(++m_run));
        QDir().mkpath(dir);
        qputenv("OVREL_SETTINGS_DIR", dir.toLocal8Bit());
        return dir;
    }

    SplashSettings splash() const
    {
        SplashSettings s;
        s.editionCode = "ovrelshop";
        s.screen = QRect(0, 0, 1920, 1080);
        s.workingFolder = m_dir.path();
        return s;
    }

    /// Runs a step inside the wait, as the user would.
    static void whileWaiting(std::function<void()> step) { QTimer::singleShot(0, std::move(step)); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        useKey("alice.key");
        // Every prompt is recorded and answered with 0, so tests can count and compare what the
        // user would have seen.
        platform::setAnswerer([this](const platform::Prompt &p) {
            m_prompts << p;
            return 0;
        });
        // Turns a program exit into a catchable exception instead of ending the test run.
        platform::setExitHandler([](int code) { throw platform::ProgramExit(code); });
        m_tdb = std::make_unique<testing::TestDatabase>();
        OVREL_REQUIRE_DB(*m_tdb);
        // Stored with a salted password, so the login check compares against "secret1" the way it
        // would against a real account.
        m_janId = int(m_tdb->insert("jos_users", {{"name", "Jan Smit"}, {"username", "Jan"},
                                                  {"password", data::SaltedPassword::make("secret1")},
                                                  {"function", "Shopper"}}));
        m_data = std::make_unique<data::TMainData>();
        QVERIFY(testing::connectTo(*m_data->MyConnection, *m_tdb));
    }

    void init()
    {
        m_prompts.clear();
        // Resets the key, which storeOfAnotherUserLeadsToTheForm switches to another file.
        useKey("alice.key");
    }

    void sealedPasswordIsNotReadable()
    {
        const QString dir = freshStoreDir();
        {
            // Scoped so the store is destroyed, and its file written, before the file is read
            // back. The flags are name, password and auto-login, in that order.
            platform::UserSettings store("ovrelshop");
            QVERIFY(rememberLogin(store, {true, true, false}, "Jan", "secret1"));
        }
        QFile file(dir + "/Qel.conf");
        // Readable by its owner only.
        const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;
        // Neither group nor others may read or write the file.
        QCOMPARE(file.permissions() & others, QFile::Permissions());
        QVERIFY(file.permissions() & QFile::ReadOwner);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        QVERIFY(text.contains("Jan"));
        QVERIFY(!text.contains("secret1"));
        QVERIFY(text.contains("sealed:"));
        const platform::UserSettings store("ovrelshop");
        // The raw file text only shows that a sealed value is present. Reading through the store
        // confirms that the password value itself is the sealed one.
        QVERIFY(platform::SealedSecret::isSealed(store.value(RememberedValue::Password).toString()));
    }

    void autoLoginWithRememberedPassword()
    {
        freshStoreDir();
        platform::UserSettings store("ovrelshop");
        // All three flags are set, so the form logs in by itself while it is being shown.
        QVERIFY(rememberLogin(store, {true, true, true}, "Jan", "secret1"));
        QWidget main;
        auto form = showLogin(main, *m_data, splash(), store);
        QVERIFY(form->isVisible());
        // No wait: the login runs at once and the form is gone.
        const AwaitOutcome outcome = awaitLogin(*form, store);
        QCOMPARE(outcome.result, AwaitOutcome::LoggedIn);
        QVERIFY(!form->isVisible());
        QCOMPARE(form->UserNameEdit()->text(), QStringLiteral("Jan"));
        QVERIFY(form->chkUserName()->isChecked() && form->chkPassword()->isChecked()
                && form->chkAutoLogin()->isChecked());
        QCOMPARE(m_data->qryUsers->value("id").toInt(), m_janId);
        QVERIFY(m_prompts.isEmpty());
    }

    void rememberedNameOnlyWaitsForThePassword()
    {
        freshStoreDir();
        platform::UserSettings store("ovrelshop");
        QVERIFY(rememberLogin(store, {true, false, false}, "Jan", "secret1"));
        QWidget main;
        auto form = showLogin(main, *m_data, splash(), store);
        TSplashForm *f = form.get();
        // The password box starts empty because only the name was remembered, so the step types
        // the password and clicks Login.
        whileWaiting([f] {
            QVERIFY(f->chkUserName()->isChecked());
            QVERIFY(!f->chkPassword()->isChecked());
            QCOMPARE(f->PasswordEdit()->text(), QString());
            QTest::keyClicks(f->PasswordEdit(), "secret1");
            QTest::mouseClick(f->btnLogin(), Qt::LeftButton);
        });
        QCOMPARE(awaitLogin(*form, store).result, AwaitOutcome::LoggedIn);
        // The boxes as filled in are written again: the name only.
        const RememberedLogin after = readRememberedLogin(platform::UserSettings("ovrelshop"));
        QCOMPARE(after.userName, std::optional<QString>("Jan"));
        QVERIFY(!after.password);
    }

    void stalePasswordLeavesTheFormOpen()
    {
        freshStoreDir();
        platform::UserSettings store("ovrelshop");
        // A remembered password that no longer matches Jan's, with auto-login on.
        QVERIFY(rememberLogin(store, {true, true, true}, "Jan", "changed-since"));
        QWidget main;
        // A title other than "exit", so the check after the wait proves that leaving the form
        // replaced it.
        main.setWindowTitle(" 1.61.4 User  : ");
        auto form = showLogin(main, *m_data, splash(), store);
        TSplashForm *f = form.get();
        bool labelShown = false;
        whileWaiting([f, &labelShown] {
            // Captured while the form is still open after the failed auto-login, so it shows the
            // status label and the form were visible together.
            labelShown = !f->lblLoginStatus()->isHidden() && f->isVisible();
            QTest::mouseClick(f->btnExit(), Qt::LeftButton);
        });
        QCOMPARE(awaitLogin(*form, store).result, AwaitOutcome::Exit);
        QVERIFY(labelShown);
        QCOMPARE(main.windowTitle(), QStringLiteral("exit"));
        QCOMPARE(form->outcome(), QStringLiteral("exit"));
        // A failed login wrote nothing: the stale values are still there.
        QVERIFY(platform::UserSettings("ovrelshop").contains(RememberedValue::AutoLogin));
    }

    void storeOfAnotherUserLeadsToTheForm()
    {
        freshStoreDir();
        platform::UserSettings store("ovrelshop");
        QVERIFY(rememberLogin(store, {true, true, true}, "Jan", "secret1"));
        // The same store under another account: another key.
        useKey("bob.key");
        // Creates bob's key before the form reads the store.
        QVERIFY(platform::SealedSecret::ensureKey());
        QWidget main;
        auto form = showLogin(main, *m_data, splash(), store);
        TSplashForm *f = form.get();
        QString typedBefore = "x";
        // typedBefore starts as "x", so an empty result proves the form cleared the unreadable
        // password rather than leaving it untouched.
        whileWaiting([f, &typedBefore] {
            typedBefore = f->PasswordEdit()->text();
            QTest::keyClicks(f->PasswordEdit(), "secret1");
            QTest::mouseClick(f->btnLogin(), Qt::LeftButton);
        });
        AwaitOutcome outcome;
        // An exit during the wait fails the test with its exit code instead of aborting the run.
        try {
            outcome = awaitLogin(*form, store);
        } catch (const platform::ProgramExit &e) {
            QFAIL(qPrintable(QStringLiteral("program ended with %1").arg(e.code)));
        }
        QCOMPARE(outcome.result, AwaitOutcome::LoggedIn);
        QCOMPARE(typedBefore, QString());
        // The single prompt is the notice that the remembered password could not be read.
        QCOMPARE(m_prompts.size(), 1);
        QCOMPARE(m_prompts.first().text, unreadablePasswordText());
        // The dropped password unticked its box, so the login stored none.
        const RememberedLogin after = readRememberedLogin(platform::UserSettings("ovrelshop"));
        QCOMPARE(after.userName, std::optional<QString>("Jan"));
        QVERIFY(!after.password && !after.passwordUnreadable && !after.autoLogin);
    }

    void givenUpBeforeTheWait()
    {
        freshStoreDir();
        platform::UserSettings store("ovrelshop");
        QWidget main;
        auto form = showLogin(main, *m_data, splash(), store);
        // The form is given up before awaitLogin starts, so the wait must end at once with Exit.
        form->cxButton1Click();
        QCOMPARE(awaitLogin(*form, store).result, AwaitOutcome::Exit);
        QCOMPARE(main.windowTitle(), QStringLiteral("exit"));
    }

    void clearPasswordInTheStoreIsDropped()
    {
        freshStoreDir();
        platform::UserSettings store("ovrelshop");
        // Written unsealed, straight into the store and not through rememberLogin.
        store.setValue(RememberedValue::UserName, "Jan");
        store.setValue(RememberedValue::Password, "secret1");
        store.sync();
        const RememberedLogin r = readRememberedLogin(store);
        // A plain-text password is not accepted: it is reported as unreadable and no password is
        // given back.
        QVERIFY(r.passwordUnreadable);
        QVERIFY(!r.password);
    }

    void failingCheckEndsTheWait()
    {
        // A database of its own, so dropping jos_users leaves the shared one intact for the other
        // tests.
        testing::TestDatabase tdb;
        OVREL_REQUIRE_DB(tdb);
        data::TMainData dataModule;
        QVERIFY(testing::connectTo(*dataModule.MyConnection, tdb));
        QCOMPARE(tdb.exec("DROP TABLE jos_users"), QString());
        freshStoreDir();
        platform::UserSettings store("ovrelshop");
        QWidget main;
        auto form = showLogin(main, dataModule, splash(), store);
        TSplashForm *f = form.get();
        whileWaiting([f] {
            // Only a name is entered. The login's lookup then runs against the dropped table, and
            // that error ends the wait as Failed with its text.
            f->UserNameEdit()->setText("Jan");
            QTest::mouseClick(f->btnLogin(), Qt::LeftButton);
        });
        const AwaitOutcome outcome = awaitLogin(*form, store);
        QCOMPARE(outcome.result, AwaitOutcome::Failed);
        QVERIFY(!outcome.error.isEmpty());
        QCOMPARE(main.windowTitle(), QStringLiteral("exit"));
    }
};

QTEST_MAIN(TestAwaitLogin)
#include "tst_awaitlogin.moc"
