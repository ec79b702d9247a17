#pragma once

#include <QObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantMap>

namespace data {

/// Where and as whom the connection logs in.
struct ConnectionParams {
    QString host;
    int port = 3306;
    QString database;
    QString user;
    QString password;
    QString socket;  ///< a local socket instead of host and port (private servers)
};

/// Whether a statement may have changed data. A read can always be repeated
/// after a reconnect; a write only when it cannot have reached the server.
enum class StatementKind { Read, Write };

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
class Connection : public QObject
{
    Q_OBJECT

public:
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

    /// Round trips made so far (statements sent), for tests and benchmarks.
    qint64 statementCount() const { return m_statements; }

    /// Connection losses handled silently since the last reset (ConnectionLost).
    int connectionLost() const { return m_connectionLost; }
    void resetConnectionLost() { m_connectionLost = 0; }

    /// True while a Transaction scope is open.
    bool inTransaction() const { return m_transactionDepth > 0; }

signals:
    /// After a silent reconnect: session state (temporary tables, session
    /// settings) must be made again.
    void reconnected();

private:
    friend class Transaction;
    QString m_name;
    ConnectionParams m_params;
    QSqlError m_lastError;
    qint64 m_statements = 0;
    int m_connectionLost = 0;
    int m_transactionDepth = 0;
};

/// One unit of writes that belong together: begins in the constructor,
/// commit() makes it stick, the destructor rolls back anything uncommitted.
class Transaction
{
public:
    explicit Transaction(Connection &connection);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    bool isActive() const { return m_active; }
    bool commit();
    void rollback();

private:
    Connection &m_connection;
    bool m_active = false;
};

} // namespace data
