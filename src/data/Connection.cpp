#include "data/Connection.h"

#include "platform/Prompt.h"

#include <QAtomicInt>
#include <QElapsedTimer>
#include <QSqlDriver>
#include <QThread>

namespace data {

namespace {
QAtomicInt g_connectionSerial;

/// Marks a refusal of a node that is not ready, once its text is plain.
QString notReadyCaption()
{
    return QStringLiteral("Server not ready");
}

/// The reply to a statement of a unit said that no transaction is open. It
/// carries the deadlock's number: the unit was undone as by a deadlock, and
/// callers that try a deadlocked unit again may do so.
QSqlError unitEndedError()
{
    return QSqlError(QStringLiteral("Transaction ended"),
                     QStringLiteral("Another user was changing the same data at the same moment."),
                     QSqlError::TransactionError, QStringLiteral("1213"));
}

QSqlError notConnectedError()
{
    return QSqlError(QStringLiteral("Not connected"),
                     QStringLiteral("The connection to the database is not open."),
                     QSqlError::ConnectionError);
}

/// Marks the statements of reconnected() handlers as running on the new
/// connection, outside any Transaction that died with the old one.
class RestoringScope
{
public:
    explicit RestoringScope(int &depth) : m_depth(depth) { ++m_depth; }
    ~RestoringScope() { --m_depth; }
    RestoringScope(const RestoringScope &) = delete;
    RestoringScope &operator=(const RestoringScope &) = delete;

private:
    int &m_depth;
};
} // namespace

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

bool Connection::isConnectionLoss(const QSqlError &error)
{
    if (error.type() == QSqlError::NoError)
        return false;
    // Server gone away, lost during a query or at reading the reply, killed,
    // dropped for inactivity, shutting down.
    static const QStringList lossCodes = {
        QStringLiteral("2006"), QStringLiteral("2013"), QStringLiteral("2055"),
        QStringLiteral("1927"), QStringLiteral("4031"), QStringLiteral("1053"),
    };
    return lossCodes.contains(error.nativeErrorCode()) || isNodeNotReady(error);
}

bool Connection::isNodeNotReady(const QSqlError &error)
{
    if (error.type() == QSqlError::NoError)
        return false;
    // "WSREP has not yet prepared node for application use", and the other
    // refusals of a node that is joining or cut off from its cluster.
    const QString code = error.nativeErrorCode();
    if (code == QLatin1String("1047") || error.driverText() == notReadyCaption())
        return true;
    if (code == QLatin1String("1213"))
        return false;
    return error.databaseText().contains(QLatin1String("WSREP"))
        || error.text().contains(QLatin1String("node for application use"));
}

QSqlError Connection::plainError(const QSqlError &error)
{
    if (error.type() == QSqlError::NoError)
        return error;
    const QString code = error.nativeErrorCode();
    if (isNodeNotReady(error))
        return QSqlError(notReadyCaption(),
                         QStringLiteral("The database server is not ready to take work yet (it is joining its "
                                        "cluster)."),
                         QSqlError::ConnectionError, code);
    if (code == QLatin1String("1213") || error.text().contains(QLatin1String("WSREP")))
        return QSqlError(QStringLiteral("Conflict"),
                         QStringLiteral("Another user was changing the same data at the same moment."),
                         QSqlError::TransactionError, code);
    return error;
}

bool Connection::openDatabase()
{
    closeDatabase();
    QSqlDatabase db = QSqlDatabase::contains(m_name)
        ? QSqlDatabase::database(m_name, false)
        : QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), m_name);
    db.setHostName(m_params.host);
    db.setPort(m_params.port);
    db.setDatabaseName(m_params.database);
    db.setUserName(m_params.user);
    db.setPassword(m_params.password);
    // Found rows: an UPDATE reports the rows it matched, so that saving a
    // row unchanged is told apart from a row that is gone.
    // Read and write time-outs: a server that stops answering without closing
    // the link (frozen, network gone) turns into a lost connection instead
    // of holding the window.
    QString options = QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=%1;MYSQL_OPT_READ_TIMEOUT=%2;"
                                     "MYSQL_OPT_WRITE_TIMEOUT=%2;CLIENT_COMPRESS=1;CLIENT_FOUND_ROWS=1")
                          .arg(m_params.connectTimeout)
                          .arg(m_params.readWriteTimeout);
    if (!m_params.socket.isEmpty())
        options += QStringLiteral(";UNIX_SOCKET=") + m_params.socket;
    db.setConnectOptions(options);
    if (!db.open()) {
        m_lastError = db.lastError();
        return false;
    }
    const QVariant handle = db.driver()->handle();
    const char *handleType = handle.typeName();
    if (!handleType || (qstrcmp(handleType, "MYSQL*") != 0 && qstrcmp(handleType, "st_mysql*") != 0)) {
        m_lastError = QSqlError(QStringLiteral("Unsupported driver"),
                                QStringLiteral("The database driver gives no client session."),
                                QSqlError::ConnectionError);
        db.close();
        return false;
    }
    ++m_session;
    m_runner.attach(*static_cast<st_mysql *const *>(handle.constData()), db.driver());
    if (!applySessionSettings() || !waitForReadyNode()) {
        closeDatabase();
        return false;
    }
    m_lastError = QSqlError();
    return true;
}

