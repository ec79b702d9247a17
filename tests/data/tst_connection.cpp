/*
 * Tests data::Connection against a test MySQL database: it counts the statements it sends, repairs
 * sessions killed from outside, and asks the person before reconnecting once its silent budget is
 * used up. Tests kill the connection's session through the test database's own handle, then check
 * three things: the reconnected signal, connectionLost(), and the prompts recorded by a
 * ScriptedPerson. ScriptedPerson replaces the global answerer and the exit handler, so a "No"
 * raises ProgramExit, which a test can catch instead of the process ending. SpareServer starts a
 * separate server that one test can freeze with SIGSTOP. Transaction tests cover what commit()
 * reports when the link dies at each step.
 */
#include "data/Connection.h"
#include "data/SessionState.h"
#include "platform/Prompt.h"
#include "support/TestConnection.h"
#include "support/TestDatabase.h"

#include <QSignalSpy>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <atomic>
#include <csignal>
#include <functional>
#include <thread>

using data::CommitOutcome;
using data::Connection;
using data::StatementKind;
using data::Transaction;

namespace {

// Returns the server's id for the session c currently uses, or -1 when the statement fails or
// yields no row. It goes through run(), so a dead link is repaired and counted here just as for
// any other statement.
qint64 connectionId(Connection &c)
{
    auto r = c.run(QStringLiteral("SELECT CONNECTION_ID()"));
    if (!r.ok)
        return -1;
    QSqlQuery q = std::move(r.query);
    return q.next() ? q.value(0).toLongLong() : -1;
}

/// Ends a session from outside, as a server restart or an administrator
/// would, and waits until the server has let it go.
void killSession(const testing::TestDatabase &tdb, qint64 id)
{
    // The kill goes through the test database's own handle, not the Connection under test, so it
    // does not depend on the code being checked.
    QSqlQuery q(tdb.db());
    QVERIFY2(q.exec(QStringLiteral("KILL CONNECTION %1").arg(id)), qPrintable(q.lastError().text()));
    // Polls up to 500 times with 2 ms pauses. QVERIFY2 and QFAIL return from this helper only: the
    // failure is recorded and the calling test goes on.
    for (int i = 0; i < 500; ++i) {
        if (tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = ?"),
                       {id}).toInt() == 0)
            return;
        QThread::msleep(2);
    }
    QFAIL("the killed session did not go away");
}

/// Records the prompts shown and answers them from a list (Yes = 0, No = 1).
struct ScriptedPerson {
    // Every prompt, in the order it was shown.
    QList<platform::Prompt> seen;
    // Consumed from the front; once empty, every further prompt gets 0 (Yes).
    QList<int> answers;
    std::function<void()> whileAsked;  ///< what the event loop of the box runs
    ScriptedPerson()
    {
        // The lambda captures this, so the object must outlive every prompt it answers. A second
        // ScriptedPerson would replace this answerer.
        platform::setAnswerer([this](const platform::Prompt &p) {
            seen << p;
            if (whileAsked)
                whileAsked();
            return answers.isEmpty() ? 0 : answers.takeFirst();
        });
        // Throwing turns a program exit into an exception, so a test can catch ProgramExit and
        // check its code while the test process keeps running.
        platform::setExitHandler([](int code) { throw platform::ProgramExit(code); });
    }
    ~ScriptedPerson()
    {
        // Cleared so that later tests never call into a destroyed object.
        platform::setAnswerer({});
        platform::setExitHandler({});
    }
};

/// A private server of its own in a temporary folder, stopped again at the
/// end (and woken first, should a test have left it stopped).
struct SpareServer {
    // QTemporaryDir removes the folder when it is destroyed. Members are destroyed after the
    // destructor body, so the stop script below still finds the folder.
    QTemporaryDir dir{QStringLiteral("/tmp/ovrel-spare-XXXXXX")};
    qint64 pid = 0;

