/*
 * Runs data::Connection against a live test server to pin down how statements travel: reads
 * outside a unit go as one text request, while writes, session reads and reads with values inside
 * a Transaction are prepared once per text and then run with one execute each. Counts are checked
 * three ways: the server's own session counters, the program's statementCount, and the requests a
 * StallingRelay sees on the link. Further tests cover reads sent ahead, reconnecting after the
 * session is killed, values and types coming back unchanged, escaping of values written into
 * one-shot reads, lock-wait errors and session state lost with its session.
 */
#include "data/Command.h"
#include "data/Connection.h"
#include "data/DataError.h"
#include "support/DatabaseUser.h"
#include "support/StallingRelay.h"
#include "support/TestConnection.h"
#include "support/TestDatabase.h"

#include <QSqlQuery>
#include <QSqlField>
#include <QSqlRecord>
#include <QtTest>

#include <optional>

using data::Connection;
using data::StatementKind;
using data::Transaction;

namespace {

/// The server's own count of what this session sent it.
struct ServerCounters {
    // Zero-initialised, so a counter the server does not report stays 0 in every difference.
    qint64 prepare = 0, execute = 0, reset = 0, questions = 0;
};

// Reads the counters with one text statement on c itself, so each call adds to the session's
// Questions and to c.statementCount(); given the IN list, any name other than the first three is
// Questions.
ServerCounters serverCounters(Connection &c)
{
    ServerCounters s;
    auto r = c.run(QStringLiteral("SHOW SESSION STATUS WHERE Variable_name IN "
                                  "('Com_stmt_prepare', 'Com_stmt_execute', 'Com_stmt_reset', 'Questions')"));
    while (r.query.next()) {
        const QString name = r.query.value(0).toString();
        const qint64 v = r.query.value(1).toLongLong();
        if (name == QLatin1String("Com_stmt_prepare"))
            s.prepare = v;
        else if (name == QLatin1String("Com_stmt_execute"))
            s.execute = v;
        else if (name == QLatin1String("Com_stmt_reset"))
            s.reset = v;
        else
            s.questions = v;
    }
    return s;
}

// The server's id for c's current session, or -1 when the read fails; used to KILL that session
// from the administrator connection.
qint64 sessionId(Connection &c)
{
    auto r = c.run(QStringLiteral("SELECT CONNECTION_ID()"));
    return r.ok && r.query.next() ? r.query.value(0).toLongLong() : -1;
}

} // namespace

/// Statements on the client library: prepared once per text and kept, one
/// round trip per run as the server counts it, rows owned by each result.
class TestStatements : public QObject
{
    Q_OBJECT

private slots:
    void repeatedStatementIsOneRoundTripOnTheServer()
    {
        testing::TestDatabase tdb;
        OVREL_REQUIRE_DB(tdb);
        Connection c;
        QVERIFY(testing::connectTo(c, tdb));
        const QString insert = QStringLiteral("INSERT INTO jos_country (country_name) VALUES (:n)");
        const QString select = QStringLiteral("SELECT country_name FROM jos_country WHERE country_name = :n");

        // The snapshot's own SHOW is already inside before.questions, so it drops out of the
        // difference.
        const ServerCounters before = serverCounters(c);
        const qint64 counted = c.statementCount();
        // Writes are prepared, so these three inserts cost one prepare and three executes.
        for (const char *name : {"Belgium", "Spain", "Peru"})
            QVERIFY(c.run(insert, {{QStringLiteral("n"), QString::fromLatin1(name)}}, StatementKind::Write).ok);
        for (int i = 0; i < 2; ++i) {  // outside a unit: one text statement each
            auto r = c.run(select, {{QStringLiteral("n"), QStringLiteral("Spain")}});
            QVERIFY(r.ok && r.query.next());
            QCOMPARE(r.query.value(0).toString(), QStringLiteral("Spain"));
        }
        QVERIFY(c.run(QStringLiteral("SELECT COUNT(*) FROM jos_country")).ok);  // plain text
        QVERIFY(!c.run(QStringLiteral("SELECT nonsense FROM jos_country WHERE 1 = :one"),
                       {{QStringLiteral("one"), 1}}).ok);  // refused as text
        {
            // Inside the unit the insert reuses its kept preparation, the select is prepared for
            // the first time, and the broken select is prepared and refused: three prepares in
            // all.
            Transaction t(c);
            QVERIFY(c.run(insert, {{QStringLiteral("n"), QStringLiteral("Chile")}}, StatementKind::Write).ok);
            for (int i = 0; i < 2; ++i) {  // inside it: prepared once
                auto r = c.run(select, {{QStringLiteral("n"), QStringLiteral("Spain")}});
                QVERIFY(r.ok && r.query.next());
            }
            QVERIFY(!c.run(QStringLiteral("SELECT nonsense FROM jos_country WHERE 1 = :one"),
                           {{QStringLiteral("one"), 1}}).ok);  // refused when prepared
            // commit reports NotStored here, and the unit ends in a rollback rather than a commit,
            // as the request count below shows.
            QCOMPARE(t.commit(), data::CommitOutcome::NotStored);
        }
        const qint64 ours = c.statementCount() - counted;
        const ServerCounters after = serverCounters(c);

        // Three texts prepared (one of them refused), each run a single execute.
        QCOMPARE(after.prepare - before.prepare, 3);
        // Executes: the three inserts outside the unit, the Chile insert, and the two selects
        // inside it; the refused text never executes.
        QCOMPARE(after.execute - before.execute, 3 + 1 + 2);
        // No statement reset is sent between runs of a kept statement.
        QCOMPARE(after.reset - before.reset, 0);
        // Our count: every request the server answered, the second status read
        // included. The server counts executes and plain statements as questions.
        QCOMPARE(ours + 1, (after.questions - before.questions) + (after.prepare - before.prepare));
        // prepares, executes, reads as text, begin and rollback
        QCOMPARE(ours, 3 + 6 + 4 + 2);
        // Two preparations stay kept, the insert and the select; the refused text is not kept.
        QCOMPARE(c.preparedCount(), 2);
    }

