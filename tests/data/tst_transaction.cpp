/*
 * Tests that a unit of work under `Transaction` stores all of its statements or none of them. Each
 * test builds a fresh `TestDatabase`, connects a `Connection` and runs statements inside a scoped
 * `Transaction`. The tests force a failure in several ways: a refused statement, a deadlock with a
 * second session on its own thread, a statement ended by the server, a refused BEGIN, or a COMMIT
 * whose reply a `StallingRelay` holds back. After each failure they check that later statements of
 * the unit are refused without reaching the server (`statementCount` stays the same), what
 * `commit()` reports, and which rows were left behind.
 */
#include "data/Connection.h"
#include "support/DatabaseUser.h"
#include "support/StallingRelay.h"
#include "support/TestConnection.h"
#include "support/TestDatabase.h"

#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

using data::CommitOutcome;
using data::Connection;
using data::StatementKind;
using data::Transaction;

namespace {

// Gives the server's id for the session behind `c`, or -1 when the query fails or returns no row;
// the tests use it to find that session in the process list or to kill it.
qint64 connectionId(Connection &c)
{
    auto r = c.run(QStringLiteral("SELECT CONNECTION_ID()"));
    return r.ok && r.query.next() ? r.query.value(0).toLongLong() : -1;
}

/// Waits (bounded) until `condition` holds; false when it never did.
/// Waits by the clock, not by a count of tries: on a loaded machine a try
/// takes far longer than its pause. Well inside the server's 50 s lock wait.
bool waitFor(const std::function<bool()> &condition)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 30000) {
        if (condition())
            return true;
        QThread::msleep(2);
    }
    // One last check after the 30 s ran out, so a condition that became true during the final
    // pause still counts.
    return condition();
}

int countries(const testing::TestDatabase &tdb)
{
    // Every unit in these tests inserts into this table, so the count shows whether a unit's
    // writes survived.
    return tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM jos_country")).toInt();
}

} // namespace

/// A unit of work is whole or nothing: a failed statement, a failed BEGIN or
/// a deadlock fails all of it, and a commit whose reply is lost says so.
class TestTransaction : public QObject
{
    Q_OBJECT

private slots:
    void failedStatementFailsTheWholeUnit_data()
    {
        // The statement that fails inside the unit, and the native server code the unit must keep
        // reporting afterwards.
        QTest::addColumn<QString>("failing");
        QTest::addColumn<QString>("errorCode");
        QTest::newRow("refused at execution (duplicate key)")
            << QStringLiteral("INSERT INTO jos_country (country_id, country_name) VALUES (7, 'again')")
            << QStringLiteral("1062");
        // Fails before it runs, which shows that a statement refused at preparation also ends the
        // unit.
        QTest::newRow("refused at preparation (unknown column)")
            << QStringLiteral("SELECT nonsense FROM jos_country") << QStringLiteral("1054");
    }

    void failedStatementFailsTheWholeUnit()
    {
        QFETCH(QString, failing);
        QFETCH(QString, errorCode);
        testing::TestDatabase tdb;
        OVREL_REQUIRE_DB(tdb);
        Connection c;
        QVERIFY(testing::connectTo(c, tdb));
        const QString insert = QStringLiteral("INSERT INTO jos_country (country_id, country_name) VALUES (:id, :n)");
        {
            Transaction t(c);
            QVERIFY(c.run(insert, {{QStringLiteral("id"), 7}, {QStringLiteral("n"), QStringLiteral("first")}},
                          StatementKind::Write).ok);
            // Runs inside the unit that already holds the id 7 row.
            const auto failed = c.run(failing, {}, StatementKind::Write);
            QVERIFY(!failed.ok);
            QCOMPARE(failed.error.nativeErrorCode(), errorCode);
            // The failed statement alone ends the unit; the test does not call any rollback.
            QVERIFY(!t.isActive());
            // Later statements of the unit are refused without being sent.
            const qint64 sent = c.statementCount();
            const auto later = c.run(insert, {{QStringLiteral("id"), 8}, {QStringLiteral("n"), QStringLiteral("later")}},
                                     StatementKind::Write);
            QVERIFY(!later.ok);
            // A refused later statement carries the code of the statement that ended the unit, not
            // an error of its own.
            QCOMPARE(later.error.nativeErrorCode(), errorCode);
            // An unchanged count proves the refused insert never went to the server.
            QCOMPARE(c.statementCount(), sent);
            // The unit cannot be committed once a statement in it has failed, and `lastError`
            // still gives the original cause afterwards.
            QCOMPARE(t.commit(), CommitOutcome::NotStored);
            QCOMPARE(c.lastError().nativeErrorCode(), errorCode);
        }
        // Zero rows: the id 7 insert that succeeded went away with the rest of the unit.
        QCOMPARE(countries(tdb), 0);
        // The next unit starts whole.
        {
            Transaction t(c);
            QVERIFY(c.run(insert, {{QStringLiteral("id"), 9}, {QStringLiteral("n"), QStringLiteral("next")}},
                          StatementKind::Write).ok);
            // Id 9 is stored, so the failure did not leave the connection stuck in a broken unit.
            QCOMPARE(t.commit(), CommitOutcome::Stored);
        }
        QCOMPARE(countries(tdb), 1);
    }