bool Connection::waitForReadyNode()
{
    if (!m_nodeNotReady)
        return true;
    // A node that said it is not ready (joining its cluster) takes work once
    // it has caught up; wait for that as for a connect, then it counts as a
    // failed reconnect.
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        ++m_statements;
        QSqlQuery q(database());
        if (!q.exec(QStringLiteral("SHOW STATUS LIKE 'wsrep_ready'"))) {
            m_lastError = plainError(q.lastError());
            return false;
        }
        if (!q.next() || q.value(1).toString().compare(QLatin1String("ON"), Qt::CaseInsensitive) == 0) {
            m_nodeNotReady = false;
            return true;
        }
        if (waited.elapsed() > qint64(m_params.connectTimeout) * 1000) {
            m_lastError = plainError(QSqlError(QString(), QStringLiteral("WSREP not ready"),
                                               QSqlError::ConnectionError, QStringLiteral("1047")));
            return false;
        }
        QThread::msleep(250);
    }
}

bool Connection::applySessionSettings()
{
    // Causal reads: on a cluster node a read first waits until the node has
    // applied what the cluster had stored when the read began. A session
    // (re)connected to a node that lags (or was cut off and does not know it
    // yet) would otherwise read carts and orders as they were before its
    // user's last writes elsewhere, and a look-up after a lost COMMIT could
    // miss an order that is stored. A single server ignores the setting, in
    // the same round trip; a server built without cluster support does not
    // know it and has no lag either.
    ++m_statements;
    QSqlQuery q(database());
    if (q.exec(QStringLiteral("SET NAMES utf8mb4, SESSION wsrep_sync_wait = 1"))) {
        m_mayBeClusterNode = true;
        return true;
    }
    if (q.lastError().nativeErrorCode() != QLatin1String("1193")) {  // unknown system variable
        m_lastError = q.lastError();
        return false;
    }
    m_mayBeClusterNode = false;
    ++m_statements;
    if (!q.exec(QStringLiteral("SET NAMES utf8mb4"))) {
        m_lastError = q.lastError();
        return false;
    }
    return true;
}

bool Connection::open()
{
    close();
    m_wanted = openDatabase();
    return m_wanted;
}

void Connection::close()
{
    m_wanted = false;
    closeDatabase();
}