    void countedRoundTripsAreTheRequestsOnTheWire_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariantMap>("values");
        // StatementKind goes into the table as int and is cast back when the slot runs.
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("firstRun");

        // On the compressed link the client library cannot send a prepare
        // together with its first execution: a prepared text's first run is
        // two requests. A read outside a unit goes as text, one request.
        QTest::newRow("plain read") << QStringLiteral("SELECT country_name FROM jos_country") << QVariantMap()
                                    << int(StatementKind::Read) << 1;
        // Values alone do not force a prepare: this read and the one using :a twice stay at one
        // request on both runs.
        QTest::newRow("read") << QStringLiteral("SELECT country_name FROM jos_country WHERE country_id = :id")
                              << QVariantMap{{QStringLiteral("id"), 1}} << int(StatementKind::Read) << 1;
        QTest::newRow("a value used twice")
            << QStringLiteral("SELECT :a + :b + :a") << QVariantMap{{QStringLiteral("a"), 1}, {QStringLiteral("b"), 2}}
            << int(StatementKind::Read) << 1;
        // A session read is prepared even outside a unit, like a write or a CALL: two requests on
        // the first run, one on the second.
        QTest::newRow("session read") << QStringLiteral("SELECT country_name FROM jos_country WHERE country_id = :id")
                                      << QVariantMap{{QStringLiteral("id"), 1}} << int(StatementKind::SessionRead)
                                      << 2;
        QTest::newRow("write") << QStringLiteral("INSERT INTO jos_country (country_name) VALUES (:n)")
                               << QVariantMap{{QStringLiteral("n"), QStringLiteral("Peru")}}
                               << int(StatementKind::Write) << 2;
        QTest::newRow("procedure") << QStringLiteral("CALL TransferToBoutique(:sku)")
                                   << QVariantMap{{QStringLiteral("sku"), QStringLiteral("A-1")}}
                                   << int(StatementKind::Write) << 2;
    }

    void countedRoundTripsAreTheRequestsOnTheWire()
    {
        QFETCH(QString, sql);
        QFETCH(QVariantMap, values);
        QFETCH(int, kind);
        QFETCH(int, firstRun);
        testing::TestDatabase tdb;
        OVREL_REQUIRE_DB(tdb);
        tdb.insert(QStringLiteral("jos_country"), {{"country_id", 1}, {"country_name", QStringLiteral("Chile")}});
        testing::DatabaseUser user(tdb);
        QCOMPARE(user.error(), QString());
        testing::StallingRelay relay(testing::TestDatabase::port());
        QVERIFY(relay.port() > 0);
        Connection c;
        QVERIFY2(testing::connectThrough(c, tdb, user, relay.port()), qPrintable(c.lastError().text()));

        // The benchmark holds the program's own count against its limits:
        // it must be what went over the link, and a text once prepared
        // runs again in a single request.
        for (int run = 1; run <= 2; ++run) {
            // For each run the rise in statementCount must equal the rise the relay saw, and run 2
            // must be a single request whatever the kind.
            const qint64 requests = relay.requests();
            const qint64 counted = c.statementCount();
            const auto r = c.run(sql, values, StatementKind(kind));
            QVERIFY2(r.ok, qPrintable(r.error.text()));
            QCOMPARE(c.statementCount() - counted, relay.requests() - requests);
            QCOMPARE(relay.requests() - requests, run == 1 ? firstRun : 1);
        }
    }

    void readSentAheadGoesOnce_data()
    {
        QTest::addColumn<QString>("ahead");   // the read sent ahead, for region 1
        QTest::addColumn<QString>("next");    // what runs after it
        QTest::addColumn<int>("region");      // the value it runs with
        QTest::addColumn<bool>("inUnit");
        QTest::addColumn<QString>("result");  // its first value; empty: it fails
        QTest::addColumn<int>("requests");    // on the link for the two

        const QString byId = QStringLiteral("SELECT country_name FROM jos_country WHERE country_id = :id");
        const QString broken = QStringLiteral("SELECT nonsense FROM jos_country WHERE country_id = :id");
        // The read ahead uses id 1; a run of the same text with the same value takes that reply,
        // so only the one request goes out.
        QTest::newRow("its own run takes the reply") << byId << byId << 1 << false << QStringLiteral("Chile") << 1;
        // With id 2 the reply ahead is dropped and the read goes again: two requests, and Peru
        // comes from the new read.
        QTest::newRow("another value reads anew") << byId << byId << 2 << false << QStringLiteral("Peru") << 2;
        // begin, prepare and execute after the reply was dropped
        QTest::newRow("a unit drops it first") << byId << byId << 2 << true << QStringLiteral("Peru") << 4;
        // A failing read ahead hands its error to its own run; when a different run follows, it is
        // dropped and the new read succeeds.
        QTest::newRow("its failure is its run's") << broken << broken << 1 << false << QString() << 1;
        QTest::newRow("a failure ahead is dropped") << broken << byId << 2 << false << QStringLiteral("Peru") << 2;
    }

    void readSentAheadGoesOnce()
    {
        QFETCH(QString, ahead);
        QFETCH(QString, next);
        QFETCH(int, region);
        QFETCH(bool, inUnit);
        QFETCH(QString, result);
        QFETCH(int, requests);
        testing::TestDatabase tdb;
        OVREL_REQUIRE_DB(tdb);
        tdb.insert(QStringLiteral("jos_country"), {{"country_id", 1}, {"country_name", QStringLiteral("Chile")}});
        tdb.insert(QStringLiteral("jos_country"), {{"country_id", 2}, {"country_name", QStringLiteral("Peru")}});
        testing::DatabaseUser user(tdb);
        QCOMPARE(user.error(), QString());
        testing::StallingRelay relay(testing::TestDatabase::port());
        QVERIFY(relay.port() > 0);
        Connection c;
        QVERIFY2(testing::connectThrough(c, tdb, user, relay.port()), qPrintable(c.lastError().text()));

        const qint64 before = relay.requests();
        const qint64 counted = c.statementCount();
        // sendAhead puts the read on the link before any run asks for it; the run or unit that
        // follows decides whether its reply is used or dropped.
        c.sendAhead(ahead, {{QStringLiteral("id"), 1}});
        {
            // The optional holds the Transaction so the same block runs with or without a unit,
            // which ends at the closing brace.
            std::optional<Transaction> unit;
            if (inUnit)
                unit.emplace(c);
            auto r = c.run(next, {{QStringLiteral("id"), region}});
            QCOMPARE(r.ok, !result.isEmpty());
            if (r.ok) {
                QVERIFY(r.query.next());
                QCOMPARE(r.query.value(0).toString(), result);
            }
            // The read sent ahead counts as one of the requests, both on the link and in
            // statementCount.
            QCOMPARE(relay.requests() - before, requests);
            QCOMPARE(c.statementCount() - counted, requests);
        }
        // The session is in step: the next reply is the next statement's.
        auto after = c.run(QStringLiteral("SELECT COUNT(*) FROM jos_country"));
        QVERIFY2(after.ok, qPrintable(after.error.text()));
        QVERIFY(after.query.next());
        // Two countries: a reply left over from the read ahead would show up here in place of the
        // COUNT.
        QCOMPARE(after.query.value(0).toInt(), 2);

        // Inside a unit nothing goes ahead: the run prepares it as usual.
        Transaction unit(c);
        const qint64 inside = relay.requests();
        c.sendAhead(next, {{QStringLiteral("id"), 2}});
        // The relay count must not move; this unit is never committed.
        QCOMPARE(relay.requests(), inside);
    }

    void nestedReadsOfTheSameTextKeepTheirRows()
    {
        testing::TestDatabase tdb;
        OVREL_REQUIRE_DB(tdb);
        Connection c;
        QVERIFY(testing::connectTo(c, tdb));
        for (int i = 1; i <= 4; ++i)
            tdb.insert(QStringLiteral("jos_country"), {{"country_id", i}, {"country_name", QStringLiteral("R%1").arg(i)}});
        // Ids 1 to 4 exist, so a read above min returns 4 - min rows.
        const QString above = QStringLiteral("SELECT country_id FROM jos_country WHERE country_id > :min "
                                             "ORDER BY country_id");

        // Every pair (a, b) with a < b, read with the same statement inside
        // itself; a result read from a statement that ran again meanwhile
        // would lose or repeat rows. Inside a unit, so that it is prepared.
        Transaction unit(c);
        QStringList pairs;
        // walk reads the ids above min and, for each, either records a two-digit pair or reads
        // again above it while the outer result is still being iterated; plain digit concatenation
        // works because every id is one digit.
        std::function<void(int, QString)> walk = [&](int min, const QString &path) {
            auto r = c.run(above, {{QStringLiteral("min"), min}});
            QVERIFY(r.ok);
            QCOMPARE(r.query.size(), 4 - min);
            while (r.query.next()) {
                const int id = r.query.value(0).toInt();
                const QString here = path + QString::number(id);
                if (here.size() == 2)
                    pairs << here;
                else
                    walk(id, here);
            }
            QVERIFY(!r.query.next());
        };
        // walk(0) reads 1 to 4; for 1 it reads 2 to 4, giving 12, 13 and 14; for 3 it reads only
        // 4, giving 34; for 4 it reads nothing, since 4 - 4 is 0.
        walk(0, QString());
        QCOMPARE(pairs, QStringList({"12", "13", "14", "23", "24", "34"}));
        // All the nested runs share one kept preparation of the text.
        QCOMPARE(c.preparedCount(), 1);

        // A result kept past a further run of its text is read on its own.
        auto first = c.run(above, {{QStringLiteral("min"), 2}});
        auto second = c.run(above, {{QStringLiteral("min"), 0}});
        QVERIFY(first.query.next());
        QCOMPARE(first.query.value(0).toInt(), 3);
        // Moving second to its last row leaves first where it was, so first continues from 3 to 4.
        QVERIFY(second.query.last());
        QCOMPARE(second.query.value(0).toInt(), 4);
        QVERIFY(first.query.next());
        QCOMPARE(first.query.value(0).toInt(), 4);
    }

    void keptStatementsGoWithTheSession()
    {
        testing::TestDatabase tdb;
        OVREL_REQUIRE_DB(tdb);
        Connection c;
        QVERIFY(testing::connectTo(c, tdb));
        // A write, so that it is prepared.
        const QString byId = QStringLiteral("SELECT :v + 1");
        QVERIFY(c.run(byId, {{QStringLiteral("v"), 1}}, StatementKind::Write).ok);
        QCOMPARE(c.preparedCount(), 1);
        // session() numbers the sessions the Connection has had; the reconnect below must raise it
        // by exactly one.
        const quint64 session = c.session();

        // The administrator connection kills c's session; an empty error text means the KILL went
        // through.
        QCOMPARE(tdb.exec(QStringLiteral("KILL CONNECTION %1").arg(sessionId(c))), QString());
        // QTRY waits until only one live session on the test database remains, so the kill has
        // taken effect before c runs again.
        QTRY_COMPARE(tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST "
                                               "WHERE DB = ? AND COMMAND <> 'Killed'"),
                                {tdb.name()})
                         .toInt(),
                     1);  // the administrator's own session
        // The dead session is seen before anything is sent; the statement is
        // prepared again on the new one.
        const qint64 counted = c.statementCount();
        // The same write must succeed on a new session, with one loss counted and the statement
        // prepared afresh there.
        auto r = c.run(byId, {{QStringLiteral("v"), 41}}, StatementKind::Write);
        QVERIFY2(r.ok, qPrintable(r.error.text()));
        QVERIFY(r.query.next());
        QCOMPARE(r.query.value(0).toInt(), 42);
        QCOMPARE(c.session(), session + 1);
        QCOMPARE(c.connectionLost(), 1);
        QCOMPARE(c.statementCount() - counted, 1 + 2);  // session settings, prepare, execute
        // The count is one again: the kept statement now belongs to the new session.
        QCOMPARE(c.preparedCount(), 1);

        c.close();
        // Closing releases every kept statement.
        QCOMPARE(c.preparedCount(), 0);
    }

    void valuesComeBackAsTheyWereStored_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QVariant>("expected");

        // Bytes including a zero byte, a quote and a backslash, which a literal must carry through
        // escaping unchanged.
        const QByteArray bytes("\x00\xff\x01'\\", 5);
        QTest::newRow("int") << "INT" << QVariant(-7) << QVariant(-7);
        // A TINYINT(1) flag comes back as the int 1, not as a bool.
        QTest::newRow("tinyint flag") << "TINYINT(1)" << QVariant(true) << QVariant(1);
        QTest::newRow("bigint") << "BIGINT" << QVariant(qint64(-9000000000)) << QVariant(qint64(-9000000000));
        QTest::newRow("unsigned") << "INT UNSIGNED" << QVariant(4000000000u) << QVariant(4000000000u);
        QTest::newRow("decimal") << "DECIMAL(12,5)" << QVariant(12.25) << QVariant(12.25);
        QTest::newRow("double") << "DOUBLE" << QVariant(0.1) << QVariant(0.1);
        QTest::newRow("text") << "VARCHAR(20)" << QVariant(QStringLiteral("Ä€ 'x' \\")) << QVariant(QStringLiteral("Ä€ 'x' \\"));
        QTest::newRow("empty text") << "VARCHAR(20)" << QVariant(QStringLiteral("")) << QVariant(QStringLiteral(""));
        // A null QString is stored as NULL and read back as a null QString, unlike the empty
        // string of the row above.
        QTest::newRow("null text") << "VARCHAR(20)" << QVariant(QString()) << QVariant(QMetaType(QMetaType::QString));
        QTest::newRow("blob") << "MEDIUMBLOB" << QVariant(bytes) << QVariant(bytes);
        QTest::newRow("date") << "DATE" << QVariant(QDate(2026, 12, 16)) << QVariant(QDate(2026, 12, 16));
        QTest::newRow("datetime") << "DATETIME" << QVariant(QDateTime(QDate(2026, 2, 3), QTime(4, 5, 6)))
                                  << QVariant(QDateTime(QDate(2026, 2, 3), QTime(4, 5, 6)));
        QTest::newRow("char letter") << "CHAR(1) BINARY" << QVariant(QStringLiteral("s")) << QVariant(QStringLiteral("s"));
        QTest::newRow("time") << "TIME" << QVariant(QTime(23, 59, 58)) << QVariant(QTime(23, 59, 58));
        QTest::newRow("datetime with milliseconds")
            << "DATETIME(3)" << QVariant(QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59, 789)))
            << QVariant(QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59, 789)));
        // BIT values come back as quint64 with the same bits.
        QTest::newRow("bits") << "BIT(12)" << QVariant(quint64(0xabc)) << QVariant(quint64(0xabc));
        QTest::newRow("null int") << "INT" << QVariant(QMetaType(QMetaType::Int)) << QVariant(QMetaType(QMetaType::Int));
        QTest::newRow("null decimal") << "DECIMAL(12,5)" << QVariant(QMetaType(QMetaType::Double))
                                      << QVariant(QMetaType(QMetaType::Double));
        QTest::newRow("null datetime") << "DATETIME" << QVariant(QMetaType(QMetaType::QDateTime))
                                       << QVariant(QMetaType(QMetaType::QDateTime));
        QTest::newRow("empty blob") << "BLOB" << QVariant(QByteArray("")) << QVariant(QByteArray(""));
        // Around the room a short value is first fetched into.
        const QString edge(256, QLatin1Char('e'));
        // 700 euro signs are 2100 UTF-8 bytes, plus three for end, far past the 256 and 257 byte
        // rows.
        const QString longText = QString(700, QChar(0x20ac)) + QStringLiteral("end");
        QTest::newRow("text of 256 bytes") << "VARCHAR(300)" << QVariant(edge) << QVariant(edge);
        QTest::newRow("text of 257 bytes") << "VARCHAR(300)" << QVariant(edge + u'x') << QVariant(edge + u'x');
        QTest::newRow("long text") << "TEXT" << QVariant(longText) << QVariant(longText);
    }

    void valuesComeBackAsTheyWereStored()
    {
        QFETCH(QString, column);
        QFETCH(QVariant, value);
        QFETCH(QVariant, expected);
        testing::TestDatabase tdb;
        OVREL_REQUIRE_DB(tdb);
        Connection c;
        QVERIFY(testing::connectTo(c, tdb));
        // The column allows NULL so the null rows can be stored.
        QVERIFY(c.run(QStringLiteral("CREATE TABLE probe (v %1 NULL)").arg(column), {}, StatementKind::Write).ok);
        QVERIFY(c.run(QStringLiteral("INSERT INTO probe (v) VALUES (:v)"), {{QStringLiteral("v"), value}},
                      StatementKind::Write)
                    .ok);
        // Read back prepared (a bound value, in a unit), as plain text and as
        // a one-shot read that finds the row by the value written as a
        // literal: the same value and type.
        const QString byValue = QStringLiteral("SELECT v FROM probe WHERE v <=> :v");
        // <=> is null-safe equality, so the row is found even when the value is NULL.
        data::StatementResult prepared;
        {
            Transaction unit(c);
            // Run inside a unit so it is prepared; the result keeps its rows after the unit ends.
            prepared = c.run(byValue, {{QStringLiteral("v"), value}});
        }
        auto plain = c.run(QStringLiteral("SELECT v FROM probe"));
        auto literal = c.run(byValue, {{QStringLiteral("v"), value}});
        for (data::StatementResult *r : {&prepared, &plain, &literal}) {
            QVERIFY2(r->ok, qPrintable(r->error.text()));
            QVERIFY(r->query.next());
            const QVariant got = r->query.value(0);
            // QVariant equality can succeed across types, so type and nullness are compared on
            // their own, both for the value and for the record's field.
            QCOMPARE(got.metaType(), expected.metaType());
            QCOMPARE(got.isNull(), expected.isNull());
            QCOMPARE(got, expected);
            QCOMPARE(r->query.record().field(0).metaType(), expected.metaType());
        }
    }

    void oneShotReadsEscapeEveryValue_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("noBackslashEscapes");

        // Each value carries quotes, backslashes, comment marks, a zero byte, control characters,
        // placeholder-like text, look-alike quote characters or LIKE wildcards.
        const QStringList hostile{
            QStringLiteral("' OR '1'='1"),
            QStringLiteral("\\' OR 1=1 -- "),
            QStringLiteral("x\\"),
            QStringLiteral("'; DROP TABLE jos_country; --"),
            QStringLiteral("\"quoted\" `name`"),
            QString::fromUtf8("nul\0byte", 8),
            QStringLiteral("line\nbreak\r\x1a"),
            QStringLiteral(":other ? :v"),
            QString::fromUtf8("\u02bc OR \u2019x\u2019 \U0001F600"),
            QStringLiteral("%_ LIKE wildcards"),
        };
        // Every value runs in both modes, 20 rows, since NO_BACKSLASH_ESCAPES changes what
        // escaping a literal needs.
        for (bool mode : {false, true})
            for (qsizetype i = 0; i < hostile.size(); ++i)
                QTest::addRow("%s %lld", mode ? "no backslash escapes" : "default mode", qlonglong(i))
                    << hostile.at(i) << mode;
    }

    void oneShotReadsEscapeEveryValue()
    {
        QFETCH(QString, value);
        QFETCH(bool, noBackslashEscapes);
        testing::TestDatabase tdb;
        OVREL_REQUIRE_DB(tdb);
        tdb.insert(QStringLiteral("jos_country"), {{"country_id", 1}, {"country_name", QStringLiteral("kept")}});
        Connection c;
        QVERIFY(testing::connectTo(c, tdb));
        // The setup statements are writes and are prepared; they come before the snapshot, so they
        // do not count below.
        QVERIFY(c.run(QStringLiteral("CREATE TABLE probe (id INT, v VARCHAR(200))"), {}, StatementKind::Write).ok);
        for (const auto &[id, v] : {std::pair{1, value}, std::pair{2, QStringLiteral("other")}})
            QVERIFY(c.run(QStringLiteral("INSERT INTO probe VALUES (:id, :v)"),
                          {{QStringLiteral("id"), id}, {QStringLiteral("v"), v}}, StatementKind::Write)
                        .ok);
        if (noBackslashEscapes)
            QVERIFY(c.run(QStringLiteral("SET SESSION sql_mode = CONCAT(@@sql_mode, ',NO_BACKSLASH_ESCAPES')")).ok);
        // Taken after the setup, so only the one-shot reads below show in the comparison.
        const ServerCounters before = serverCounters(c);
        const int kept = c.preparedCount();

        // The value comes back whole, matches only its own row, and nothing
        // of it is read as a statement or as a further mark.
        auto echo = c.run(QStringLiteral("SELECT :v, ':v', CHAR_LENGTH(:v)"), {{QStringLiteral("v"), value}});
        QVERIFY2(echo.ok, qPrintable(echo.error.text()));
        QVERIFY(echo.query.next());
        QCOMPARE(echo.query.value(0).toString(), value);
        QCOMPARE(echo.query.value(1).toString(), QStringLiteral(":v"));
        // CHAR_LENGTH counts code points, so the expected length is the UCS-4 size; the emoji is
        // one code point but two QChars.
        QCOMPARE(echo.query.value(2).toLongLong(), qlonglong(value.toUcs4().size()));
        // :none is bound to a null value, so v = NULL matches nothing and only row 1 may come
        // back.
        auto found = c.run(QStringLiteral("SELECT id FROM probe WHERE v = :v OR v = :none ORDER BY id"),
                           {{QStringLiteral("v"), value}, {QStringLiteral("none"), QVariant()}});
        QVERIFY2(found.ok, qPrintable(found.error.text()));
        QVERIFY(found.query.next());
        QCOMPARE(found.query.value(0).toInt(), 1);
        QVERIFY(!found.query.next());
        // jos_country still holds its single row: no part of a value ran as a statement.
        QCOMPARE(tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM jos_country")).toInt(), 1);
        // Sent as text: nothing prepared on the server.
        QCOMPARE(serverCounters(c).prepare, before.prepare);
        QCOMPARE(c.preparedCount(), kept);
    }

    void timesBeyondADayComeBackAsText()
    {
        testing::TestDatabase tdb;
        OVREL_REQUIRE_DB(tdb);
        Connection c;
        QVERIFY(testing::connectTo(c, tdb));
        QVERIFY(c.run(QStringLiteral("CREATE TABLE probe (n INT, v TIME)"), {}, StatementKind::Write).ok);
        // Each value is beyond what a QTime can hold: many hours, negative, or exactly 24 hours.
        QVERIFY(c.run(QStringLiteral("INSERT INTO probe VALUES (1, '838:59:59'), (2, '-01:02:03'), (3, '24:00:00')"),
                      {}, StatementKind::Write)
                    .ok);
        const QStringList expected{QStringLiteral("838:59:59"), QStringLiteral("-01:02:03"), QStringLiteral("24:00:00")};
        data::StatementResult prepared;
        {
            Transaction unit(c);
            prepared = c.run(QStringLiteral("SELECT v FROM probe WHERE 1 = :one ORDER BY n"), {{QStringLiteral("one"), 1}});
        }
        auto plain = c.run(QStringLiteral("SELECT v FROM probe ORDER BY n"));
        for (data::StatementResult *r : {&prepared, &plain}) {
            QVERIFY2(r->ok, qPrintable(r->error.text()));
            QStringList got;
            while (r->query.next()) {
                // Prepared or plain, each value comes back as a QString holding the server's own
                // text for it.
                QCOMPARE(r->query.value(0).metaType(), QMetaType(QMetaType::QString));
                got << r->query.value(0).toString();
            }
            QCOMPARE(got, expected);
        }
    }

    void lockWaitGivenUpKeepsItsErrorCode()
    {
        testing::TestDatabase tdb;
        OVREL_REQUIRE_DB(tdb);
        tdb.insert(QStringLiteral("jos_country"), {{"country_id", 1}, {"country_name", "x"}});
        Connection holder;
        Connection waiter;
        QVERIFY(testing::connectTo(holder, tdb));
        QVERIFY(testing::connectTo(waiter, tdb));
        // A one-second lock wait makes the waiter give up quickly instead of blocking the test.
        QVERIFY(waiter.run(QStringLiteral("SET SESSION innodb_lock_wait_timeout = 1")).ok);
        // holder keeps the row locked until held goes out of scope at the end of the slot.
        Transaction held(holder);
        QVERIFY(holder.run(QStringLiteral("SELECT * FROM jos_country WHERE country_id = 1 FOR UPDATE")).ok);
        // The locked row is met while the rows are being sent, so the error
        // comes among them. Callers run a unit again on this code: it must
        // survive that, prepared or plain.
        const auto prepared = waiter.run(
            QStringLiteral("SELECT country_id FROM jos_country WHERE country_name = :n ORDER BY country_id LIMIT 1 "
                           "FOR UPDATE"),
            {{QStringLiteral("n"), QStringLiteral("x")}});
        const auto plain = waiter.run(
            QStringLiteral("SELECT country_id FROM jos_country WHERE country_name = 'x' ORDER BY country_id LIMIT 1 "
                           "FOR UPDATE"));
        for (const data::StatementResult *r : {&prepared, &plain}) {
            QVERIFY(!r->ok);
            // The error number for the lock wait given up must reach the caller unchanged and must
            // not be taken for a lost connection.
            QCOMPARE(r->error.nativeErrorCode(), QStringLiteral("1205"));
            QVERIFY(!Connection::isConnectionLoss(r->error));
        }
        // The waiter's session stays usable after the error.
        QVERIFY(waiter.run(QStringLiteral("SELECT 1")).ok);
    }

    void writesReportTheirRowsAndKeys()
    {
        testing::TestDatabase tdb;
        OVREL_REQUIRE_DB(tdb);
        Connection c;
        QVERIFY(testing::connectTo(c, tdb));
        auto ins = c.run(QStringLiteral("INSERT INTO jos_country (country_name) VALUES (:a), (:b)"),
                         {{QStringLiteral("a"), QStringLiteral("x")}, {QStringLiteral("b"), QStringLiteral("y")}},
                         StatementKind::Write);
        QVERIFY(ins.ok);
        // Both value rows count as affected, and lastInsertId gives a generated key.
        QCOMPARE(ins.query.numRowsAffected(), 2);
        QVERIFY(ins.query.lastInsertId().toInt() > 0);
        QVERIFY(!ins.query.isSelect());
        // A placeholder inside quotes is text, a value used twice is bound twice.
        auto upd = c.run(QStringLiteral("UPDATE jos_country SET country_name = CONCAT(:n, ':keep', :n) "
                                        "WHERE country_name = 'x'"),
                         {{QStringLiteral("n"), QStringLiteral("z")}}, StatementKind::Write);
        QVERIFY2(upd.ok, qPrintable(upd.error.text()));
        // Only the row named x changes; with :n bound as z on both sides of the literal, its name
        // becomes z:keepz.
        QCOMPARE(upd.query.numRowsAffected(), 1);
        QCOMPARE(tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM jos_country WHERE country_name = 'z:keepz'")).toInt(), 1);
    }

    void sessionReadOfALostSessionFails()
    {
        testing::TestDatabase tdb;
        OVREL_REQUIRE_DB(tdb);
        // The procedure doubles its IN value into its OUT parameter.
        QCOMPARE(tdb.exec(QStringLiteral("CREATE PROCEDURE probe_out(IN a INT, OUT b INT) SET b = a * 2")), QString());
        Connection c;
        QVERIFY(testing::connectTo(c, tdb));
        // setParam binds a and outValue gives b: 21 in gives 42 out.
        data::StoredProc proc(&c, QStringLiteral("spProbe"), QStringLiteral("probe_out"), {QStringLiteral("a")},
                              QStringLiteral("b"));
        proc.setParam(QStringLiteral("a"), 21);
        proc.execute();
        QCOMPARE(proc.outValue().toLongLong(), 42);

        // What the call left in the session is gone with it: reading it on
        // the new session would give NULL as if it were the result.
        const QString read = QStringLiteral("SELECT CAST(@out_b AS SIGNED)");
        QCOMPARE(tdb.exec(QStringLiteral("KILL CONNECTION %1").arg(sessionId(c))), QString());
        QTRY_VERIFY(tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST "
                                              "WHERE DB = ? AND COMMAND <> 'Killed'"),
                               {tdb.name()})
                        .toInt()
                    == 1);
        // As a SessionRead, the statement is not run again on a fresh session: it fails with an
        // error isConnectionLoss recognizes, and the loss is counted once.
        const auto lost = c.run(read, {}, StatementKind::SessionRead);
        QVERIFY(!lost.ok);
        QVERIFY(Connection::isConnectionLoss(lost.error));
        QCOMPARE(c.connectionLost(), 1);
        // The connection itself is back for what follows.
        auto again = c.run(read);
        QVERIFY(again.ok && again.query.next());
        // A plain run reconnects; the variable is unset on the new session, so it reads NULL.
        QVERIFY(again.query.value(0).isNull());
        // The procedure runs again on the new session and gives its result as before.
        proc.execute();
        QCOMPARE(proc.outValue().toLongLong(), 42);
    }
};

// Runs the slots without a GUI application; the moc include is needed because the Q_OBJECT class
// is defined in this .cpp file.
QTEST_GUILESS_MAIN(TestStatements)
#include "tst_statements.moc"
