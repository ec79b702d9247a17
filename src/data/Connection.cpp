#include "data/Connection.h"

#include <QAtomicInt>
#include <QSqlDriver>

namespace data {

namespace {
QAtomicInt g_connectionSerial;
}

Connection::Connection(QObject *parent)
    : QObject(parent)
    , m_name(QStringLiteral("MyConnection_%1").arg(g_connectionSerial.fetchAndAddRelaxed(1)))
{
}

Connection::~Connection()
{
    close();
    QSqlDatabase::removeDatabase(m_name);
}

void Connection::setParams(const ConnectionParams &params)
{
    m_params = params;
}

QSqlDatabase Connection::database() const
{
    return QSqlDatabase::database(m_name, false);
}

bool Connection::open()
{
    close();
    QSqlDatabase db = QSqlDatabase::contains(m_name)
        ? QSqlDatabase::database(m_name, false)
        : QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), m_name);
    db.setHostName(m_params.host);
    db.setPort(m_params.port);
    db.setDatabaseName(m_params.database);
    db.setUserName(m_params.user);
    db.setPassword(m_params.password);
    QString options = QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=30;CLIENT_COMPRESS=1");
    if (!m_params.socket.isEmpty())
        options += QStringLiteral(";UNIX_SOCKET=") + m_params.socket;
    db.setConnectOptions(options);
    if (!db.open()) {
        m_lastError = db.lastError();
        return false;
    }
    QSqlQuery(db).exec(QStringLiteral("SET NAMES utf8mb4"));
    m_lastError = QSqlError();
    return true;
}

void Connection::close()
{
    if (!QSqlDatabase::contains(m_name))
        return;
    QSqlDatabase db = QSqlDatabase::database(m_name, false);
    if (db.isOpen())
        db.close();
}

bool Connection::isOpen() const
{
    return QSqlDatabase::contains(m_name) && database().isOpen();
}

StatementResult Connection::run(const QString &sql, const QVariantMap &values, StatementKind kind)
{
    Q_UNUSED(kind);
    StatementResult result;
    result.query = QSqlQuery(database());
    ++m_statements;
    if (!result.query.prepare(sql)) {
        result.error = result.query.lastError();
        m_lastError = result.error;
        return result;
    }
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        result.query.bindValue(QLatin1Char(':') + it.key(), it.value());
    result.ok = result.query.exec();
    if (!result.ok) {
        result.error = result.query.lastError();
        m_lastError = result.error;
    }
    return result;
}

Transaction::Transaction(Connection &connection)
    : m_connection(connection)
{
    m_active = m_connection.database().transaction();
    if (m_active)
        ++m_connection.m_transactionDepth;
}

Transaction::~Transaction()
{
    if (m_active)
        rollback();
}

bool Transaction::commit()
{
    if (!m_active)
        return false;
    const bool ok = m_connection.database().commit();
    m_active = false;
    --m_connection.m_transactionDepth;
    return ok;
}

void Transaction::rollback()
{
    if (!m_active)
        return;
    m_connection.database().rollback();
    m_active = false;
    --m_connection.m_transactionDepth;
}

} // namespace data