    // Runs the db script's start step with OVREL_DB_VOLATILE=1 added to the inherited environment,
    // and waits up to 60 s. Returns false on a time-out, a non-zero exit, a missing pid file, or a
    // pid that does not parse; toLongLong gives 0 then, which fails the pid > 0 check.
    bool start()
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("OVREL_DB_VOLATILE"), QStringLiteral("1"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral("bash"), {QStringLiteral(OVREL_SOURCE_DIR "/scripts/db"), QStringLiteral("start"),
                                         dir.path()});
        if (!p.waitForFinished(60000) || p.exitCode() != 0)
            return false;
        QFile pidFile(dir.filePath(QStringLiteral("mysqld.pid")));
        if (!pidFile.open(QIODevice::ReadOnly))
            return false;
        pid = pidFile.readAll().trimmed().toLongLong();
        return pid > 0;
    }
    ~SpareServer()
    {
        // A stopped process cannot act on the stop request, so it is woken first. The pid > 0
        // guard skips this when start() never read a pid.
        if (pid > 0)
            ::kill(pid_t(pid), SIGCONT);
        QProcess::execute(QStringLiteral("bash"), {QStringLiteral(OVREL_SOURCE_DIR "/scripts/db"),
                                                   QStringLiteral("stop"), dir.path()});
    }
};

} // namespace

/// The one connection: every statement through run(), counted, and a
/// connection that the server drops repaired without applying a write twice.
class TestConnection : public QObject
{
    Q_OBJECT

private slots:
    // Compares canonical paths so that a symlink to a shared folder is caught as well.
    void serverKeepsItsTemporaryFilesToItself()
    {
        // Every starting server deletes the "#sql*" files of its temporary
        // folder: a shared one breaks the large queries of servers running beside it.
        testing::TestDatabase tdb;
        OVREL_REQUIRE_DB(tdb);
        const QString tmpdir = tdb.scalar(QStringLiteral("SELECT @@tmpdir")).toString();
        QVERIFY(!tmpdir.isEmpty());
        for (const QString &shared : {QDir::tempPath(), QStringLiteral("/tmp"), QStringLiteral("/var/tmp")})
            QVERIFY2(QDir(tmpdir).canonicalPath() != QDir(shared).canonicalPath(), qPrintable(tmpdir));
    }

