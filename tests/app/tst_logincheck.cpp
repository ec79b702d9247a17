/*
 * Runs checkLogin and the splash form against a test database that holds six accounts. Each test
 * checks that a name must match exactly and that each password works only for its own account.
 * initTestCase builds the database, the key file and the prompt answerer once. Each data row of
 * check then reads qryUsers, which stays open only after a success. The form tests give every row
 * a fresh settings folder through freshStore, log in through the form, and reread the settings
 * with new UserSettings objects to see which remembered values were written or removed.
 */
#include "app/LoginCheck.h"
#include "app/RememberedLogin.h"
#include "app/SplashForm.h"
#include "data/Dataset.h"
#include "data/MainData.h"
#include "data/SaltedPassword.h"
#include "platform/Prompt.h"
#include "platform/UserSettings.h"
#include "support/TestConnection.h"
#include "support/TestDatabase.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace app;

/// The login check against the test server: exact names, each account with
/// its own password, and what a login leaves in the settings store.
class TestLoginCheck : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Shared by all tests; the accounts are inserted once in initTestCase.
    std::unique_ptr<testing::TestDatabase> m_tdb;
    std::unique_ptr<data::TMainData> m_data;
    // Maps each account key to the id its insert returned, so the tests can match the expected row
    // by id.
    QHash<QString, int> m_ids;
    // Makes each freshStore folder name unique: the first call uses settings1, the second
    // settings2.
    int m_settingsRun = 0;

    // key fills the name column and is also the m_ids key. username is what the login compares
    // against. stored goes into the password column as given, so a row can hold a hashed value or
    // plain text.
    void addUser(const QString &key, const QString &username, const QString &stored)
    {
        m_ids[key] = int(m_tdb->insert("jos_users", {{"name", key}, {"username", username}, {"password", stored},
                                                     {"function", "Shopper"}}));
    }

    /// A store of its own for each test row.
    std::unique_ptr<platform::UserSettings> freshStore()
    {
        const QString dir = m_dir.filePath(QStringLiteral("settings%1").arg(++m_settingsRun));
        QDir().mkpath(dir);
        // The variable stays set after this call, so the UserSettings objects that a test builds
        // later with the same edition code run while it still points at this folder.
        qputenv("OVREL_SETTINGS_DIR", dir.toLocal8Bit());
        return std::make_unique<platform::UserSettings>("ovrelshop");
    }

    // The edition code matches the one freshStore uses, and the working folder is the temporary
    // directory.
    SplashSettings splashSettings() const
    {
        SplashSettings s;
        s.editionCode = "ovrelshop";
        s.screen = QRect(0, 0, 1920, 1080);
        s.workingFolder = m_dir.path();
        return s;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Set before any store exists. The remembered password is later read back with
        // readRememberedLogin, and the tests expect its passwordUnreadable flag to stay false.
        qputenv("OVREL_KEY_FILE", m_dir.filePath("secret.key").toLocal8Bit());
        // Every prompt is answered with choice 0, so no dialog waits for a user.
        platform::setAnswerer([](const platform::Prompt &) { return 0; });
        m_tdb = std::make_unique<testing::TestDatabase>();
        OVREL_REQUIRE_DB(*m_tdb);
        using data::SaltedPassword::make;
        addUser("Jan", "Jan", make("secret1"));
        // The next two accounts have usernames that differ only in case and have different
        // passwords. The data rows cross them to prove that each password belongs to one account.
        addUser("Bob", "Bob", make("bobpass"));
        addUser("bob", "bob", make("lowerpass"));
        // The key is ASCII while the username and password hold non-ASCII letters, so the rows can
        // tell a folded name from the exact one.
        addUser("Zoe", "Zoë", make(QString::fromUtf8("pässwörd€")));
        // Stored as plain text with no colon; the "stored without colon" row expects even the
        // matching text to be refused.
        addUser("clear", "clear", "secret");
        // A digest made with an empty salt, followed by a bare colon; the "empty salt" row expects
        // it to be accepted.
        addUser("latin1", "latin1", data::SaltedPassword::digest(QString::fromUtf8("é"), "") + ":");
        m_data = std::make_unique<data::TMainData>();
        // checkLogin works on this TMainData's qryUsers, so its connection must reach the test
        // database before any row runs.
        QVERIFY(testing::connectTo(*m_data->MyConnection, *m_tdb));
    }

    void check_data()
    {
        // Each row gives the typed name, the password, the account key expected to log in, and
        // whether the name was found. A wrong password still finds the name; a case change or a
        // trailing blank does not.
        QTest::addColumn<QString>("userName");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("account");  // empty: refused
        QTest::addColumn<bool>("nameFound");
        QTest::newRow("exact") << "Jan" << "secret1" << "Jan" << true;
        QTest::newRow("name in small letters") << "jan" << "secret1" << "" << false;
        QTest::newRow("name in capitals") << "JAN" << "secret1" << "" << false;
        QTest::newRow("name with a trailing blank") << "Jan " << "secret1" << "" << false;
        QTest::newRow("wrong password") << "Jan" << "secret2" << "" << true;
        QTest::newRow("password in other case") << "Jan" << "SECRET1" << "" << true;
        QTest::newRow("Bob with his password") << "Bob" << "bobpass" << "Bob" << true;
        QTest::newRow("bob with his password") << "bob" << "lowerpass" << "bob" << true;
        QTest::newRow("Bob with bob's password") << "Bob" << "lowerpass" << "" << true;
        QTest::newRow("bob with Bob's password") << "bob" << "bobpass" << "" << true;
        QTest::newRow("non-ASCII password") << "Zoë" << QString::fromUtf8("pässwörd€") << "Zoe" << true;
        QTest::newRow("non-ASCII name folded") << "Zoe" << QString::fromUtf8("pässwörd€") << "" << false;
        // An ASCII spelling of the stored password is refused while the name is still found, so
        // the password is compared as typed.
        QTest::newRow("non-ASCII password folded") << "Zoë" << "passwordE" << "" << true;
        QTest::newRow("stored without colon") << "clear" << "secret" << "" << true;
        QTest::newRow("empty salt") << "latin1" << QString::fromUtf8("é") << "latin1" << true;
        QTest::newRow("unknown") << "nobody" << "x" << "" << false;
        QTest::newRow("empty name") << "" << "" << "" << false;
    }

    void check()
    {
        QFETCH(QString, userName);
        QFETCH(QString, password);
        QFETCH(QString, account);
        QFETCH(bool, nameFound);
        data::Dataset &users = *m_data->qryUsers;
        // The result carries nameFound, ok() and, on success, userId.
        const LoginCheckResult result = checkLogin(users, userName, password);
        QCOMPARE(result.nameFound, nameFound);
        if (account.isEmpty()) {
            QVERIFY(!result.ok());
            // No user counts as logged in.
            QVERIFY(!users.isOpen());
            return;
        }
        QVERIFY(result.ok());
        QCOMPARE(*result.userId, m_ids.value(account));
        // After a success, qryUsers holds exactly the chosen account's row, and its username
        // equals the typed text, case included.
        QCOMPARE(users.rowCount(), 1);
        QCOMPARE(users.value("id").toInt(), m_ids.value(account));
        QCOMPARE(users.value("username").toString(), userName);
        // The session's row survives a re-read.
        users.refresh();
        QCOMPARE(users.rowCount(), 1);
        QCOMPARE(users.value("id").toInt(), m_ids.value(account));
    }

    // Every remember box is ticked before a wrong password, so any settings write would show; none
    // of the three values may exist afterwards.
    void formRefusesAndWritesNothing()
    {
        auto store = freshStore();
        QWidget main;
        // The caption starts as the bare design caption. After the refused login it is expected to
        // carry a name in front, so the form sets the caption whether or not the password passes.
        main.setWindowTitle(" 1.61.4 User  : ");
        TSplashForm form(splashSettings(), {m_data->qryUsers, store.get(), &main});
        QSignalSpy outcome(&form, &TSplashForm::outcomeChanged);
        form.chkUserName()->setChecked(true);
        form.chkPassword()->setChecked(true);
        form.chkAutoLogin()->setChecked(true);
        QTest::keyClicks(form.UserNameEdit(), "Jan");
        QTest::keyClicks(form.PasswordEdit(), "wrong");
        QTest::mouseClick(form.btnLogin(), Qt::LeftButton);

        QVERIFY(!form.lblLoginStatus()->isHidden());
        QCOMPARE(form.lblLoginStatus()->text(), QStringLiteral("Username or password incorrect ...."));
        // Drawn in red.
        const QImage drawn = form.lblLoginStatus()->grab().toImage();
        // Scans the label's grabbed image row by row and stops at the first pixel with red above
        // 200 and green and blue below 80.
        bool red = false;
        for (int y = 0; y < drawn.height() && !red; ++y) {
            for (int x = 0; x < drawn.width() && !red; ++x) {
                const QColor c = drawn.pixelColor(x, y);
                red = c.red() > 200 && c.green() < 80 && c.blue() < 80;
            }
        }
        QVERIFY(red);
        // After a refusal, the typed name and password stay in their boxes, and no outcome is set
        // or signalled.
        QCOMPARE(form.UserNameEdit()->text(), QStringLiteral("Jan"));
        QCOMPARE(form.PasswordEdit()->text(), QStringLiteral("wrong"));
        QCOMPARE(form.outcome(), QString());
        QCOMPARE(outcome.count(), 0);
        QCOMPARE(main.windowTitle(), QStringLiteral("OvrelShop 1.61.4 User  : "));
        for (const QString &value : {RememberedValue::UserName, RememberedValue::Password, RememberedValue::AutoLogin})
            QVERIFY(!platform::UserSettings("ovrelshop").contains(value));

        // Another try with the right password succeeds and hides the label.
        form.PasswordEdit()->setText("secret1");
        QTest::mouseClick(form.btnLogin(), Qt::LeftButton);
        // The outcome "Check" is returned by outcome() and also sent once through outcomeChanged;
        // qryUsers then sits on the first account's row.
        QCOMPARE(form.outcome(), QStringLiteral("Check"));
        QCOMPARE(outcome.count(), 1);
        QCOMPARE(outcome.first().first().toString(), QStringLiteral("Check"));
        QVERIFY(form.lblLoginStatus()->isHidden());
        QCOMPARE(m_data->qryUsers->value("id").toInt(), m_ids.value("Jan"));
    }

    void rememberedAfterLogin_data()
    {
        QTest::addColumn<bool>("user");
        QTest::addColumn<bool>("pass");
        QTest::addColumn<bool>("autoLogin");
        // bits walks all eight combinations of the three boxes. For example, bits 5 (binary 101)
        // gives user on, password off, auto-login on.
        for (int bits = 0; bits < 8; ++bits) {
            const bool u = bits & 1, p = bits & 2, a = bits & 4;
            QTest::addRow("user %d password %d auto %d", int(u), int(p), int(a)) << u << p << a;
        }
    }

    void rememberedAfterLogin()
    {
        QFETCH(bool, user);
        QFETCH(bool, pass);
        QFETCH(bool, autoLogin);
        auto store = freshStore();
        // What an earlier login left behind, all of it to be replaced or deleted.
        RememberChoice all{true, true, true};
        // Writing all three values first means each row also checks that a later login removes the
        // values whose box is now off.
        QVERIFY(rememberLogin(*store, all, "old", "oldpass"));

        TSplashForm form(splashSettings(), {m_data->qryUsers, store.get(), nullptr});
        form.chkUserName()->setChecked(user);
        form.chkPassword()->setChecked(pass);
        form.chkAutoLogin()->setChecked(autoLogin);
        form.UserNameEdit()->setText("Zoë");
        form.PasswordEdit()->setText(QString::fromUtf8("pässwörd€"));
        // Called directly instead of through a mouse click; this form is never shown.
        form.btnLoginClick();
        QCOMPARE(form.outcome(), QStringLiteral("Check"));

        const platform::UserSettings reread("ovrelshop");
        // A password is kept only together with the user name, and auto-login only together with
        // both. For example, user off with password on keeps nothing.
        QCOMPARE(reread.contains(RememberedValue::UserName), user);
        if (user)
            QCOMPARE(reread.value(RememberedValue::UserName).toString(), QStringLiteral("Zoë"));
        QCOMPARE(reread.contains(RememberedValue::Password), user && pass);
        QCOMPARE(reread.contains(RememberedValue::AutoLogin), user && pass && autoLogin);
        // Read back through readRememberedLogin, the password must come out as the original
        // non-ASCII text. It must never be flagged unreadable, even in rows that store none.
        const RememberedLogin back = readRememberedLogin(reread);
        QVERIFY(!back.passwordUnreadable);
        if (user && pass)
            QCOMPARE(back.password, std::optional<QString>(QString::fromUtf8("pässwörd€")));
    }
};

QTEST_MAIN(TestLoginCheck)
#include "tst_logincheck.moc"
