/*
 * Gives each test a fresh MariaDB database on a private server found through OVREL_TEST_DB_DIR.
 * The constructor runs setUp(), which creates the database over an admin socket connection and
 * loads schema files with the command-line client. It then opens a named Qt connection that db(),
 * exec(), insert() and scalar() share. Extra connections get names made of that name plus "_x_",
 * so the destructor can find and remove them after dropping the database.
 */
#include "support/TestDatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QTest>

#include <unistd.h>

namespace testing {

namespace {
// Together with the process id, keeps the names of databases created in one process distinct; the
// random suffix varies them further.
int g_counter = 0;

QString mariadbClient()
{
    // Prefers the mariadb binary and falls back to mysql. An empty result makes loadFile() fail
    // with a message.
    for (const char *name : {"mariadb", "mysql"}) {
        const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!path.isEmpty())
            return path;
    }
    return QString();
}
} // namespace

TestDatabase::TestDatabase()
    : TestDatabase(Options{})
{
}

TestDatabase::TestDatabase(Options options)
{
    m_valid = setUp(options);
}

QString TestDatabase::serverDir()
{
    return qEnvironmentVariable("OVREL_TEST_DB_DIR");
}

QString TestDatabase::socketPath()
{
    return serverDir() + QStringLiteral("/mysqld.sock");
}

int TestDatabase::port()
{
    QFile f(serverDir() + QStringLiteral("/port"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    // A missing or unreadable port file gives 0. The file's text, such as "3307\n", is trimmed
    // before parsing.
    return QString::fromLatin1(f.readAll()).trimmed().toInt();
}

QString TestDatabase::adminUser()
{
    // The private server authenticates its own operating-system user over the socket.
    if (getuid() == 0)
        return QStringLiteral("root");
    return qEnvironmentVariable("USER", QStringLiteral("root"));
}

bool TestDatabase::setUp(Options options)
{
    if (serverDir().isEmpty()) {
        m_error = QStringLiteral("No test database server: OVREL_TEST_DB_DIR is not set. "
                                 "Run the tests through scripts/test, or start one with "
                                 "'scripts/db start DIR' and set OVREL_TEST_DB_DIR=DIR.");
        return false;
    }
    if (!QFile::exists(socketPath())) {
        m_error = QStringLiteral("No test database server at %1 (no socket). "
                                 "Start it with 'scripts/db start %2'.")
                      .arg(socketPath(), serverDir());
        return false;
    }

    // Process 4242, second database, random 17 gives t_4242_2_17.
    m_name = QStringLiteral("t_%1_%2_%3")
                 .arg(QCoreApplication::applicationPid())
                 .arg(++g_counter)
                 .arg(QRandomGenerator::global()->bounded(1000000));
    m_connection = QStringLiteral("testdb_") + m_name;

    {
        // The admin connection names no database, since the test one does not exist yet. It lives
        // in its own scope so no handle remains when removeDatabase() runs.
        QSqlDatabase admin = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"),
                                                       m_connection + QStringLiteral("_admin"));
        admin.setUserName(adminUser());
        admin.setConnectOptions(QStringLiteral("UNIX_SOCKET=") + socketPath());
        if (!admin.open()) {
            m_error = QStringLiteral("Cannot reach the test database server at %1: %2")
                          .arg(socketPath(), admin.lastError().text());
        } else {
            QSqlQuery q(admin);
            if (!q.exec(QStringLiteral("CREATE DATABASE `%1` CHARACTER SET utf8mb4 "
                                       "COLLATE utf8mb4_general_ci").arg(m_name)))
                m_error = QStringLiteral("Cannot create the test database: ") + q.lastError().text();
        }
        admin.close();
    }
    QSqlDatabase::removeDatabase(m_connection + QStringLiteral("_admin"));
    if (!m_error.isEmpty())
        return false;

    const QString src = QStringLiteral(OVREL_SOURCE_DIR);
    QString error;
    // The schema always loads; the optional and procedure-call files load only with their options.
    // The first failure stops the rest and leaves the database without the later tables.
    if (!loadFile(src + QStringLiteral("/db/schema.sql"), &error)
        || (options.optionalTables && !loadFile(src + QStringLiteral("/db/optional.sql"), &error))
        || (options.recordProcedureCalls
            && !loadFile(src + QStringLiteral("/tests/support/procedure_calls.sql"), &error))) {
        m_error = QStringLiteral("Cannot load the schema: ") + error;
        return false;
    }

    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), m_connection);
    db.setUserName(adminUser());
    db.setDatabaseName(m_name);
    db.setConnectOptions(QStringLiteral("UNIX_SOCKET=") + socketPath());
    if (!db.open()) {
        m_error = QStringLiteral("Cannot open the test database: ") + db.lastError().text();
        return false;
    }
    // Makes this session's text use the database's character set; its result is not checked.
    QSqlQuery(db).exec(QStringLiteral("SET NAMES utf8mb4"));
    return true;
}