    void deadlockFailsTheWholeUnit()
    {
        testing::TestDatabase tdb;
        OVREL_REQUIRE_DB(tdb);
        // Both rows start at 0, so the final sum of `n` shows which session's updates were kept.
        QCOMPARE(tdb.exec(QStringLiteral("CREATE TABLE lockprobe (id INT PRIMARY KEY, n INT NOT NULL) ENGINE=InnoDB")),
                 QString());
        QCOMPARE(tdb.exec(QStringLiteral("INSERT INTO lockprobe VALUES (1, 0), (2, 0)")), QString());
        // A filler table that the other session loads with 50 rows, which makes its transaction
        // the larger of the two.
        QCOMPARE(tdb.exec(QStringLiteral("CREATE TABLE weight (n INT NOT NULL) ENGINE=InnoDB")), QString());
        Connection c;
        QVERIFY(testing::connectTo(c, tdb));

        std::atomic<qint64> otherId{0};
        std::atomic<bool> otherStored{false};
        std::mutex failureLock;
        // Holds the other thread's progress or first error for the failure message. The mutex
        // guards it because the main thread reads it while the other thread writes it.
        QString otherFailure = QStringLiteral("no session");
        std::thread other;
        // A failed check leaves the unit's scope first, which frees the other session.
        struct Joiner {
            std::thread &thread;
            // Runs on every way out of the test, including an early return from a failed QVERIFY,
            // so the thread is never left joinable when `std::thread` is destroyed.
            ~Joiner()
            {
                if (thread.joinable())
                    thread.join();
            }
        } joiner{other};
        {
            Transaction t(c);
            QVERIFY(c.run(QStringLiteral("INSERT INTO jos_country (country_name) VALUES ('mine')"), {},
                          StatementKind::Write).ok);
            // This unit now holds the lock on row 1.
            QVERIFY(c.run(QStringLiteral("UPDATE lockprobe SET n = 10 WHERE id = 1"), {}, StatementKind::Write).ok);

            // A second program, heavier in changed rows so that the server
            // picks this unit as the deadlock's victim, locks row 2 and then
            // waits for row 1.
            other = std::thread([&] {
                withOwnConnection(tdb, QStringLiteral("other"), [&](QSqlDatabase &db) {
                    QSqlQuery q(db);
                    QString failure;
                    // The statements run in order. Only the first error is kept, because later
                    // statements fail as a result of it.
                    for (const char *sql : {"START TRANSACTION", "INSERT INTO weight SELECT seq FROM seq_1_to_50",
                                            "UPDATE lockprobe SET n = 20 WHERE id = 2", "SELECT CONNECTION_ID()"}) {
                        if (!q.exec(QString::fromLatin1(sql)) && failure.isEmpty())
                            failure = QString::fromLatin1(sql) + QStringLiteral(": ") + q.lastError().text();
                    }
                    // Reads the result of the last exec, `SELECT CONNECTION_ID()`. It stays 0 when
                    // that query gives no row, so the wait below keeps polling.
                    const qint64 id = q.next() ? q.value(0).toLongLong() : 0;
                    {
                        const std::lock_guard<std::mutex> hold(failureLock);
                        // "not waiting" means every step succeeded, so a failed wait means the
                        // session was never seen blocked on row 1.
                        otherFailure = failure.isEmpty() ? QStringLiteral("not waiting") : failure;
                    }
                    otherId = id;
                    // Blocks on row 1, which this unit holds. It goes on only after the server
                    // picks this unit as the victim and undoes it.
                    const bool updated = q.exec(QStringLiteral("UPDATE lockprobe SET n = 20 WHERE id = 1"));
                    otherStored = updated && q.exec(QStringLiteral("COMMIT"));
                });
            });
            // The process list, not the transaction table: the server refreshes
            // that only after 0.1 s without a reader, which tests polling it
            // side by side never leave it. An update of one row by its key that
            // has run a while is waiting for the lock.
            const bool otherWaits = waitFor([&] {
                return otherId != 0
                    && tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST "
                                                 "WHERE ID = ? AND INFO LIKE 'UPDATE lockprobe%' AND TIME_MS > 200"),
                                  {qint64(otherId)}).toInt() == 1;
            });
            const QString otherState = [&] {
                const std::lock_guard<std::mutex> hold(failureLock);
                return otherFailure;
            }();
            QVERIFY2(otherWaits, qPrintable(otherState));