    // Worked count: the first SELECT is +1; the bound INSERT is prepared and then executed, +2;
    // the failing SELECT still reaches the server, +1; that makes +4. The transaction adds begin,
    // insert and commit for +3, giving +7. Two rows are expected afterwards, Belgium and Spain.
    void statementCounterCountsRoundTrips()
    {
        testing::TestDatabase tdb;
        OVREL_REQUIRE_DB(tdb);
        Connection c;
        QVERIFY(testing::connectTo(c, tdb));
        const qint64 start = c.statementCount();
        QVERIFY(c.run(QStringLiteral("SELECT COUNT(*) FROM jos_country")).ok);
        QVERIFY(c.run(QStringLiteral("INSERT INTO jos_country (country_name) VALUES (:n)"),
                      {{QStringLiteral("n"), QStringLiteral("Belgium")}}, StatementKind::Write).ok);
        QVERIFY(!c.run(QStringLiteral("SELECT nonsense FROM jos_country")).ok);
        // Plain text one each; the bound insert prepared, then executed.
        QCOMPARE(c.statementCount(), start + 4);
        {
            Transaction t(c);  // begin, one insert, commit
            QVERIFY(c.run(QStringLiteral("INSERT INTO jos_country (country_name) VALUES ('Spain')"), {},
                          StatementKind::Write).ok);
            QCOMPARE(t.commit(), CommitOutcome::Stored);
        }
        QCOMPARE(c.statementCount(), start + 7);
        QCOMPARE(tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM jos_country")).toInt(), 2);
    }

    // A connection that was never opened is not treated as lost: it fails with a ConnectionError,
    // nothing is counted, and no prompt appears.
    void notOpenedFailsWithoutAsking()
    {
        ScriptedPerson person;
        Connection c;
        const auto r = c.run(QStringLiteral("SELECT 1"));
        QVERIFY(!r.ok);
        QCOMPARE(r.error.type(), QSqlError::ConnectionError);
        QVERIFY(person.seen.isEmpty());
        QCOMPARE(c.statementCount(), 0);
    }

    // 0 answers Yes and 1 answers No, matching ScriptedPerson's answers.
    void lostReadIsRepairedSilentlyTwentyTimes_data()
    {
        QTest::addColumn<bool>("answerYes");
        QTest::newRow("yes goes on") << true;
        QTest::newRow("no ends the program") << false;
    }

    void lostReadIsRepairedSilentlyTwentyTimes()
    {
        QFETCH(bool, answerYes);
        testing::TestDatabase tdb;
        OVREL_REQUIRE_DB(tdb);
        ScriptedPerson person;
        // Only one answer is queued, because only the loss after the silent budget should prompt.
        person.answers << (answerYes ? 0 : 1);
        Connection c;
        QVERIFY(testing::connectTo(c, tdb));
        QSignalSpy reconnects(&c, &Connection::reconnected);
        qint64 id = connectionId(c);
        // Each pass kills the current session. A new, different id proves a fresh session was
        // opened, and connectionLost() must climb by one each time.
        for (int i = 1; i <= Connection::SilentReconnects; ++i) {
            killSession(tdb, id);
            const qint64 next = connectionId(c);
            QVERIFY2(next > 0 && next != id, qPrintable(c.lastError().text()));
            id = next;
            QCOMPARE(c.connectionLost(), i);
        }
        QVERIFY(person.seen.isEmpty());
        QCOMPARE(reconnects.count(), Connection::SilentReconnects);

        // This loss exceeds the silent budget, so the next statement must prompt.
        killSession(tdb, id);
        // A keep-alive firing while the box is open fails quietly instead of
        // asking a second time.
        bool nestedOk = true;
        // Runs a statement while the prompt is open. It must fail rather than open a second
        // prompt; seen staying at size 1 confirms that.
        person.whileAsked = [&] { nestedOk = c.run(QStringLiteral("SELECT 1")).ok; };
        if (!answerYes) {
            int code = -1;
            try {
                // With No queued, the exit handler throws out of connectionId() before it can
                // return; the code caught must be 0.
                connectionId(c);
            } catch (const platform::ProgramExit &e) {
                code = e.code;
            }
            QCOMPARE(code, 0);
            QCOMPARE(person.seen.size(), 1);
            QCOMPARE(person.seen.first().kind, QStringLiteral("plainQuestion"));
            QCOMPARE(person.seen.first().text, QStringLiteral("Connection failed. Try to connect?"));
            return;
        }
        // Yes: the reconnect succeeds and connectionLost() is reset to 0, so the silent budget
        // starts over.
        id = connectionId(c);
        QVERIFY(id > 0);
        QVERIFY(!nestedOk);
        QCOMPARE(person.seen.size(), 1);
        QCOMPARE(person.seen.first().text, QStringLiteral("Connection failed. Try to connect?"));
        QCOMPARE(c.connectionLost(), 0);
        // The count starts again: the next loss passes silently.
        killSession(tdb, id);
        QVERIFY(connectionId(c) > 0);
        QCOMPARE(c.connectionLost(), 1);
        QCOMPARE(person.seen.size(), 1);
    }

    // Pointing the parameters at a missing socket makes the silent reconnect fail. The prompt
    // therefore comes at the first loss, not after the budget. The first answer, Yes, retries and
    // fails again; the second, No, exits with code 0 after two prompts.
    void failedReconnectAsksAtOnce()
    {
        testing::TestDatabase tdb;
        OVREL_REQUIRE_DB(tdb);
        ScriptedPerson person;
        person.answers << 0 << 1;  // Yes: try again; then No
        Connection c;
        QVERIFY(testing::connectTo(c, tdb));
        const qint64 id = connectionId(c);
        data::ConnectionParams gone = c.params();
        gone.socket = testing::TestDatabase::serverDir() + QStringLiteral("/no-such.sock");
        c.setParams(gone);
        killSession(tdb, id);
        int code = -1;
        try {
            connectionId(c);
        } catch (const platform::ProgramExit &e) {
            code = e.code;
        }
        QCOMPARE(code, 0);
        QCOMPARE(person.seen.size(), 2);
        QCOMPARE(person.seen.at(1).text, QStringLiteral("Connection failed. Try to connect?"));
    }

    // After a kill, the dead link is found before the SELECT is sent. The count grows by exactly
    // 2: one round trip restores the session settings, then the statement runs. The values read
    // back are the restored ones.
    void reconnectRestoresSessionSettings()
    {
        testing::TestDatabase tdb;
        OVREL_REQUIRE_DB(tdb);
        Connection c;
        QVERIFY(testing::connectTo(c, tdb));
        QSignalSpy reconnects(&c, &Connection::reconnected);
        killSession(tdb, connectionId(c));
        const qint64 before = c.statementCount();
        auto r = c.run(QStringLiteral("SELECT @@character_set_client, @@character_set_results, "
                                      "@@session.wsrep_sync_wait"));
        QVERIFY(r.ok);
        // The dead link is seen before anything is sent: the session
        // settings of the new one (causal reads on a cluster node among
        // them, in the same round trip), then the statement.
        QCOMPARE(c.statementCount(), before + 2);
        QVERIFY(r.query.next());
        QCOMPARE(r.query.value(0).toString(), QStringLiteral("utf8mb4"));
        QCOMPARE(r.query.value(1).toString(), QStringLiteral("utf8mb4"));
        QCOMPARE(r.query.value(2).toInt(), 1);
        QCOMPARE(reconnects.count(), 1);
    }

    // The lowercase flag, the inactive product and the second region of A are arranged so that the
    // expected selection is exactly one row, A.
    void newSessionIsSetUpBeforeTheScreensHear()
    {
        testing::TestDatabase tdb;
        OVREL_REQUIRE_DB(tdb);
        auto product = [&](const char *sku, int region, const char *publish, int active) {
            tdb.insert(QStringLiteral("jos_vm_product"),
                       {{"product_sku", sku}, {"country_id", region}, {"product_publish", publish},
                        {"active", active}, {"product_in_stock", 5}});
        };
        product("A", 1, "Y", 1);
        product("A", 2, "Y", 1);
        product("B", 1, "y", 1);  // another flag than published
        product("C", 1, "Y", 0);
        Connection c;
        QVERIFY(testing::connectTo(c, tdb));
        QVERIFY(data::makeUserSelection(c));
        // Registers the fill as the set-up for every new session. The quantity 3 written next
        // lives only in the old session.
        c.setSessionSetUp(data::makeUserSelection);
        QVERIFY(c.run(QStringLiteral("UPDATE userselection SET quantity = 3"), {}, StatementKind::Write));
        const auto settings = [&] {
            auto r = c.run(QStringLiteral("SELECT @@character_set_client, @@character_set_results, "
                                          "@@collation_connection, @@time_zone, @@sql_mode"));
            QStringList values;
            while (r.query.next())
                for (int i = 0; i < 5; ++i)
                    values << r.query.value(i).toString();
            return values;
        };
        const QStringList before = settings();
        QCOMPARE(before.mid(0, 2), QStringList({"utf8mb4", "utf8mb4"}));

        // What a screen finds when it hears of the new session.
        QStringList seen;
        // Stands in for a screen. The empty first entry means the table could be read; the rows
        // show what the new session already holds when reconnected is emitted.
        connect(&c, &Connection::reconnected, this, [&] {
            auto r = c.run(QStringLiteral("SELECT sku, quantity FROM userselection ORDER BY sku"));
            seen << (r.ok ? QString() : QStringLiteral("missing"));
            while (r.query.next())
                seen << r.query.value(0).toString() + u':' + r.query.value(1).toString();
        });
        // The next settings() call finds the loss and reconnects. The set-up runs and the signal
        // fires, with its slot querying, before the settings are read. The slot's single row "A:0"
        // shows the selection was rebuilt fresh, without the old quantity.
        killSession(tdb, connectionId(c));
        QCOMPARE(settings(), before);
        QCOMPARE(seen, QStringList({"", "A:0"}));
        QCOMPARE(c.connectionLost(), 1);
    }

    // Another session holds product A's row with FOR UPDATE, and this session may wait up to 2 s
    // for a lock. Finishing in under 1.5 s, still with A and B and a total quantity of 0, shows
    // the fill does not wait on that lock.
    void selectionFillIgnoresLockedProducts()
    {
        testing::TestDatabase tdb;
        OVREL_REQUIRE_DB(tdb);
        for (const char *sku : {"A", "B"})
            tdb.insert(QStringLiteral("jos_vm_product"), {{"product_sku", sku}, {"country_id", 1}, {"product_publish", "Y"},
                                                          {"active", 1}, {"product_in_stock", 5}});
        // Another workstation editing a product's stock.
        QSqlQuery editor(tdb.db());
        QVERIFY(editor.exec(QStringLiteral("START TRANSACTION")));
        QVERIFY(editor.exec(QStringLiteral("SELECT product_id FROM jos_vm_product WHERE product_sku = 'A' FOR UPDATE")));
        Connection c;
        QVERIFY(testing::connectTo(c, tdb));
        QVERIFY(c.run(QStringLiteral("SET SESSION innodb_lock_wait_timeout = 2")).ok);
        QElapsedTimer clock;
        clock.start();
        const bool made = data::makeUserSelection(c);
        const qint64 took = clock.elapsed();
        // Rolled back before any check can return early, so the editor's lock is released either
        // way.
        QVERIFY(editor.exec(QStringLiteral("ROLLBACK")));
        QVERIFY2(made, qPrintable(c.lastError().text()));
        QVERIFY2(took < 1500, qPrintable(QString::number(took)));
        auto r = c.run(QStringLiteral("SELECT GROUP_CONCAT(sku ORDER BY sku), SUM(quantity) FROM userselection"));
        QVERIFY(r.ok && r.query.next());
        QCOMPARE(r.query.value(0).toString(), QStringLiteral("A,B"));
        QCOMPARE(r.query.value(1).toInt(), 0);
    }

    void closedHandleIsReopened()
    {
        testing::TestDatabase tdb;
        OVREL_REQUIRE_DB(tdb);
        Connection c;
        QVERIFY(testing::connectTo(c, tdb));
        // Closing the underlying handle behind the Connection's back counts as a loss and is
        // repaired on the next run().
        c.database().close();
        QVERIFY(c.run(QStringLiteral("SELECT 1")).ok);
        QCOMPARE(c.connectionLost(), 1);
        // Closed by the program itself: stays closed.
        c.close();
        // After the program's own close(), run() fails and connectionLost() stays at 1: a
        // deliberate close is not a loss.
        QVERIFY(!c.run(QStringLiteral("SELECT 1")).ok);
        QCOMPARE(c.connectionLost(), 1);
    }

    // The kill happens before the insert is sent, so the insert is run on the new session. Exactly
    // one Peru row shows it was applied once.
    void writeFoundLostBeforeSendingIsAppliedOnce()
    {
        testing::TestDatabase tdb;
        OVREL_REQUIRE_DB(tdb);
        Connection c;
        QVERIFY(testing::connectTo(c, tdb));
        killSession(tdb, connectionId(c));
        const auto r = c.run(QStringLiteral("INSERT INTO jos_country (country_name) VALUES ('Peru')"), {},
                             StatementKind::Write);
        QVERIFY2(r.ok, qPrintable(r.error.text()));
        QCOMPARE(c.connectionLost(), 1);
        QCOMPARE(tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM jos_country WHERE country_name = 'Peru'")).toInt(), 1);
    }

    // The insert writes row n=1 and then sleeps on row n=2; the killer thread waits for the 'User
    // sleep' state and kills the session. MyISAM keeps row 1, so a repeated statement would leave
    // two rows with n=1.
    void writeLostAfterSendingIsNotRepeated()
    {
        testing::TestDatabase tdb;
        OVREL_REQUIRE_DB(tdb);
        // A table without rollback keeps what the statement wrote before the
        // link broke, so a repeat would show as a second row.
        QCOMPARE(tdb.exec(QStringLiteral("CREATE TABLE probe (n INT NOT NULL) ENGINE=MyISAM")), QString());
        Connection c;
        QVERIFY(testing::connectTo(c, tdb));
        const qint64 id = connectionId(c);

        std::atomic<bool> killed{false};
        const QString dbName = tdb.name();
        // The thread opens its own named connection because a QSqlDatabase may only be used in the
        // thread that created it. The inner scope destroys db before removeDatabase, so no handle
        // to that connection remains.
        std::thread killer([&] {
            const QString name = QStringLiteral("killer_") + dbName;
            {
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), name);
                db.setUserName(testing::TestDatabase::adminUser());
                db.setConnectOptions(QStringLiteral("UNIX_SOCKET=") + testing::TestDatabase::socketPath());
                if (db.open()) {
                    QSqlQuery q(db);
                    // Polls up to 2500 times, pausing 2 ms only when the session is not yet
                    // asleep, and stops once the kill succeeds.
                    for (int i = 0; i < 2500 && !killed; ++i) {
                        q.exec(QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST "
                                              "WHERE ID = %1 AND STATE = 'User sleep'").arg(id));
                        if (q.next() && q.value(0).toInt() > 0)
                            killed = q.exec(QStringLiteral("KILL CONNECTION %1").arg(id));
                        else
                            QThread::msleep(2);
                    }
                    db.close();
                }
            }
            QSqlDatabase::removeDatabase(name);
        });
        // SLEEP returns 0, so the second row would be 0 + 2 = 2 had it finished. The kill lands
        // during that sleep, after row 1 is stored.
        const auto r = c.run(QStringLiteral("INSERT INTO probe (n) SELECT IF(s.n = 2, SLEEP(10) + 2, s.n) "
                                            "FROM (SELECT 1 AS n UNION ALL SELECT 2) s"),
                             {}, StatementKind::Write);
        // Joined before the checks: the thread must finish setting killed, and a joinable
        // std::thread must not be destroyed.
        killer.join();
        QVERIFY(killed);
        QVERIFY(!r.ok);
        QVERIFY2(Connection::isConnectionLoss(r.error), qPrintable(r.error.text()));
        QCOMPARE(tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM probe WHERE n = 1")).toInt(), 1);
        // The connection itself was repaired for what comes next.
        QCOMPARE(c.connectionLost(), 1);
        QVERIFY(c.run(QStringLiteral("SELECT COUNT(*) FROM probe")).ok);
    }

