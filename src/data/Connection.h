#pragma once

#include "data/StatementRunner.h"

#include <QObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>

namespace data {

/// Where and as whom the connection logs in.
struct ConnectionParams {
    QString host;
    int port = 3306;
    QString database;
    QString user;
    QString password;
    QString socket;  ///< a local socket instead of host and port (private servers)
    int connectTimeout = 30;  ///< seconds to log in
    /// Seconds a statement may wait for the server to take or answer it (the
    /// longest report takes well under this); then the link counts as lost.
    int readWriteTimeout = 60;
};

/// Whether a statement may have changed data. A read can always be repeated
/// after a reconnect; a write only when it cannot have reached the server.
/// A session read reads what an earlier statement left in the session (a
/// user variable, a procedure's OUT value): on a new session it would find
/// nothing, so it fails instead of being repeated there.
enum class StatementKind { Read, Write, SessionRead };

/// How a unit of work ended at commit(). Unknown: the reply to COMMIT was
/// lost, so the server may or may not have stored it; the caller looks its
/// work up instead of sending it again.
enum class CommitOutcome { Stored, NotStored, Unknown };

/// The result of one statement: the executed query (rows to read for a
/// SELECT), or the error.
struct StatementResult {
    QSqlQuery query;
    bool ok = false;
    QSqlError error;
    explicit operator bool() const { return ok; }
};

/// The program's one database connection (MyConnection). Every statement of
/// the program goes through run(), which counts round trips and handles a
/// connection that the server dropped.
///
/// A lost connection is reconnected silently up to 20 times (ConnectionLost);
/// the 21st loss asks whether to go on, No ends the program. A statement is
/// sent again on the new connection only when it cannot have been applied: a
/// read, or a loss found before the statement reached the server. A write
/// that may have been applied, and every statement of a Transaction whose
/// connection was lost, fails with the loss error instead.
///
/// Inside a Transaction any failed statement fails the whole unit: it is
/// rolled back at once, its later statements fail without being sent and its
/// commit() does not store. So does a reply saying that the server has no
/// transaction open any more (a cluster node aborted it for another node's
/// write, a procedure caught the deadlock that ended it): no statement of a
/// unit runs on its own after its transaction has gone.
///
/// On a node of a cluster every read is causal: it sees everything the
/// cluster had stored when it began, whichever node the session reached.
class Connection : public QObject
{
    Q_OBJECT

public:
    /// Silent reconnects allowed before the user is asked.
    static constexpr int SilentReconnects = 20;

    explicit Connection(QObject *parent = nullptr);
    ~Connection() override;

    void setParams(const ConnectionParams &params);
    ConnectionParams params() const { return m_params; }

    /// Connects with a 30 s time-out and compression; false with lastError().
    bool open();
    void close();
    bool isOpen() const;
    QSqlError lastError() const { return m_lastError; }

    /// The Qt connection underneath (for models and tests); do not run
    /// statements on it directly.
    QSqlDatabase database() const;

    /// Runs one statement with named (":name") bound values.
    StatementResult run(const QString &sql, const QVariantMap &values = {},
                        StatementKind kind = StatementKind::Read);

    /// Sends a read (outside a unit of work) now without waiting for its
    /// reply, so that the server works on it while the caller goes on: the
    /// next run() of the same statement with the same values reads the reply.
    /// Any other statement first reads it and drops it. Does nothing inside a
    /// unit or without a connection.
    void sendAhead(const QString &sql, const QVariantMap &values = {});

    /// Round trips made so far (every request that waited for the server's
    /// reply: preparing, executing, plain statements, repeats and
    /// transaction control), for tests and benchmarks.
    qint64 statementCount() const { return m_statements; }
    /// Statements kept prepared on the current session.
    int preparedCount() const { return m_runner.keptCount(); }

    /// Counts the sessions: a new one after every (re)connect. Session
    /// state (user variables, temporary tables) belongs to one of them.
    quint64 session() const { return m_session; }

    /// False when the server cannot be a node of a cluster (it does not know
    /// the cluster's settings); true when it may be one (`@@wsrep_on` tells).
    bool mayBeClusterNode() const { return m_mayBeClusterNode; }