            // Row 2 is held by the other session, which is itself waiting for row 1, so this
            // update closes the cycle and the server reports deadlock code 1213.
            const auto deadlocked = c.run(QStringLiteral("UPDATE lockprobe SET n = 10 WHERE id = 2"), {},
                                          StatementKind::Write);
            QVERIFY(!deadlocked.ok);
            QCOMPARE(deadlocked.error.nativeErrorCode(), QStringLiteral("1213"));
            // The code stays the same, but the server's "Deadlock…" text must have been swapped
            // for the connection's plain wording.
            QVERIFY2(!deadlocked.error.text().contains(QLatin1String("Deadlock")), qPrintable(deadlocked.error.text()));
            // The server undid the unit; a later statement must not store
            // on its own.
            const qint64 sent = c.statementCount();
            QVERIFY(!c.run(QStringLiteral("INSERT INTO jos_country (country_name) VALUES ('after')"), {},
                           StatementKind::Write).ok);
            QCOMPARE(c.statementCount(), sent);
            QCOMPARE(t.commit(), CommitOutcome::NotStored);
        }
        other.join();
        // The other session's two updates and its commit went through once this unit was undone.
        QVERIFY(otherStored);
        QCOMPARE(countries(tdb), 0);
        // Only the other session's values are left, 20 + 20 = 40; this unit's 10 on row 1 was
        // rolled back.
        QCOMPARE(tdb.scalar(QStringLiteral("SELECT SUM(n) FROM lockprobe")).toInt(), 40);
    }

    void unitEndedByTheServerFailsWhole_data()
    {
        QTest::addColumn<bool>("deadlock");
        QTest::addColumn<QString>("step");
        QTest::addColumn<int>("otherSum");
        // A procedure that catches the deadlock answers OK, but the deadlock
        // has ended the unit's transaction, as a cluster node's abort does.
        QTest::newRow("deadlock caught inside the statement") << true << QStringLiteral("CALL probe_step()") << 40;
        QTest::newRow("waiting statement killed (KILL QUERY)")
            << false << QStringLiteral("UPDATE lockprobe SET n = 10 WHERE id = 2") << 20;
    }

    /// Another session ends the unit's transaction while its second statement
    /// waits: nothing of the unit stays, its later statements do not run on
    /// their own, and the caller hears that it failed.
    void unitEndedByTheServerFailsWhole()
    {
        QFETCH(bool, deadlock);
        QFETCH(QString, step);
        QFETCH(int, otherSum);
        testing::TestDatabase tdb;
        OVREL_REQUIRE_DB(tdb);
        QCOMPARE(tdb.exec(QStringLiteral("CREATE TABLE lockprobe (id INT PRIMARY KEY, n INT NOT NULL) ENGINE=InnoDB")),
                 QString());
        QCOMPARE(tdb.exec(QStringLiteral("INSERT INTO lockprobe VALUES (1, 0), (2, 0)")), QString());
        QCOMPARE(tdb.exec(QStringLiteral("CREATE TABLE weight (n INT NOT NULL) ENGINE=InnoDB")), QString());
        // The empty handler swallows any SQL error inside the procedure, so `CALL` reports success
        // even when its update was the deadlock's victim.
        QCOMPARE(tdb.exec(QStringLiteral("CREATE PROCEDURE probe_step() BEGIN "
                                         "DECLARE CONTINUE HANDLER FOR SQLEXCEPTION BEGIN END; "
                                         "UPDATE lockprobe SET n = 10 WHERE id = 2; END")),
                 QString());
        Connection c;
        QVERIFY(testing::connectTo(c, tdb));
        // Used by the killer thread to find this session in the process list and to target it with
        // KILL QUERY.
        const qint64 mine = connectionId(c);
        QVERIFY(mine > 0);

        std::atomic<qint64> otherId{0};
        std::atomic<bool> release{false};
        std::atomic<bool> otherStored{false};
        std::thread other;
        std::thread killer;
        struct Joiner {
            std::thread &a;
            std::thread &b;
            std::atomic<bool> &release;
            ~Joiner()
            {
                // Set before joining: without it the other thread in the kill row would loop
                // forever, and the killer's wait would run its full 30 s.
                release = true;
                for (std::thread *t : {&a, &b})
                    if (t->joinable())
                        t->join();
            }
        } joiner{other, killer, release};
        {
            Transaction t(c);
            QVERIFY(c.run(QStringLiteral("INSERT INTO jos_country (country_name) VALUES ('mine')"), {},
                          StatementKind::Write).ok);
            QVERIFY(c.run(QStringLiteral("UPDATE lockprobe SET n = 10 WHERE id = 1"), {}, StatementKind::Write).ok);

            // The other program, heavier in changed rows so that the server
            // picks this unit as a deadlock's victim, holds row 2; for the
            // deadlock it then waits for row 1.
            other = std::thread([&] {
                withOwnConnection(tdb, QStringLiteral("other"), [&](QSqlDatabase &db) {
                    QSqlQuery q(db);
                    for (const char *sql : {"START TRANSACTION", "INSERT INTO weight SELECT seq FROM seq_1_to_50",
                                            "UPDATE lockprobe SET n = 20 WHERE id = 2", "SELECT CONNECTION_ID()"})
                        q.exec(QString::fromLatin1(sql));
                    // Gives -1 when the id query returned no row; the main thread waits for any
                    // non-zero value and then fails on -1.
                    otherId = q.next() ? q.value(0).toLongLong() : -1;
                    if (deadlock) {
                        q.exec(QStringLiteral("UPDATE lockprobe SET n = 20 WHERE id = 1"));
                    } else {
                        // In the kill row this session keeps row 2 locked until the main thread
                        // has finished its waiting statement.
                        while (!release)
                            QThread::msleep(5);
                    }
                    otherStored = q.exec(QStringLiteral("COMMIT"));
                });
            });
            // Waits until the other session has taken row 2, so the next step of this unit is sure
            // to block.
            QVERIFY(waitFor([&] { return otherId != 0; }));
            QVERIFY(otherId > 0);
            if (deadlock) {
                QVERIFY(waitFor([&] {
                    // Makes sure the other session is already blocked on row 1 before this unit
                    // asks for row 2, so a deadlock is certain.
                    return tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = ? "
                                                     "AND INFO LIKE 'UPDATE lockprobe%' AND TIME_MS > 200"),
                                      {qint64(otherId)}).toInt() == 1;
                }));
            } else {
                killer = std::thread([&] {
                    withOwnConnection(tdb, QStringLiteral("killer"), [&](QSqlDatabase &db) {
                        QSqlQuery q(db);
                        const bool waits = waitFor([&] {
                            // Stops polling once the main thread's step has returned.
                            if (release)
                                return true;
                            // The id goes into the SQL text through `arg` because this query is
                            // executed directly, without bound values.
                            q.exec(QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = %1 "
                                                  "AND INFO LIKE 'UPDATE lockprobe%' AND TIME_MS > 200")
                                       .arg(mine));
                            return q.next() && q.value(0).toInt() == 1;
                        });
                        // Kills only a statement that was seen waiting and is still running. A
                        // kill that came after `release` could hit a later statement of this
                        // session instead.
                        if (waits && !release)
                            q.exec(QStringLiteral("KILL QUERY %1").arg(mine));
                    });
                });
            }

            // In the deadlock row the CALL returns OK, yet the unit must still fail, which checks
            // that the connection sees that its transaction ended.
            const auto ended = c.run(step, {}, StatementKind::Write);
            // Lets the other session commit in the kill row and stops the killer from killing
            // anything after this point.
            release = true;
            QVERIFY(!ended.ok);
            QVERIFY(!t.isActive());
            // The connection tracks that the server ended its transaction, even when the statement
            // itself reported success.
            QVERIFY(c.transactionLost());
            // Nothing more of the unit is sent, so nothing runs on its own.
            const qint64 sent = c.statementCount();
            QVERIFY(!c.run(QStringLiteral("INSERT INTO jos_country (country_name) VALUES ('after')"), {},
                           StatementKind::Write).ok);
            QCOMPARE(c.statementCount(), sent);
            QCOMPARE(t.commit(), CommitOutcome::NotStored);
        }
        other.join();
        if (killer.joinable())
            killer.join();
        QVERIFY(otherStored);
        QCOMPARE(countries(tdb), 0);
        // The unit's insert is gone in both rows; only the other session's changes remain.
        QCOMPARE(tdb.scalar(QStringLiteral("SELECT SUM(n) FROM lockprobe")).toInt(), otherSum);
        // The connection serves the next unit.
        {
            Transaction t(c);
            QVERIFY(c.run(QStringLiteral("INSERT INTO jos_country (country_name) VALUES ('next')"), {},
                          StatementKind::Write).ok);
            QCOMPARE(t.commit(), CommitOutcome::Stored);
        }
        QCOMPARE(countries(tdb), 1);
    }

    void clusterRefusalsInPlainWords_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("serverText");
        // Whether the connection treats the code like a lost connection.
        QTest::addColumn<bool>("waitedFor");  // as a lost connection
        // Whether the server's text is replaced by plainer wording.
        QTest::addColumn<bool>("plain");
        QTest::newRow("node not ready") << "1047" << "WSREP has not yet prepared node for application use" << true << true;
        QTest::newRow("node cut off") << "1180" << "WSREP: node is not in a primary component" << true << true;
        QTest::newRow("aborted for a conflicting write") << "1213"
                                                         << "Deadlock found when trying to get lock; try restarting "
                                                            "transaction" << false << true;
        QTest::newRow("other refusal") << "1062" << "Duplicate entry '7' for key 'PRIMARY'" << false << false;
    }

    void clusterRefusalsInPlainWords()
    {
        QFETCH(QString, code);
        QFETCH(QString, serverText);
        QFETCH(bool, waitedFor);
        QFETCH(bool, plain);
        // The error is built by hand with the server text as its database text, so no database is
        // needed.
        const QSqlError raw(QStringLiteral("Unable to execute statement"), serverText, QSqlError::StatementError, code);
        QCOMPARE(Connection::isConnectionLoss(raw), waitedFor);
        const QSqlError told = Connection::plainError(raw);
        QCOMPARE(told.nativeErrorCode(), code);
        // For the three cluster-related codes the server's text must be gone from the message. The
        // unrelated duplicate-key error keeps it.
        QCOMPARE(told.text().contains(serverText), !plain);
        // The rewriting must not change how the error is classified.
        QCOMPARE(Connection::isConnectionLoss(told), waitedFor);
    }

    void failedBeginRunsNothing()
    {
        testing::TestDatabase tdb;
        OVREL_REQUIRE_DB(tdb);
        Connection c;
        QVERIFY(testing::connectTo(c, tdb));
        // A session inside a global transaction refuses START TRANSACTION.
        QVERIFY(c.run(QStringLiteral("XA START 'probe'"), {}, StatementKind::Write).ok);
        {
            Transaction t(c);
            // The BEGIN was refused, so the unit is inactive from the start and no statement in it
            // may run.
            QVERIFY(!t.isActive());
            QVERIFY(c.transactionLost());
            const qint64 sent = c.statementCount();
            QVERIFY(!c.run(QStringLiteral("INSERT INTO jos_country (country_name) VALUES ('x')"), {},
                           StatementKind::Write).ok);
            QCOMPARE(c.statementCount(), sent);
            QCOMPARE(t.commit(), CommitOutcome::NotStored);
        }
        // Ends and rolls back the global transaction so that the session ends clean; the count
        // then confirms nothing was stored.
        QVERIFY(c.run(QStringLiteral("XA END 'probe'"), {}, StatementKind::Write).ok);
        QVERIFY(c.run(QStringLiteral("XA ROLLBACK 'probe'"), {}, StatementKind::Write).ok);
        QCOMPARE(countries(tdb), 0);
    }

    void lostCommitReplyIsUnknown_data()
    {
        QTest::addColumn<bool>("killFirst");
        QTest::addColumn<int>("storedRows");
        // The relay runs the kill before it forwards COMMIT, so the server never commits and no
        // row is stored.
        QTest::newRow("session killed while COMMIT is on its way") << true << 0;
        // The relay drops the server's reply to COMMIT, so the row is stored but the client never
        // hears it.
        QTest::newRow("reply lost after the server stored it") << false << 1;
    }

    void lostCommitReplyIsUnknown()
    {
        QFETCH(bool, killFirst);
        QFETCH(int, storedRows);
        testing::TestDatabase tdb;
        OVREL_REQUIRE_DB(tdb);
        testing::DatabaseUser user(tdb);
        QCOMPARE(user.error(), QString());

        std::atomic<qint64> sessionId{0};
        std::atomic<bool> killed{false};
        testing::StallingRelay relay(
            testing::TestDatabase::port(), QByteArrayLiteral("COMMIT"),
            killFirst ? testing::StallingRelay::Action::BeforeForwarding : testing::StallingRelay::Action::DropReply,
            [&] {
                withOwnConnection(tdb, QStringLiteral("killer"), [&](QSqlDatabase &db) {
                    QSqlQuery q(db);
                    // `sessionId` is read when the relay fires, after the connection below has set
                    // it.
                    killed = q.exec(QStringLiteral("KILL CONNECTION %1").arg(qint64(sessionId)));
                    // Waits until the session has left the process list, so the server is done
                    // with it when the relay goes on.
                    waitFor([&] {
                        q.exec(QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = %1")
                                   .arg(qint64(sessionId)));
                        return q.next() && q.value(0).toInt() == 0;
                    });
                });
            });
        QVERIFY(relay.port() > 0);

        Connection c;
        // Connects through the relay's port instead of straight to the server, so the relay sees
        // the COMMIT.
        QVERIFY2(testing::connectThrough(c, tdb, user, relay.port()), qPrintable(c.lastError().text()));
        sessionId = connectionId(c);
        {
            Transaction t(c);
            QVERIFY(c.run(QStringLiteral("INSERT INTO jos_country (country_name) VALUES ('sent')"), {},
                          StatementKind::Write).ok);
            // Both rows give Unknown: without a reply the client cannot tell a stored commit from
            // a lost one, even though the row counts differ.
            QCOMPARE(t.commit(), CommitOutcome::Unknown);
        }
        QVERIFY(relay.triggered());
        // The test expects the kill to succeed only in the row where it runs before COMMIT is
        // forwarded.
        QCOMPARE(bool(killed), killFirst);
        QVERIFY(Connection::isConnectionLoss(c.lastError()));
        QCOMPARE(countries(tdb), storedRows);
        // The connection was made again for what comes next.
        QVERIFY(!c.inTransaction());
        // Exactly one loss was counted. The new session id shows the connection reconnected, and
        // it is no longer in a transaction.
        QCOMPARE(c.connectionLost(), 1);
        const qint64 now = connectionId(c);
        QVERIFY(now > 0 && now != sessionId);
    }
};

QTEST_GUILESS_MAIN(TestTransaction)
#include "tst_transaction.moc"
