/*
 * Tests the step that opens the session's database connection. It covers how ConnectionChoice is
 * built from an edition's row and the general section, and how chooseConnection picks host, user
 * and password. It also covers the one failover after a failed attempt and the single failure
 * prompt with the exit that follows. After a successful open it checks the 30-second keep-alive
 * timer and the temporary userselection table, including rebuilding that table after a reconnect.
 * Network cases use a loopback port that refuses connections next to the real test server's port.
 * ScriptedPerson records prompts and turns exits into ProgramExit.
 */
#include "app/ConnectionStep.h"
#include "data/Connection.h"
#include "platform/Prompt.h"
#include "platform/SealedSecret.h"
#include "support/DatabaseUser.h"
#include "support/TestDatabase.h"

#include <QHostAddress>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using app::ConnectionChoice;
using app::ConnectionStep;

namespace {

/// A loopback port that refuses connections: bound, never listening.
class RefusedPort
{
public:
    // Binding to port 0 makes the kernel choose a free loopback port, which getsockname then reads
    // back. The socket never listens, so a connection to that port is refused instead of timing
    // out. If any call fails, m_port stays 0; the failover test checks for that.
    RefusedPort()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        socklen_t len = sizeof addr;
        if (m_fd >= 0 && ::bind(m_fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0
            && ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&addr), &len) == 0)
            m_port = ntohs(addr.sin_port);
    }
    ~RefusedPort()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // Not copyable, so the descriptor has one owner and is closed exactly once.
    RefusedPort(const RefusedPort &) = delete;
    RefusedPort &operator=(const RefusedPort &) = delete;
    int port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
};

/// Records the prompts shown; exits are thrown as ProgramExit.
struct ScriptedPerson {
    QList<platform::Prompt> seen;
    // Installs the answerer and the exit handler for the lifetime of the object. The destructor
    // removes both, so later tests go back to the defaults.
    ScriptedPerson()
    {
        platform::setAnswerer([this](const platform::Prompt &p) {
            seen << p;
            return 0;
        });
        platform::setExitHandler([](int code) { throw platform::ProgramExit(code); });
    }
    ~ScriptedPerson()
    {
        platform::setAnswerer({});
        platform::setExitHandler({});
    }
};

// Connects through the test server's local socket as the admin user, for tests that need a working
// connection but do not care how the host is chosen.
ConnectionChoice socketChoice(const testing::TestDatabase &tdb)
{
    ConnectionChoice c;
    c.dbServer = QStringLiteral("localhost");
    c.socket = testing::TestDatabase::socketPath();
    c.dbName = tdb.name();
    c.dbUser = testing::TestDatabase::adminUser();
    return c;
}

// Returns -1 when the statement fails or returns no row.
qint64 connectionId(data::Connection &c)
{
    auto r = c.run(QStringLiteral("SELECT CONNECTION_ID()"));
    return r.ok && r.query.next() ? r.query.value(0).toLongLong() : -1;
}

void killSession(const testing::TestDatabase &tdb, qint64 id)
{
    // KILL returns before the server has removed the session. The loop below polls PROCESSLIST up
    // to 500 times, 2 ms apart, so a later statement is certain to meet a dead connection.
    QCOMPARE(tdb.exec(QStringLiteral("KILL CONNECTION %1").arg(id)), QString());
    for (int i = 0; i < 500; ++i) {
        if (tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = ?"),
                       {id}).toInt() == 0)
            return;
        QThread::msleep(2);
    }
    QFAIL("the killed session did not go away");
}

void addProduct(const testing::TestDatabase &tdb, const QString &sku, int region, const QString &publish,
                int active, int stock)
{
    QVERIFY(tdb.insert(QStringLiteral("jos_vm_product"),
                       {{QStringLiteral("product_sku"), sku},
                        {QStringLiteral("country_id"), region},
                        {QStringLiteral("product_publish"), publish},
                        {QStringLiteral("active"), active},
                        {QStringLiteral("product_in_stock"), stock}}) > 0);
}

