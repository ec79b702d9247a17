/*
 * End-to-end program starts against a live test database. initTestCase runs the demo generator,
 * loads its SQL into a TestDatabase and creates a DatabaseUser. It also installs platform hooks
 * that record prompts and turn program exits into exceptions. Each test writes an editions.ini
 * into the temporary directory with the database socket, a sealed password and optionally a debug
 * connection, then constructs ProgramSession, whose constructor does the whole start. A timer
 * acting as the person at the splash form must therefore be running before that constructor.
 * Afterwards the tests inspect the connection, the main data's datasets, the main form, the
 * recorded prompts and the exit code of runUntilClosed.
 */
#include "app/ConnectionStep.h"
#include "app/MainForm.h"
#include "app/ProgramSession.h"
#include "data/Connection.h"
#include "data/MainData.h"
#include "platform/Prompt.h"
#include "platform/SealedSecret.h"
#include "support/DatabaseUser.h"
#include "support/TestDatabase.h"
#include "ui/common/CurrentTheme.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

/// A whole program start as a person makes it: an editions file with the
/// sealed password of a demo tenant, the program object started under the
/// edition's file name, then what the person sees.
class TestProgramStart : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Created in initTestCase after the generated SQL loads, and reset in cleanupTestCase after
    // m_user, which is built from it.
    std::unique_ptr<testing::TestDatabase> m_tdb;
    std::unique_ptr<testing::DatabaseUser> m_user;
    // Filled by the answerer installed in initTestCase and cleared by init before each test, so
    // its size counts only that test's prompts.
    QList<platform::Prompt> m_prompts;

    // Used as the first argument; startsAsTheEdition checks that the session reports the edition
    // code "ovrelshop".
    static QString program() { return QStringLiteral("/opt/ovrel/ovrelshop"); }

    // Returns an empty string on success, otherwise a message for QVERIFY2. The fixed counts and
    // seed give the generator the same input on every run.
    static QString generate(const QString &file)
    {
        QProcess p;
        p.start(QStringLiteral(OVREL_BINARY_DIR "/src/ovrel-demogen"),
                {QStringLiteral("--skus"), QStringLiteral("13"), QStringLiteral("--regions"), QStringLiteral("4"),
                 QStringLiteral("--orders"), QStringLiteral("12"), QStringLiteral("--seed"), QStringLiteral("3"),
                 QStringLiteral("--date"), QStringLiteral("2026-06-15"), QStringLiteral("-o"), file});
        // waitForFinished gives up after 60000 ms, and the message then carries the process error
        // text.
        if (!p.waitForFinished(60000))
            return QStringLiteral("the generator did not finish: ") + p.errorString();
        // A crash and a nonzero exit code are both failures; the generator's stderr explains
        // which.
        if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            return QStringLiteral("the generator failed: ") + QString::fromUtf8(p.readAllStandardError());
        return QString();
    }

    static QByteArray sealed(const QString &secret)
    {
        // The sealed text is converted to Latin-1 bytes so it can be written straight into the ini
        // text.
        return platform::SealedSecret::seal(secret.toUtf8()).toLatin1();
    }

    /// This build's row on the test tenant, reached over the server's socket.
    /// With a debug connection the row's own password is wrong and only the
    /// debug connection holds the right one.
    QString writeEditions(const QString &password, bool debugConnection)
    {
        // Uses the shared test user, so only tests with another database user need the full
        // overload.
        return writeEditions(*m_user, password, debugConnection);
    }

    QString writeEditions(const testing::DatabaseUser &user, const QString &password, bool debugConnection)
    {
        // Every call truncates the same editions.ini, so each test rewrites the file it starts
        // from.
        const QString path = m_dir.filePath(QStringLiteral("editions.ini"));
        QFile f(path);
        // An empty path is returned when the file cannot be opened.
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return {};
        QByteArray text = "[ovrelshop]\nTitle=Ovrel Test Shop\nTheme=Amber\nShopFontName=Arial\n"
                          "DbServer=localhost\nDbSocket="
            + testing::TestDatabase::socketPath().toUtf8() + "\nDbName=" + m_tdb->name().toUtf8()
            + "\nDbUser=" + user.name().toUtf8() + "\nDbPassword=" + sealed(password) + "\n";
        // The debug keys name the same user with the user's real password. Only the main
        // DbPassword can be wrong.
        if (debugConnection)
            text += "DebugDbServer=localhost\nDebugDbUser=" + user.name().toUtf8()
                + "\nDebugDbPassword=" + sealed(user.password()) + "\n";
        f.write(text);
        return path;
    }

    /// A person at the login form: types the name and password into the form
    /// and clicks Login, again as long as the form waits for an answer (a
    /// click made while the connection was still being set up is not one).
    static std::unique_ptr<QTimer> loginAs(const QString &name, const QString &password)
    {
        // The timer is handed back so the caller keeps it alive across the session's constructor;
        // once it is destroyed the clicks stop. It ticks every 20 ms.
        auto timer = std::make_unique<QTimer>();
        QObject::connect(timer.get(), &QTimer::timeout, timer.get(), [name, password] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                // Only a visible SplashForm gets input; hidden or other top-level widgets are
                // skipped.
                if (w->objectName() != u"SplashForm" || !w->isVisible())
                    continue;
                auto *user = w->findChild<QLineEdit *>(QStringLiteral("UserNameEdit"));
                auto *pass = w->findChild<QLineEdit *>(QStringLiteral("PasswordEdit"));
                auto *login = w->findChild<QAbstractButton *>(QStringLiteral("btnLogin"));
                auto *outcome = w->findChild<QLabel *>(QStringLiteral("lblContinue"));
                // The tick does nothing while any child is missing, Login is disabled, or
                // lblContinue already shows an outcome.
                if (!user || !pass || !login || !outcome || !login->isEnabled() || !outcome->text().isEmpty())
                    return;
                // keyClicks types after the existing text, so both fields are cleared first for a
                // retry.
                user->clear();
                QTest::keyClicks(user, name);
                pass->clear();
                QTest::keyClicks(pass, password);
                QTest::mouseClick(login, Qt::LeftButton);
                // Only the first visible splash form is handled per tick.
                return;
            }
        });
        timer->start(20);
        return timer;
    }

    /// Runs the message loop as the program does; a start that never ends
    /// gives up after a while with code 99.
    static int runUntilClosed(app::ProgramSession &session)
    {
        // The single-shot guard fires after 10000 ms and makes exec return 99, so a result of 0
        // shows that the loop ended by itself.
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, qApp, [] { QCoreApplication::exit(99); });
        guard.start(10000);
        return session.exec();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The key file, settings directory and editions path all point into the temporary
        // directory.
        qputenv("OVREL_KEY_FILE", m_dir.filePath(QStringLiteral("secret.key")).toLocal8Bit());
        qputenv("OVREL_SETTINGS_DIR", m_dir.path().toLocal8Bit());
        // Only the file the program object is given may be read.
        qputenv("OVREL_EDITIONS_FILE", m_dir.filePath(QStringLiteral("elsewhere/editions.ini")).toLocal8Bit());

        const QString sql = m_dir.filePath(QStringLiteral("demo.sql"));
        const QString error = generate(sql);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        m_tdb = std::make_unique<testing::TestDatabase>();
        OVREL_REQUIRE_DB(*m_tdb);
        QString loadError;
        QVERIFY2(m_tdb->loadFile(sql, &loadError), qPrintable(loadError));
        // The database user is created only after the generated SQL has loaded.
        m_user = std::make_unique<testing::DatabaseUser>(*m_tdb);
        QVERIFY2(m_user->error().isEmpty(), qPrintable(m_user->error()));

        // Every prompt is recorded and answered with 0, so tests judge failures by the count and
        // text of the prompts.
        platform::setAnswerer([this](const platform::Prompt &p) {
            m_prompts << p;
            return 0;
        });
        // A program exit throws ProgramExit instead of ending the test process.
        platform::setExitHandler([](int code) { throw platform::ProgramExit(code); });
    }

    void cleanupTestCase()
    {
        // The hooks are removed first, then the user, then the database the user was built from.
        platform::setAnswerer({});
        platform::setExitHandler({});
        m_user.reset();
        m_tdb.reset();
    }

    void init() { m_prompts.clear(); }

    // "debug" in lowercase with no debug keys starts normally. "DEBUG" with debug keys connects
    // only through the debug connection, because the main password is wrong in that row, and the
    // window turns red.
    void startsAsTheEdition_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<bool>("debugConnection");
        QTest::addColumn<bool>("red");
        QTest::newRow("plain start") << "" << false << false;
        QTest::newRow("debug flag, edition without debug connection") << "debug" << false << false;
        QTest::newRow("debug connection") << "DEBUG" << true << true;
    }

    void startsAsTheEdition()
    {
        QFETCH(QString, argument);
        QFETCH(bool, debugConnection);
        QFETCH(bool, red);
        const QString file =
            writeEditions(debugConnection ? QStringLiteral("not-the-password") : m_user->password(), debugConnection);
        QStringList arguments{program()};
        if (!argument.isEmpty())
            arguments << argument;

        // Started before the session because its constructor returns only after the login at the
        // splash form.
        const auto person = loginAs(QStringLiteral("shopper"), QStringLiteral("demo-shopper1"));
        app::ProgramSession session(arguments, file);
        // value(0) gives an empty prompt when the list is empty, so the failure message can be
        // built either way.
        QVERIFY2(m_prompts.isEmpty(), qPrintable(m_prompts.value(0).text));
        QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("Ovrelshop"));
        data::Connection &connection = *session.MainData().MyConnection;
        QVERIFY(connection.isOpen());
        // The data singleton must be the session's own instance.
        QCOMPARE(data::TMainData::instance(), &session.MainData());
        QCOMPARE(session.connectionOutcome().statusText, app::statusConnected());

        app::TMainForm &form = session.MainForm();
        QVERIFY(!form.isAborted());
        QCOMPARE(form.editionCode(), QStringLiteral("ovrelshop"));
        QCOMPARE(form.lblProgram()->text(), QStringLiteral("Ovrel Test Shop"));
        // Theme=Amber in the file selects this button colour, and ShopFontName selects the font.
        QCOMPARE(form.theme().ColorButton, ui::WinColor::fromHex("#404337"));
        QCOMPARE(form.theme().ShopFont, QStringLiteral("Arial"));
        QVERIFY(ui::currentTheme() == form.theme());
        QCOMPARE(form.windowColor() == QColor(Qt::red), red);
        QVERIFY(session.connectionStep().TimerKeepAlive()->isActive());

        // userselection lives on the session's own connection: one row per
        // published active SKU, every quantity 0.
        auto r = connection.run(QStringLiteral("SELECT COUNT(*), COALESCE(SUM(quantity), 0) FROM userselection"));
        QVERIFY2(r.ok, qPrintable(r.error.text()));
        QVERIFY(r.query.next());
        // Counted straight from the test database, independent of the session's connection.
        const int skus = m_tdb->scalar(QStringLiteral("SELECT COUNT(DISTINCT product_sku) FROM jos_vm_product "
                                                      "WHERE product_publish = 'Y' AND active <> 0"))
                             .toInt();
        QVERIFY(skus > 0);
        QCOMPARE(r.query.value(0).toInt(), skus);
        QCOMPARE(r.query.value(1).toLongLong(), 0LL);
        // The shop's datasets on it are open.
        data::TMainData &md = session.MainData();
        QVERIFY(md.dbUserSelection->isOpen());
        QCOMPARE(md.dbUserSelection->rowCount(), skus);
        QVERIFY(md.qryTotalQuantityUSerSelection->isOpen());
        QCOMPARE(md.qryTotalQuantityUSerSelection->value(QStringLiteral("Total")).toLongLong(), 0LL);
        QVERIFY(md.dbPictures->isOpen());

        // The session came up for the shopper: caption, selector and the
        // role's commands.
        QVERIFY2(form.windowTitle().contains(QStringLiteral("function : Shopper")), qPrintable(form.windowTitle()));
        QVERIFY2(form.windowTitle().startsWith(QStringLiteral("OvrelShop 1.61.4 User  : ")), qPrintable(form.windowTitle()));
        // The shopper starts with Belgium selected in the generated data.
        QCOMPARE(form.RegionSelected()->currentText(), QStringLiteral("Belgium"));
        QVERIFY(form.Region() > 0);
        QVERIFY(form.command(QStringLiteral("Exit1"))->isEnabled());
        // The shopper's role may exit but not manage users.
        QVERIFY(!form.command(QStringLiteral("Users1"))->isEnabled());
    }

    void wrongLoginKeepsTheFormThenExitEndsTheProgram()
    {
        const QString file = writeEditions(m_user->password(), false);
        // A wrong password first; then the person gives up with Exit.
        int attempt = 0;
        QTimer person;
        QObject::connect(&person, &QTimer::timeout, &person, [&] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                if (w->objectName() != u"SplashForm" || !w->isVisible())
                    continue;
                auto *pass = w->findChild<QLineEdit *>(QStringLiteral("PasswordEdit"));
                if (attempt == 0) {
                    w->findChild<QLineEdit *>(QStringLiteral("UserNameEdit"))->setText(QStringLiteral("shopper"));
                    pass->setText(QStringLiteral("wrong-password"));
                    QTest::mouseClick(w->findChild<QAbstractButton *>(QStringLiteral("btnLogin")), Qt::LeftButton);
                } else if (attempt == 1) {
                    QVERIFY(w->findChild<QLabel *>(QStringLiteral("lblLoginStatus"))->text().size() > 0);
                    QTest::mouseClick(w->findChild<QAbstractButton *>(QStringLiteral("btnExit")), Qt::LeftButton);
                }
                ++attempt;
                return;
            }
        });
        person.start(20);
        // The constructor returns once Exit is clicked, and the timer is stopped right after it.
        app::ProgramSession session({program()}, file);
        person.stop();
        // At least two ticks means both the wrong login and the Exit click happened.
        QVERIFY(attempt >= 2);
        QVERIFY(session.MainForm().isAborted());
        // Exit from the splash form ends the loop with 0 and prompts nothing.
        QCOMPARE(runUntilClosed(session), 0);
        QVERIFY(m_prompts.isEmpty());
    }

    void failedConnectionEndsTheProgram_data()
    {
        QTest::addColumn<bool>("debugConnection");
        QTest::newRow("wrong password") << false;
        // The debug keys are present but unused without the flag, so the wrong main password still
        // fails.
        QTest::newRow("debug connection unused without the flag") << true;
    }

    void failedConnectionEndsTheProgram()
    {
        QFETCH(bool, debugConnection);
        // No person timer is needed, because the connection fails before any login.
        const QString file = writeEditions(QStringLiteral("not-the-password"), debugConnection);

        app::ProgramSession session({program()}, file);
        // Exactly one prompt, the connection failure text, is raised.
        QCOMPARE(m_prompts.size(), 1);
        QCOMPARE(m_prompts.first().kind, QStringLiteral("plain"));
        QCOMPARE(m_prompts.first().text, app::connectionFailureText());
        QVERIFY(!session.MainData().MyConnection->isOpen());
        QVERIFY(session.MainForm().isAborted());
        QCOMPARE(session.MainForm().windowTitle(), QStringLiteral("exit"));
        // The keep-alive timer is not started after a failed connection.
        QVERIFY(!session.connectionStep().TimerKeepAlive()->isActive());

        // The first activation runs the Exit command: the window closes and
        // the message loop ends with 0, not through a program exit.
        QCOMPARE(runUntilClosed(session), 0);
        QVERIFY(!session.MainForm().isVisible());
        QCOMPARE(m_prompts.size(), 1);
    }

    void selectionTableFailureEndsTheProgram()
    {
        // The connection opens, but the user may not make userselection.
        const testing::DatabaseUser reader(*m_tdb, QStringLiteral("SELECT"));
        QVERIFY2(reader.error().isEmpty(), qPrintable(reader.error()));
        // reader lives until the end of the test, so its database user exists for the whole
        // session.
        app::ProgramSession session({program()}, writeEditions(reader, reader.password(), false));
        QCOMPARE(m_prompts.size(), 1);
        QCOMPARE(m_prompts.first().text, app::connectionFailureText());
        QVERIFY(session.MainForm().isAborted());
        QCOMPARE(runUntilClosed(session), 0);
        // The connection is closed again after the failure.
        QVERIFY(!session.MainData().MyConnection->isOpen());
    }
};

QTEST_MAIN(TestProgramStart)
#include "tst_programstart.moc"