    void transactionLosingItsConnectionStoresNothing_data()
    {
        QTest::addColumn<int>("killBefore");  // 1: second insert, 2: commit
        QTest::newRow("kill before the second statement") << 1;
        QTest::newRow("kill before commit") << 2;
    }

    // The session dies inside a Transaction, either after its first insert or just before commit.
    // Either way the first insert goes with the killed session and the table stays empty. The
    // connection then leaves the transaction state, clears transactionLost(), and takes the next
    // insert in autocommit, with one counted loss.
    void transactionLosingItsConnectionStoresNothing()
    {
        QFETCH(int, killBefore);
        testing::TestDatabase tdb;
        OVREL_REQUIRE_DB(tdb);
        Connection c;
        QVERIFY(testing::connectTo(c, tdb));
        const qint64 id = connectionId(c);
        const QString insert = QStringLiteral("INSERT INTO jos_country (country_name) VALUES (:n)");
        {
            Transaction t(c);
            QVERIFY(t.isActive());
            QVERIFY(c.run(insert, {{QStringLiteral("n"), QStringLiteral("first")}}, StatementKind::Write).ok);
            if (killBefore == 1) {
                killSession(tdb, id);
                const auto second = c.run(insert, {{QStringLiteral("n"), QStringLiteral("second")}},
                                          StatementKind::Write);
                QVERIFY(!second.ok);
                QVERIFY(Connection::isConnectionLoss(second.error));
                QVERIFY(c.transactionLost());
                // Later statements of the unit must not land on the new
                // connection in autocommit mode.
                const qint64 before = c.statementCount();
                // The count stays unchanged: after the loss, statements of the lost unit fail
                // without reaching the server, so none runs in autocommit on the new link.
                QVERIFY(!c.run(insert, {{QStringLiteral("n"), QStringLiteral("third")}},
                               StatementKind::Write).ok);
                QVERIFY(!c.run(QStringLiteral("SELECT 1")).ok);
                QCOMPARE(c.statementCount(), before);
                QCOMPARE(t.commit(), CommitOutcome::NotStored);
            } else {
                // The client cannot tell a link that died before COMMIT
                // from one that died while the server stored it.
                killSession(tdb, id);
                QCOMPARE(t.commit(), CommitOutcome::Unknown);
            }
        }
        QCOMPARE(tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM jos_country")).toInt(), 0);
        QVERIFY(!c.inTransaction());
        QVERIFY(!c.transactionLost());
        // The connection goes on for the next unit.
        QVERIFY(c.run(insert, {{QStringLiteral("n"), QStringLiteral("after")}}, StatementKind::Write).ok);
        QCOMPARE(tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM jos_country")).toInt(), 1);
        QCOMPARE(c.connectionLost(), 1);
    }

    // The session is dead before the Transaction begins, so the begin finds the loss, reconnects,
    // and the whole unit runs on the new session and is stored.
    void transactionBegunOnLostConnectionStartsOnTheNewOne()
    {
        testing::TestDatabase tdb;
        OVREL_REQUIRE_DB(tdb);
        Connection c;
        QVERIFY(testing::connectTo(c, tdb));
        killSession(tdb, connectionId(c));
        {
            Transaction t(c);
            QVERIFY(t.isActive());
            QVERIFY(c.run(QStringLiteral("INSERT INTO jos_country (country_name) VALUES ('x')"), {},
                          StatementKind::Write).ok);
            QCOMPARE(t.commit(), CommitOutcome::Stored);
        }
        QCOMPARE(c.connectionLost(), 1);
        QCOMPARE(tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM jos_country")).toInt(), 1);
    }

    // SIGSTOP freezes the server without closing the socket, so only the 2 s time-outs can detect
    // the loss. The statement waits its read time-out, then a silent reconnect waits its connect
    // time-out, then the prompt comes. whileAsked wakes the server so that the retry after Yes
    // works. The bounds are 2 s to 12 s.
    void frozenServerTurnsIntoTheLostConnectionQuestion()
    {
        // A server that stops answering without closing the link: its own,
        // so that stopping it holds up no other test.
        SpareServer server;
        QVERIFY(server.start());
        ScriptedPerson person;
        Connection c;
        data::ConnectionParams params;
        params.socket = server.dir.filePath(QStringLiteral("mysqld.sock"));
        params.user = testing::TestDatabase::adminUser();
        params.connectTimeout = 2;
        params.readWriteTimeout = 2;
        c.setParams(params);
        QVERIFY(c.open());
        QVERIFY(c.run(QStringLiteral("SELECT 1")).ok);

        // kill() returns 0 on success. If the test stops early, SpareServer's destructor sends
        // SIGCONT.
        QCOMPARE(::kill(pid_t(server.pid), SIGSTOP), 0);
        // The question comes once the statement and one silent reconnect have
        // each waited their time-out; the server wakes while it is asked.
        person.answers << 0;
        person.whileAsked = [&] { ::kill(pid_t(server.pid), SIGCONT); };
        QElapsedTimer clock;
        clock.start();
        auto r = c.run(QStringLiteral("SELECT COUNT(*) FROM information_schema.SCHEMATA"));
        const qint64 waited = clock.elapsed();
        QVERIFY2(r.ok, qPrintable(r.error.text()));
        QCOMPARE(person.seen.size(), 1);
        QCOMPARE(person.seen.first().text, QStringLiteral("Connection failed. Try to connect?"));
        QVERIFY2(waited >= 2000 && waited < 12000, qPrintable(QString::number(waited)));
        QCOMPARE(c.connectionLost(), 0);
        // Working again after the answer.
        QVERIFY(c.run(QStringLiteral("SELECT 1")).ok);
    }

    // The inner Transaction leaves its scope without commit() and rolls back. That fails the whole
    // unit: the outer commit reports NotStored, and neither row remains.
    void innerRollbackFailsTheWholeUnit()
    {
        testing::TestDatabase tdb;
        OVREL_REQUIRE_DB(tdb);
        Connection c;
        QVERIFY(testing::connectTo(c, tdb));
        {
            Transaction outer(c);
            QVERIFY(c.run(QStringLiteral("INSERT INTO jos_country (country_name) VALUES ('a')"), {},
                          StatementKind::Write).ok);
            {
                Transaction inner(c);
                QVERIFY(c.run(QStringLiteral("INSERT INTO jos_country (country_name) VALUES ('b')"), {},
                              StatementKind::Write).ok);
            }  // rolled back
            QCOMPARE(outer.commit(), CommitOutcome::NotStored);
        }
        QCOMPARE(tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM jos_country")).toInt(), 0);
    }
};

// Builds main() with a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(TestConnection)
#include "tst_connection.moc"