// Returns an empty map if the query fails, so a missing table shows up as a mismatch in QCOMPARE.
QMap<QString, qint64> selectionRows(data::Connection &c)
{
    QMap<QString, qint64> rows;
    auto r = c.run(QStringLiteral("SELECT sku, quantity FROM userselection"));
    while (r.ok && r.query.next())
        rows.insert(r.query.value(0).toString(), r.query.value(1).toLongLong());
    return rows;
}

} // namespace

/// Opening the session's connection: host choice, one failover, the failure
/// report, keep-alive and the temporary selection table.
class TestConnectionStep : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Seals with the key file set in initTestCase, the same one the code under test unseals with.
    static QByteArray sealed(const QByteArray &secret)
    {
        return platform::SealedSecret::seal(secret).toLatin1();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        qputenv("OVREL_KEY_FILE", m_dir.filePath("secret.key").toLocal8Bit());
    }

    void choiceFromEditionRow_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("debug");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("socket");
        QTest::addColumn<bool>("demo");
        QTest::addColumn<bool>("red");

        // An empty QString, which is what the row expects when no socket is configured.
        const QString none;
        // The edition's own row overrides the default row field by field. The host still comes
        // from the default section because ovrelshop names none.
        QTest::newRow("own row over the default row")
            << "ovrelshop" << false << "db.example" << 3306 << "kestolog_ovrel" << "ovrel" << "own-pw" << none
            << false << false;
        // gapshop has only a Title, so every connection field comes from the default row.
        QTest::newRow("partial row filled by the default row")
            << "gapshop" << false << "db.example" << 3306 << "kestolog_default" << "shop" << "default-pw" << none
            << false << false;
        QTest::newRow("code without a row") << "nosuchshop" << false << "db.example" << 3306 << "kestolog_default"
                                            << "shop" << "default-pw" << none << false << false;
        QTest::newRow("own host and port") << "secureshop" << false << "db.secure" << 443 << "kestolog_default"
                                           << "shop" << "default-pw" << none << false << false;
        // With DbPasswordScrambled set, the stored value is deciphered with the general section's
        // VigenereKey. The row lists the expected plain result.
        QTest::newRow("scrambled password deciphered")
            << "debugshop" << false << "db.example" << 3306 << "kestolog_default" << "shop" << "Hello, World!"
            << none << false << false;
        // With the debug flag and a DebugDbServer, the debug host, user and password replace the
        // normal ones and the window turns red. Database and port still come from the ordinary
        // rows.
        QTest::newRow("debug connection") << "debugshop" << true << "db.debug" << 3306 << "kestolog_default"
                                          << "tester" << "teSter" << none << false << true;
        // The debug flag alone changes nothing when the edition has no debug server.
        QTest::newRow("debug flag without debug connection")
            << "ovrelshop" << true << "db.example" << 3306 << "kestolog_ovrel" << "ovrel" << "own-pw" << none
            << false << false;
        QTest::newRow("local socket") << "localshop" << false << "localhost" << 3306 << "kestolog_default"
                                      << "shop" << "default-pw" << "/run/ovrel/mysqld.sock" << false << false;
        QTest::newRow("demonstration row") << "demo" << false << "db.example" << 3306 << "kestolog_default"
                                           << "shop" << "default-pw" << none << true << false;
    }

    void choiceFromEditionRow()
    {
        QFETCH(QString, code);
        QFETCH(bool, debug);
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(QString, database);
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, socket);
        QFETCH(bool, demo);
        QFETCH(bool, red);

        const QString path = m_dir.filePath("editions.ini");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The file is truncated and written again for every data row, with each secret freshly
        // sealed.
        f.write("[general]\nFallbackDbServer=fallback.example\nVigenereKey=" + sealed("B") + "\n"
                "[default]\nDbServer=db.example\nDbName=kestolog_default\nDbUser=shop\n"
                "DbPassword=" + sealed("default-pw") + "\n"
                "[ovrelshop]\nDbName=kestolog_ovrel\nDbUser=ovrel\nDbPassword=" + sealed("own-pw") + "\n"
                "[gapshop]\nTitle=Gap\n"
                "[secureshop]\nDbServer=db.secure\nDbPort=443\n"
                "[debugshop]\nDbPassword=" + sealed("Ifmmp, Xpsme!") + "\nDbPasswordScrambled=true\n"
                "DebugDbServer=db.debug\nDebugDbUser=tester\nDebugDbPassword=" + sealed("ufTufs") + "\n"
                "[localshop]\nDbServer=localhost\nDbSocket=/run/ovrel/mysqld.sock\n"
                "[demo]\nDemoDatabase=true\n");
        f.close();
        const app::EditionsLoad load = app::loadEditionSettings(path, code);
        // QVERIFY2 shows the loader's error text when the file cannot be used.
        QVERIFY2(load.ok(), qPrintable(load.error));

        const ConnectionChoice c = ConnectionChoice::from(load.row, load.general, debug);
        QCOMPARE(c.debug, debug);
        QCOMPARE(c.demoDatabase, demo);
        // FallbackDbServer always comes from the general section, whichever edition code is
        // chosen.
        QCOMPARE(c.fallbackDbServer, QStringLiteral("fallback.example"));
        const app::ChosenConnection chosen = app::chooseConnection(c);
        QCOMPARE(chosen.params.host, host);
        QCOMPARE(chosen.params.port, port);
        QCOMPARE(chosen.params.database, database);
        QCOMPARE(chosen.params.user, user);
        QCOMPARE(chosen.params.password, password);
        QCOMPARE(chosen.params.socket, socket);
        QCOMPARE(chosen.redWindow, red);
    }

    void hostChoice_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("adapter");
        QTest::addColumn<bool>("debug");
        QTest::addColumn<QString>("debugServer");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("red");

        // An empty prefix turns off the office test, so db.main is used.
        QTest::newRow("plain edition") << "" << "10.20.0.5" << false << "" << "db.main" << "shop" << false;
        QTest::newRow("office address") << "10.20." << "10.20.0.5" << false << "" << "db.inside" << "shop" << false;
        QTest::newRow("prefix in the middle") << "20.0" << "10.20.0.5" << false << "" << "db.inside" << "shop"
                                              << false;
        QTest::newRow("outside the office") << "10.20." << "192.168.1.4" << false << "" << "db.outside" << "shop"
                                            << false;
        // With a prefix set but no adapter address, the external host is used.
        QTest::newRow("no adapter") << "10.20." << "" << false << "" << "db.outside" << "shop" << false;
        QTest::newRow("debug without debug connection") << "" << "" << true << "" << "db.main" << "shop" << false;
        QTest::newRow("debug connection") << "" << "" << true << "db.debug" << "db.debug" << "tester" << true;
        // The debug connection takes precedence even when the office prefix matches.
        QTest::newRow("debug beats office") << "10.20." << "10.20.0.5" << true << "db.debug" << "db.debug"
                                            << "tester" << true;
        // A configured debug server is ignored while the debug flag is off.
        QTest::newRow("debug connection unused") << "" << "" << false << "db.debug" << "db.main" << "shop"
                                                 << false;
    }

    void hostChoice()
    {
        QFETCH(QString, prefix);
        QFETCH(QString, adapter);
        QFETCH(bool, debug);
        QFETCH(QString, debugServer);
        QFETCH(QString, host);
        QFETCH(QString, user);
        QFETCH(bool, red);

        ConnectionChoice c;
        c.dbServer = QStringLiteral("db.main");
        c.dbServerInternal = QStringLiteral("db.inside");
        c.dbServerExternal = QStringLiteral("db.outside");
        c.officeNetworkPrefix = prefix;
        c.adapterAddress = adapter;
        c.dbPort = 443;
        c.dbName = QStringLiteral("kestolog_ovrel");
        c.dbUser = QStringLiteral("shop");
        c.dbPassword = QStringLiteral("secret");
        c.debug = debug;
        c.debugDbServer = debugServer;
        c.debugDbUser = QStringLiteral("tester");
        c.debugDbPassword = QStringLiteral("debugsecret");

        const app::ChosenConnection chosen = app::chooseConnection(c);
        QCOMPARE(chosen.params.host, host);
        QCOMPARE(chosen.params.user, user);
        QCOMPARE(chosen.params.password, red ? QStringLiteral("debugsecret") : QStringLiteral("secret"));
        QCOMPARE(chosen.redWindow, red);
        // Database and port never change with the debug connection.
        QCOMPARE(chosen.params.database, QStringLiteral("kestolog_ovrel"));
        QCOMPARE(chosen.params.port, 443);
    }

    void adapterAddressIsAnOutsideIpv4Address()
    {
        const QString address = app::localAdapterAddress();
        // Skipped when no adapter is up, because an empty string is a valid answer.
        if (address.isEmpty())
            return;  // a machine without a running adapter
        const QHostAddress ip(address);
        QCOMPARE(ip.protocol(), QAbstractSocket::IPv4Protocol);
        QVERIFY(!ip.isLoopback());
    }

    void failover_data()
    {
        // Ports: REFUSED answers nothing, REAL is the test server.
        QTest::addColumn<QString>("server");
        // dbPort, securePort and standardPort are tokens: both REFUSED values map to the same
        // refused port, so a row where dbPort and securePort read REFUSED makes them equal by
        // number.
        QTest::addColumn<QString>("dbPort");
        QTest::addColumn<QString>("securePort");
        QTest::addColumn<QString>("standardPort");
        QTest::addColumn<QString>("fallback");
        QTest::addColumn<bool>("rightPassword");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<QStringList>("attempts");

        // dbPort equals the secure port, so the second attempt goes to the standard port on the
        // same host.
        QTest::newRow("secure port falls back to the standard port on the same host")
            << "127.0.0.1" << "REFUSED" << "REFUSED" << "REAL" << "127.0.0.2" << true << true
            << QStringList{"127.0.0.1:REFUSED", "127.0.0.1:REAL"};
        // dbPort equals the standard port and not the secure port, so the second attempt goes to
        // the fallback server on the secure port.
        QTest::newRow("other port falls back to the fallback server on the secure port")
            << "127.0.0.2" << "REFUSED" << "REAL" << "REFUSED" << "127.0.0.1" << true << true
            << QStringList{"127.0.0.2:REFUSED", "127.0.0.1:REAL"};
        // Both attempts fail on credentials, and there is never a third attempt, even though a
        // fallback server is named.
        QTest::newRow("no third attempt after the standard port")
            << "127.0.0.1" << "REFUSED" << "REFUSED" << "REAL" << "127.0.0.1" << false << false
            << QStringList{"127.0.0.1:REFUSED", "127.0.0.1:REAL"};
        QTest::newRow("fallback server refusing too")
            << "127.0.0.1" << "REFUSED" << "REAL" << "REFUSED" << "127.0.0.2" << true << false
            << QStringList{"127.0.0.1:REFUSED", "127.0.0.2:REAL"};
        // With every port real, only the password is wrong, and again exactly two attempts are
        // made.
        QTest::newRow("wrong credentials")
            << "127.0.0.1" << "REAL" << "REAL" << "REAL" << "127.0.0.1" << false << false
            << QStringList{"127.0.0.1:REAL", "127.0.0.1:REAL"};
    }

    void failover()
    {
        QFETCH(QString, server);
        QFETCH(QString, dbPort);
        QFETCH(QString, securePort);
        QFETCH(QString, standardPort);
        QFETCH(QString, fallback);
        QFETCH(bool, rightPassword);
        QFETCH(bool, opens);
        QFETCH(QStringList, attempts);

        testing::TestDatabase tdb;
        OVREL_REQUIRE_DB(tdb);
        // A database user created for this test, so the password can be right or wrong on purpose.
        testing::DatabaseUser user(tdb);
        QCOMPARE(user.error(), QString());
        RefusedPort refused;
        QVERIFY(refused.port() > 0);
        const int real = testing::TestDatabase::port();
        QVERIFY(real > 0);
        // Maps each token to a port number: the test server's port for REAL, the refused port
        // otherwise.
        const auto port = [&](const QString &token) {
            return token == QLatin1String("REAL") ? real : refused.port();
        };

        ConnectionChoice c;
        c.dbServer = server;
        c.fallbackDbServer = fallback;
        c.dbName = tdb.name();
        c.dbUser = user.name();
        c.dbPassword = rightPassword ? user.password() : QStringLiteral("wrong");
        c.dbPort = port(dbPort);
        c.securePort = port(securePort);
        c.standardPort = port(standardPort);
        // Turns the expected attempts into host:port with real numbers, the form in which
        // outcome.attempts reports them.
        for (QString &a : attempts)
            a.replace(QLatin1String("REFUSED"), QString::number(refused.port()))
                .replace(QLatin1String("REAL"), QString::number(real));

        ScriptedPerson person;
        data::Connection connection;
        ConnectionStep step(connection);
        const app::ConnectionOutcome outcome = step.run(c);
        QCOMPARE(outcome.attempts, attempts);
        QCOMPARE(outcome.open, opens);
        QCOMPARE(outcome.aborted, !opens);
        // The keep-alive timer runs only after a successful open.
        QCOMPARE(step.TimerKeepAlive()->isActive(), opens);
        if (opens) {
            QVERIFY(person.seen.isEmpty());
            QCOMPARE(outcome.statusText, QStringLiteral("A live connection to the database has been succesfully established..."));
            auto r = connection.run(QStringLiteral("SELECT CURRENT_USER()"));
            QVERIFY(r.ok && r.query.next());
            // CURRENT_USER() returns user@host, so the prefix check shows the session was opened
            // as the test user.
            QVERIFY(r.query.value(0).toString().startsWith(user.name() + QLatin1Char('@')));
            return;
        }
        // After a failure the status text stays at the attempting message.
        QCOMPARE(outcome.statusText, QStringLiteral("Attempting to make a connection to the database..."));
        // Exactly one plain prompt tells the user that the connection failed and that the
        // application will close.
        QCOMPARE(person.seen.size(), 1);
        QCOMPARE(person.seen.first().kind, QStringLiteral("plain"));
        QCOMPARE(person.seen.first().text,
                 QStringLiteral("Connection can NOT be made.\r"
                                "Please check if you have access to the internet first.\r"
                                "If you have internet access, outside access to port 3306 is probably closed.\r"
                                "Please ask your IT department for help.\r"
                                "\r"
                                "Application closing."));
        QCOMPARE(app::abortCaption(), QStringLiteral("exit"));
        int code = -1;
        // The exit handler throws, so the exit code of the aborted start can be read. It must be
        // 0.
        try {
            step.finishAbortedStart();
        } catch (const platform::ProgramExit &e) {
            code = e.code;
        }
        QCOMPARE(code, 0);
    }

    void statusText_data()
    {
        QTest::addColumn<bool>("demo");
        QTest::addColumn<QString>("text");
        QTest::newRow("edition") << false
            << "A live connection to the database has been succesfully established...";
        QTest::newRow("demonstration") << true
            << "A connection to the demonstration database has been succesfully established...";
    }

    void statusText()
    {
        QFETCH(bool, demo);
        QFETCH(QString, text);
        testing::TestDatabase tdb;
        OVREL_REQUIRE_DB(tdb);
        ConnectionChoice c = socketChoice(tdb);
        // demoDatabase only changes the status text. The connection itself is the same socket
        // connection.
        c.demoDatabase = demo;
        data::Connection connection;
        ConnectionStep step(connection);
        const app::ConnectionOutcome outcome = step.run(c);
        QVERIFY2(outcome.open, qPrintable(outcome.errorText));
        QCOMPARE(outcome.statusText, text);
        QVERIFY(!outcome.aborted);
        QVERIFY(!outcome.redWindow);
    }

    void userSelectionHoldsEachPublishedActiveSkuOnce()
    {
        testing::TestDatabase tdb;
        OVREL_REQUIRE_DB(tdb);
        // Region 2 of A-1 and E-5 repeats the SKU. E-5 is inactive in region 1 and active in
        // region 2.
        addProduct(tdb, QStringLiteral("A-1"), 1, QStringLiteral("Y"), 1, 5);
        addProduct(tdb, QStringLiteral("A-1"), 2, QStringLiteral("Y"), 1, 7);   // same SKU, other region
        addProduct(tdb, QStringLiteral("B-2"), 1, QStringLiteral("Y"), 1, 0);
        addProduct(tdb, QStringLiteral("C-3"), 1, QStringLiteral("N"), 1, 4);   // not published
        addProduct(tdb, QStringLiteral("D-4"), 1, QStringLiteral("Y"), 0, 4);   // inactive
        addProduct(tdb, QStringLiteral("E-5"), 1, QStringLiteral("Y"), 0, 4);
        addProduct(tdb, QStringLiteral("E-5"), 2, QStringLiteral("Y"), 1, 9);   // active in one region

        data::Connection connection;
        ConnectionStep step(connection);
        const app::ConnectionOutcome outcome = step.run(socketChoice(tdb));
        QVERIFY2(outcome.open, qPrintable(outcome.errorText));
        // Each published SKU that is active in at least one region appears once. Zero stock still
        // counts. Every quantity starts at 0, whatever the stock.
        const QMap<QString, qint64> expected{{QStringLiteral("A-1"), 0}, {QStringLiteral("B-2"), 0},
                                             {QStringLiteral("E-5"), 0}};
        QCOMPARE(selectionRows(connection), expected);

        // Temporary: another connection to the same database does not see it.
        QSqlDatabase other = tdb.openExtraConnection(QStringLiteral("other"));
        QVERIFY(other.isOpen());
        QSqlQuery q(other);
        QVERIFY(!q.exec(QStringLiteral("SELECT COUNT(*) FROM userselection")));
    }

    void selectionFailureIsAConnectionFailure()
    {
        testing::TestDatabase tdb;
        OVREL_REQUIRE_DB(tdb);
        // Without the product table the selection cannot be built.
        QCOMPARE(tdb.exec(QStringLiteral("DROP TABLE jos_vm_product")), QString());
        ScriptedPerson person;
        data::Connection connection;
        ConnectionStep step(connection);
        // The failure is handled like a failed connection: the start is aborted, the keep-alive
        // stays off and the usual failure text is shown.
        const app::ConnectionOutcome outcome = step.run(socketChoice(tdb));
        QVERIFY(outcome.aborted);
        QVERIFY(!step.TimerKeepAlive()->isActive());
        QCOMPARE(person.seen.size(), 1);
        QCOMPARE(person.seen.first().text, app::connectionFailureText());
    }

    void keepAliveRunsThroughTheConnection()
    {
        testing::TestDatabase tdb;
        OVREL_REQUIRE_DB(tdb);
        data::Connection connection;
        ConnectionStep step(connection);
        QVERIFY(!step.TimerKeepAlive()->isActive());
        QVERIFY(step.run(socketChoice(tdb)).open);
        QTimer *timer = step.TimerKeepAlive();
        QVERIFY(timer->isActive());
        QVERIFY(!timer->isSingleShot());
        // Repeats every 30000 ms for as long as the connection is open.
        QCOMPARE(timer->interval(), 30000);

        const qint64 before = connection.statementCount();
        // Called directly instead of waiting for the timer. It must run exactly one statement
        // through the connection and leave no error behind.
        step.TimerKeepAliveTimer();
        QCOMPARE(connection.statementCount(), before + 1);
        QVERIFY(connection.lastError().type() == QSqlError::NoError);
    }

    void userSelectionComesBackAfterAReconnect()
    {
        testing::TestDatabase tdb;
        OVREL_REQUIRE_DB(tdb);
        addProduct(tdb, QStringLiteral("A-1"), 1, QStringLiteral("Y"), 1, 5);
        data::Connection connection;
        ConnectionStep step(connection);
        QVERIFY(step.run(socketChoice(tdb)).open);
        // Sets the quantity to 3, so the check after the reconnect can tell a rebuilt table
        // (quantity 0) from one that survived.
        QVERIFY(connection.run(QStringLiteral("UPDATE userselection SET quantity = 3"), {},
                               data::StatementKind::Write).ok);

        // The keep-alive is the statement that meets the dropped connection.
        killSession(tdb, connectionId(connection));
        step.TimerKeepAliveTimer();
        // Exactly one loss is counted. The step reconnects, leaves no error and rebuilds
        // userselection, so A-1 is back at quantity 0.
        QCOMPARE(connection.connectionLost(), 1);
        QCOMPARE(connection.lastError().type(), QSqlError::NoError);
        const QMap<QString, qint64> expected{{QStringLiteral("A-1"), 0}};
        QCOMPARE(selectionRows(connection), expected);
    }
};

QTEST_MAIN(TestConnectionStep)
#include "tst_connectionstep.moc"