    /// Connection losses handled silently since the last reset (ConnectionLost).
    int connectionLost() const { return m_connectionLost; }
    void resetConnectionLost() { m_connectionLost = 0; }

    /// True while a Transaction scope is open.
    bool inTransaction() const { return m_transactionDepth > 0; }

    /// True when the open Transaction failed (a statement failed, its BEGIN
    /// failed or its connection was lost): its changes are gone, its further
    /// statements fail unsent and its commit() does not store.
    bool transactionLost() const { return m_transactionBroken; }
    /// Why the open Transaction failed.
    QSqlError transactionError() const { return m_transactionError; }

    /// Fails the open Transaction for a reason of the caller's (a check that
    /// did not hold): rolled back now, later statements refused. Does
    /// nothing outside a unit.
    void failTransaction(const QSqlError &why);

    /// Session state the program made on top of the session settings (the
    /// shop's temporary table): made again on every new session, before
    /// reconnected() tells the screens. A set-up that fails makes the
    /// reconnect fail.
    void setSessionSetUp(std::function<bool(Connection &)> setUp) { m_sessionSetUp = std::move(setUp); }

    /// Whether an error means that the connection to the server is gone, or
    /// that the server (a node of a cluster) is not ready to serve: joining
    /// the cluster or cut off from it. Such a node is waited for as a lost
    /// connection is.
    static bool isConnectionLoss(const QSqlError &error);
    /// Whether an error says that the server is not ready to serve.
    static bool isNodeNotReady(const QSqlError &error);
    /// The error with the server's own text of a cluster refusal (a node
    /// not ready, a transaction aborted for a conflicting write, a deadlock)
    /// replaced by plain words; its number stays. Other errors unchanged.
    static QSqlError plainError(const QSqlError &error);

signals:
    /// After a reconnect, once the session settings and the session set-up
    /// are made again on the new session: screens re-read what they show.
    void reconnected();
    /// A unit of work ended (its outermost scope committed or rolled back).
    void transactionEnded(data::CommitOutcome outcome);

private:
    friend class Transaction;

    bool openDatabase();
    void closeDatabase();
    bool applySessionSettings();
    bool waitForReadyNode();
    bool handleLoss();
    bool beginTransaction();
    CommitOutcome endTransaction(bool commit);
    bool sendControl(const QString &sql);
    void breakUnit(const QSqlError &error, bool rollBackOnServer);

    QString m_name;
    ConnectionParams m_params;
    QSqlError m_lastError;
    qint64 m_statements = 0;
    int m_connectionLost = 0;
    int m_transactionDepth = 0;
    bool m_transactionBroken = false;
    bool m_rollbackOnly = false;
    bool m_wanted = false;      // opened by the program and not closed by it
    int m_restoring = 0;        // inside reconnected(): no transaction on the new link
    bool m_recovering = false;  // asking or reconnecting: nested losses just fail
    bool m_nodeNotReady = false;  // the server said it is not ready: reconnects wait for it
    bool m_mayBeClusterNode = false;
    QSqlError m_transactionError;
    quint64 m_session = 0;
    StatementRunner m_runner;
    std::function<bool(Connection &)> m_sessionSetUp;
};

/// One unit of writes that belong together: begins in the constructor,
/// commit() makes it stick, the destructor rolls back anything uncommitted.
/// A scope opened inside another joins it: only the outermost one talks to
/// the server, and a rollback of an inner one makes the whole unit fail.
class Transaction
{
public:
    explicit Transaction(Connection &connection);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    /// True while the scope is open and its unit still whole.
    bool isActive() const;
    /// Stored; NotStored when the unit failed (a statement or BEGIN failed,
    /// the connection was lost, an inner scope rolled back), its changes
    /// rolled back; Unknown when the reply to COMMIT was lost. An inner
    /// scope answers Stored while the unit is whole: only the outermost
    /// commit stores.
    CommitOutcome commit();
    void rollback();

private:
    Connection &m_connection;
    bool m_active = false;
    bool m_outermost = false;
};

} // namespace data
