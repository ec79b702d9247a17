/*
 * Checks how database errors become text a user can read. A table of driver and server messages
 * with their native codes goes through plainErrorText, both as is and after
 * Connection::plainError, and is then wrapped in a DataError. Errors made by ownError must pass
 * through unchanged, and a statement run on a Connection that was never opened must yield the
 * no-connection sentence. Each reworded error is also expected to log a warning that starts with
 * its number, and the test registers that warning with ignoreMessage before the call that emits
 * it.
 */
#include "data/Connection.h"
#include "data/DataError.h"
#include "data/ErrorText.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QtTest>

using data::Connection;

namespace {

/// Fragments of the server's and the client library's own sentences that a
/// user must never read.
const QStringList rawFragments = {
    QStringLiteral("QMYSQL"),          QStringLiteral("Lost connection"), QStringLiteral("gone away"),
    QStringLiteral("provider status"), QStringLiteral("WSREP"),           QStringLiteral("Deadlock"),
    QStringLiteral("Unable to"),       QStringLiteral("Duplicate entry"), QStringLiteral("foreign key"),
    QStringLiteral("Data too long"),   QStringLiteral("Lock wait"),       QStringLiteral("try restarting"),
};

} // namespace

/// Every failure of the data layer reaches a user as plain words for what
/// happened, with the error's number for support and the server's own
/// sentence in the log only.
class TestErrorText : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives the native code, the driver and server texts, the Qt error type and the words
    // the user text must start with; several codes share one wording, e.g. 2006, 2013, 2055 and
    // 1927 all read as a lost connection.
    void failuresAreToldInPlainWords_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("driverText");
        QTest::addColumn<QString>("serverText");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("words");

        const int statement = QSqlError::StatementError;
        const int connection = QSqlError::ConnectionError;
        const QString lost = QStringLiteral("the connection to the database was lost");
        const QString conflict = QStringLiteral("another user was changing the same data at the same moment");
        QTest::newRow("1180 cluster node cut off at commit")
            << "1180" << "QMYSQL: Unable to commit transaction"
            << "Error while appending streaming replication fragment(provider status: Not connected to Primary "
               "Component)"
            << statement << "the database server could not complete the change";
        QTest::newRow("1213 deadlock") << "1213" << "QMYSQL: Unable to execute statement"
                                       << "Deadlock found when trying to get lock; try restarting transaction"
                                       << statement << conflict;
        QTest::newRow("1213 cluster conflict")
            << "1213" << "QMYSQL: Unable to execute statement"
            << "WSREP detected deadlock/conflict and aborted the transaction. Try restarting the transaction"
            << statement << conflict;
        QTest::newRow("1205 lock wait") << "1205" << "QMYSQL: Unable to execute statement"
                                        << "Lock wait timeout exceeded; try restarting transaction" << statement
                                        << "another user's work held the same data too long";
        QTest::newRow("1047 node not ready") << "1047" << "QMYSQL: Unable to execute query"
                                             << "WSREP has not yet prepared node for application use" << statement
                                             << "the database server is not ready to take work";
        QTest::newRow("1062 duplicate") << "1062" << "QMYSQL: Unable to execute statement"
                                        << "Duplicate entry 'A-1-7' for key 'PRIMARY'" << statement
                                        << "the same entry already exists";
        QTest::newRow("1406 too long") << "1406" << "QMYSQL: Unable to execute statement"
                                       << "Data too long for column 'product_name' at row 1" << statement
                                       << "a value is longer than the database can hold";
        QTest::newRow("1452 gone parent")
            << "1452" << "QMYSQL: Unable to execute statement"
            << "Cannot add or update a child row: a foreign key constraint fails (`t`.`c`, CONSTRAINT `f`)"
            << statement << "something it refers to no longer exists";
        QTest::newRow("1451 still referred to")
            << "1451" << "QMYSQL: Unable to execute statement"
            << "Cannot delete or update a parent row: a foreign key constraint fails" << statement
            << "other data still refers to it";
        QTest::newRow("2006 gone away") << "2006" << "QMYSQL: Unable to execute query" << "Server has gone away"
                                        << connection << lost;
        QTest::newRow("2013 lost during query") << "2013" << "QMYSQL: Unable to execute query"
                                                << "Lost connection to server during query" << connection << lost;
        QTest::newRow("2055 lost at reading") << "2055" << "Unable to execute statement"
                                              << "Lost connection to server at 'reading initial communication "
                                                 "packet', system error: 104"
                                              << connection << lost;
        QTest::newRow("1927 killed") << "1927" << "QMYSQL: Unable to execute query" << "Connection was killed"
                                     << statement << lost;
        QTest::newRow("2003 unreachable") << "2003" << "QMYSQL: Unable to connect"
                                          << "Can't connect to server on 'db' (111)" << connection
                                          << "the database server could not be reached";
        QTest::newRow("1146 missing table") << "1146" << "QMYSQL: Unable to execute query"
                                            << "Table 'tenant.jos_qel_bom' doesn't exist" << statement
                                            << "the database lacks a part the program needs";
        QTest::newRow("1644 a server's own refusal")
            << "1644" << "QMYSQL: Unable to execute statement" << "Stock of A-1 would fall below zero" << statement
            << "the database refused the request";
        // With no number, a statement error gets the general wording, while the same empty code
        // with ConnectionError reads as there being no connection.
        QTest::newRow("driver only, no code") << "" << "QMYSQL: Unable to bind value" << "" << statement
                                              << "the database could not carry out the request";
        QTest::newRow("driver only, code 0") << "0" << "QMYSQL: Unable to fetch data" << "" << statement
                                             << "the database could not carry out the request";
        QTest::newRow("connection error without a code")
            << "" << "QMYSQL: Unable to connect" << "" << connection << "there is no connection to the database";
    }

    void failuresAreToldInPlainWords()
    {
        QFETCH(QString, code);
        QFETCH(QString, driverText);
        QFETCH(QString, serverText);
        QFETCH(int, type);
        QFETCH(QString, words);
        // Built the way a driver reports it: driver text, server text, type and native code.
        const QSqlError raw(driverText, serverText, QSqlError::ErrorType(type), code);
        // toInt gives 0 for both an empty and a "0" code, so neither counts as numbered and no
        // code suffix is expected.
        const bool numbered = code.toInt() != 0;

        // What the connection hands on (a cluster refusal already reworded)
        // and what came from elsewhere unchanged are told alike.
        for (const QSqlError &error : {raw, Connection::plainError(raw)}) {
            // The server's and the driver's sentences go to the log, with the number.
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression(QStringLiteral("^database error %1: ")
                                                        .arg(numbered ? code : QStringLiteral("\\(none\\)"))));
            // The warning registered above must be emitted by this call, or QtTest fails the case;
            // its pattern uses the code, or an escaped (none) when there is no number.
            const QString told = data::plainErrorText(error);
            // Starts with rather than equals, since a code suffix may follow the words.
            QVERIFY2(told.startsWith(words), qPrintable(told));
            for (const QString &fragment : rawFragments)
                QVERIFY2(!told.contains(fragment, Qt::CaseInsensitive), qPrintable(told));
            if (!serverText.isEmpty())
                QVERIFY2(!told.contains(serverText), qPrintable(told));
            // Neither the driver's nor the server's sentence may appear, whole or in any of the
            // listed fragments.
            QVERIFY2(!told.contains(driverText), qPrintable(told));
            // The number stays for support, at the end.
            if (numbered)
                QVERIFY2(told.endsWith(QStringLiteral(" (code %1)").arg(code)), qPrintable(told));
            else
                QVERIFY2(!told.contains(QLatin1String("code")), qPrintable(told));
        }

        // A failed statement of the dataset layer says the same, as a sentence.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^database error ")));
        const data::DataError failed(QStringLiteral("qryOrders"), raw);
        // DataError turns the same words into a sentence: first letter capitalised and a full stop
        // at the end, e.g. "The same entry already exists"; the raw error stays available with its
        // native code.
        QVERIFY2(failed.message().startsWith(words.at(0).toUpper() + words.mid(1)), qPrintable(failed.message()));
        QVERIFY(failed.message().endsWith(u'.'));
        QCOMPARE(failed.sqlError().nativeErrorCode(), code);
        for (const QString &fragment : rawFragments)
            QVERIFY2(!failed.message().contains(fragment, Qt::CaseInsensitive), qPrintable(failed.message()));
    }

    void ownTextsAreToldAsTheyAre()
    {
        const QString text = QStringLiteral("The stock of A-1 in Belgium was changed meanwhile; nothing was changed.");
        const QSqlError own = data::ownError(text);
        // An error made by ownError is recognised and valid, and both the text and the sentence
        // return it unchanged; a server error with the same text and code 1644 is not an own
        // error.
        QVERIFY(data::isOwnError(own));
        QVERIFY(own.isValid());
        QCOMPARE(data::plainErrorText(own), text);
        QCOMPARE(data::plainErrorSentence(own), text);
        QVERIFY(!data::isOwnError(QSqlError(QStringLiteral("QMYSQL: Unable to execute query"), text,
                                            QSqlError::StatementError, QStringLiteral("1644"))));
        // A step the caller names, then the plain words.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^database error 2013: ")));
        // When a step text is given, the message is that text, a colon, the plain words and the
        // code, with no capital letter added and no full stop, as the comparison below shows.
        const data::DataError failed(QStringLiteral("RepopulateContacts1"), QStringLiteral("the repair was not stored"),
                                     QSqlError(QStringLiteral("QMYSQL: Unable to execute query"),
                                               QStringLiteral("Lost connection to server during query"),
                                               QSqlError::ConnectionError, QStringLiteral("2013")));
        QCOMPARE(failed.message(),
                 QStringLiteral("the repair was not stored: the connection to the database was lost (code 2013)"));
    }

    void connectionsOwnFailuresArePlain()
    {
        // A statement on a connection that was never opened.
        Connection c;
        // run reports failure through ok and error in its result; on a connection that was never
        // opened it must fail.
        const auto r = c.run(QStringLiteral("SELECT 1"));
        QVERIFY(!r.ok);
        const QString told = data::plainErrorSentence(r.error);
        // The sentence form capitalises the no-connection words and ends with a full stop, with no
        // code suffix.
        QCOMPARE(told, QStringLiteral("There is no connection to the database."));
    }
};

// Creates only a core application object; error wording needs no GUI.
QTEST_GUILESS_MAIN(TestErrorText)
#include "tst_errortext.moc"