void Connection::closeDatabase()
{
    // The kept statements belong to the session that closes.
    m_runner.attach(nullptr, nullptr);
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

bool Connection::handleLoss()
{
    // A loss inside a unit of work takes the unit with it: the server rolled
    // it back, and the new connection knows nothing of it.
    if (m_transactionDepth > 0 && m_restoring == 0 && !m_transactionBroken) {
        m_transactionBroken = true;
        if (m_transactionError.type() == QSqlError::NoError)
            m_transactionError = m_lastError;
    }
    // A statement from inside the question (a timer of the modal box's event
    // loop) must not start a second recovery: it simply fails.
    if (m_recovering)
        return false;
    struct Recovering {
        bool &flag;
        explicit Recovering(bool &f) : flag(f) { flag = true; }
        ~Recovering() { flag = false; }
    } recovering(m_recovering);
    for (;;) {
        if (m_connectionLost < SilentReconnects) {
            ++m_connectionLost;
        } else {
            if (!platform::plainQuestion(QStringLiteral("Connection failed. Try to connect?")))
                platform::exitProgram(0);
            m_connectionLost = 0;
        }
        if (openDatabase()) {
            RestoringScope restoring(m_restoring);
            // Made while still recovering: a loss inside fails the set-up
            // instead of starting a recovery of its own.
            if (!m_sessionSetUp || m_sessionSetUp(*this)) {
                recovering.flag = false;
                emit reconnected();
                return true;
            }
            closeDatabase();
        }
        // The server does not take us back: ask now rather than freeze the
        // window through twenty more connect time-outs.
        m_connectionLost = SilentReconnects;
    }
}

void Connection::breakUnit(const QSqlError &error, bool rollBackOnServer)
{
    if (m_transactionDepth == 0 || m_restoring > 0 || m_transactionBroken)
        return;
    m_transactionBroken = true;
    m_transactionError = error;
    // A deadlock or time-out already undid part or all of the unit on the
    // server; undo the rest now so nothing of it stays and its locks go.
    if (rollBackOnServer && isOpen())
        sendControl(QStringLiteral("ROLLBACK"));
    m_lastError = error;
}

void Connection::failTransaction(const QSqlError &why)
{
    breakUnit(why, true);
}

bool Connection::sendControl(const QString &sql)
{
    if (m_runner.settle())
        ++m_statements;
    ++m_statements;
    QSqlQuery q(database());
    if (q.exec(sql))
        return true;
    m_lastError = plainError(q.lastError());
    if (isNodeNotReady(m_lastError)) {
        m_nodeNotReady = true;
        closeDatabase();
    }
    return false;
}

void Connection::sendAhead(const QString &sql, const QVariantMap &values)
{
    if (m_transactionDepth > 0 || !isOpen())
        return;
    m_runner.sendAhead(sql, values);
}

StatementResult Connection::run(const QString &sql, const QVariantMap &values, StatementKind kind)
{
    StatementResult result;
    for (;;) {
        const bool inUnit = m_transactionDepth > 0 && m_restoring == 0;
        if (inUnit && m_transactionBroken) {
            result.error = m_transactionError;
            m_lastError = result.error;
            return result;
        }
        if (!isOpen()) {
            if (!m_wanted) {
                result.error = notConnectedError();
                m_lastError = result.error;
                breakUnit(result.error, false);
                return result;
            }
            // The handle was closed under us; nothing has been sent.
            m_lastError = notConnectedError();
            if (!handleLoss() || kind == StatementKind::SessionRead) {
                result.error = kind == StatementKind::SessionRead ? notConnectedError() : m_lastError;
                m_lastError = result.error;
                return result;
            }
            continue;  // a unit that was open reports its loss above
        }

        // A read outside a unit goes as text with its values escaped by the
        // client library: no prepare round trip for a text read once.
        StatementRunner::Outcome o =
            m_runner.run(sql, values, kind == StatementKind::Read && m_transactionDepth == 0);
        m_statements += o.roundTrips;
        result.ok = o.ok;
        result.query = std::move(o.query);
        if (result.ok) {
            if (inUnit && !m_runner.inTransaction()) {
                // The transaction ended while or before this statement ran:
                // the unit's earlier work is gone, and nothing more of it may
                // run on its own.
                result.ok = false;
                result.query = QSqlQuery();
                result.error = unitEndedError();
                breakUnit(result.error, true);
            }
            return result;
        }
        result.error = plainError(o.error);
        m_lastError = result.error;
        if (isNodeNotReady(result.error)) {
            // The node refused the statement without running it; a fresh
            // session waits until the node takes work.
            m_nodeNotReady = true;
            o.sent = false;
            closeDatabase();
        }
        if (!isConnectionLoss(result.error)) {
            breakUnit(result.error, true);
            return result;
        }
        if (!o.sent && kind != StatementKind::SessionRead) {
            // Nothing was executed, so the statement may go again.
            if (!handleLoss())
                return result;
            continue;
        }
        if (!handleLoss())
            return result;
        if (kind == StatementKind::Read && !inUnit)
            continue;
        // The write may have been applied before the link broke: never twice.
        result.query = QSqlQuery();
        m_lastError = result.error;
        return result;
    }
}

bool Connection::beginTransaction()
{
    for (;;) {
        if (!isOpen()) {
            m_lastError = notConnectedError();
            if (!m_wanted || !handleLoss())
                return false;
            continue;
        }
        if (sendControl(QStringLiteral("START TRANSACTION")))
            return true;
        if (!isConnectionLoss(m_lastError))
            return false;
        if (!handleLoss())
            return false;
        // Nothing was begun; begin on the new connection.
    }
}

CommitOutcome Connection::endTransaction(bool commit)
{
    const bool broken = m_transactionBroken;
    const bool rollbackOnly = m_rollbackOnly;
    m_transactionBroken = false;
    m_rollbackOnly = false;
    const QSqlError unitError = m_transactionError;
    m_transactionError = QSqlError();
    if (broken) {
        // Already rolled back, on the server or with the old link.
        if (unitError.type() != QSqlError::NoError)
            m_lastError = unitError;
        return CommitOutcome::NotStored;
    }
    if (!isOpen())
        return CommitOutcome::NotStored;
    if (!commit || rollbackOnly) {
        if (!sendControl(QStringLiteral("ROLLBACK")) && isConnectionLoss(m_lastError))
            handleLoss();  // the server drops the unit with the link
        return CommitOutcome::NotStored;
    }
    if (sendControl(QStringLiteral("COMMIT")))
        return CommitOutcome::Stored;
    if (isConnectionLoss(m_lastError)) {
        // COMMIT went out and no reply came back: it may have been stored.
        // Never repeated; the caller looks its work up.
        const QSqlError lost = m_lastError;
        handleLoss();
        m_lastError = lost;
        return CommitOutcome::Unknown;
    }
    const QSqlError refused = m_lastError;
    sendControl(QStringLiteral("ROLLBACK"));
    m_lastError = refused;
    return CommitOutcome::NotStored;
}

Transaction::Transaction(Connection &connection)
    : m_connection(connection)
{
    m_active = true;
    if (m_connection.m_transactionDepth > 0 && m_connection.m_restoring == 0) {
        ++m_connection.m_transactionDepth;
        return;
    }
    m_outermost = true;
    m_connection.m_transactionBroken = false;
    m_connection.m_rollbackOnly = false;
    m_connection.m_transactionError = QSqlError();
    const bool begun = m_connection.beginTransaction();
    ++m_connection.m_transactionDepth;
    if (!begun) {
        // The scope stays open but failed: its statements must not run on
        // their own in autocommit mode.
        m_connection.m_transactionBroken = true;
        m_connection.m_transactionError = m_connection.m_lastError;
    }
}

Transaction::~Transaction()
{
    if (m_active)
        rollback();
}

bool Transaction::isActive() const
{
    return m_active && !m_connection.m_transactionBroken;
}

CommitOutcome Transaction::commit()
{
    if (!m_active)
        return CommitOutcome::NotStored;
    m_active = false;
    --m_connection.m_transactionDepth;
    if (!m_outermost) {
        return m_connection.m_transactionBroken || m_connection.m_rollbackOnly ? CommitOutcome::NotStored
                                                                               : CommitOutcome::Stored;
    }
    const CommitOutcome outcome = m_connection.endTransaction(true);
    emit m_connection.transactionEnded(outcome);
    return outcome;
}

void Transaction::rollback()
{
    if (!m_active)
        return;
    m_active = false;
    --m_connection.m_transactionDepth;
    if (!m_outermost) {
        m_connection.m_rollbackOnly = true;
        return;
    }
    emit m_connection.transactionEnded(m_connection.endTransaction(false));
}

} // namespace data