TestDatabase::~TestDatabase()
{
    // An empty connection name means setUp() stopped before naming anything, so there is nothing
    // to drop.
    if (m_connection.isEmpty())
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        if (db.isValid() && db.isOpen()) {
            QSqlQuery(db).exec(QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(m_name));
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(m_connection);
    // Extra connections are matched by the "_x_" name prefix that openExtraConnection() uses, then
    // closed and removed as well.
    const QStringList extras = QSqlDatabase::connectionNames();
    for (const QString &name : extras) {
        if (name.startsWith(m_connection + QStringLiteral("_x_"))) {
            QSqlDatabase::database(name, false).close();
            QSqlDatabase::removeDatabase(name);
        }
    }
}

QSqlDatabase TestDatabase::db() const
{
    return QSqlDatabase::database(m_connection, false);
}

QSqlDatabase TestDatabase::openExtraConnection(const QString &tag) const
{
    const QString name = m_connection + QStringLiteral("_x_") + tag;
    // An existing connection with this tag is reused and reopened rather than added again.
    QSqlDatabase db = QSqlDatabase::contains(name)
        ? QSqlDatabase::database(name, false)
        : QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), name);
    db.setUserName(adminUser());
    db.setDatabaseName(m_name);
    db.setConnectOptions(QStringLiteral("UNIX_SOCKET=") + socketPath());
    db.open();
    return db;
}

bool TestDatabase::loadFile(const QString &path, QString *error) const
{
    const QString client = mariadbClient();
    if (client.isEmpty()) {
        if (error)
            *error = QStringLiteral("the mariadb command-line client is not installed");
        return false;
    }
    QProcess p;
    // The SQL file is fed on standard input. --no-defaults keeps option files from changing the
    // connection, and the socket and admin user match setUp()'s.
    p.setStandardInputFile(path);
    p.start(client, {QStringLiteral("--no-defaults"), QStringLiteral("-S"), socketPath(),
                     QStringLiteral("-u"), adminUser(), QStringLiteral("--default-character-set=utf8mb4"),
                     m_name});
    // Waits up to two minutes. A time-out, crash or non-zero exit yields the client's stderr,
    // prefixed with the file path.
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        if (error)
            *error = path + QStringLiteral(": ") + QString::fromUtf8(p.readAllStandardError());
        return false;
    }
    return true;
}

QString TestDatabase::exec(const QString &sql, const QVariantList &values) const
{
    QSqlQuery q(db());
    q.prepare(sql);
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec())
        return q.lastError().text() + QStringLiteral(" in: ") + sql;
    return QString();
}

qint64 TestDatabase::insert(const QString &table, const QVariantMap &row) const
{
    QStringList cols;
    QStringList marks;
    // Columns and bind values both walk the map in key order, so each ? matches its column. For
    // example, {name, id} becomes (`id`,`name`), bound id first.
    for (auto it = row.cbegin(); it != row.cend(); ++it) {
        cols << QLatin1Char('`') + it.key() + QLatin1Char('`');
        marks << QStringLiteral("?");
    }
    QSqlQuery q(db());
    q.prepare(QStringLiteral("INSERT INTO `%1` (%2) VALUES (%3)")
                  .arg(table, cols.join(QLatin1Char(',')), marks.join(QLatin1Char(','))));
    for (auto it = row.cbegin(); it != row.cend(); ++it)
        q.addBindValue(it.value());
    if (!q.exec()) {
        qWarning("insert into %s failed: %s", qPrintable(table), qPrintable(q.lastError().text()));
        return -1;
    }
    // -1 marks failure; otherwise this is the id the driver reports for the insert.
    return q.lastInsertId().toLongLong();
}

QVariant TestDatabase::scalar(const QString &sql, const QVariantList &values) const
{
    QSqlQuery q(db());
    q.prepare(sql);
    for (const QVariant &v : values)
        q.addBindValue(v);
    // A failed query and a query with no rows both give an invalid QVariant, which toInt() turns
    // into 0.
    if (!q.exec() || !q.next())
        return QVariant();
    return q.value(0);
}

bool TestDatabase::waitForBlockedSessions(int count, const std::function<bool()> &over) const
{
    // A statement of these tests runs in a few milliseconds unless it waits.
    const QString blocked = QStringLiteral(
        "SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE DB = DATABASE() AND ID <> CONNECTION_ID() "
        "AND COMMAND IN ('Query', 'Execute') AND TIME_MS >= 200");
    // Polls up to 400 times at 25 ms, about ten seconds plus query time, for at least count other
    // sessions of this database running 200 ms or more. over() lets a caller stop early, which
    // returns false.
    for (int i = 0; i < 400; ++i) {
        if (scalar(blocked).toInt() >= count)
            return true;
        if (over && over())
            return false;
        QTest::qWait(25);
    }
    return false;
}

} // namespace testing
