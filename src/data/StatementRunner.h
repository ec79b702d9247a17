#pragma once

#include "data/FetchedRows.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <memory>

class QSqlDriver;
struct st_mysql;
struct st_mysql_stmt;

namespace data {

/// Runs statements on one session of the client library. A statement with
/// bound values is prepared once per text and kept, so that running it again
/// is a single round trip; one without values goes as plain text, also one
/// round trip. Every execution copies its rows into the query it returns
/// (as FetchedRows, read as the server sends them): the kept statement is
/// free again at once, even while a caller still reads the rows of an
/// earlier run of the same text (reads nested in reads).
class StatementRunner
{
public:
    /// Statements kept at most; the least recently used goes first. The
    /// server's limit of prepared statements is shared by all its sessions.
    static constexpr int MaxKept = 64;

    struct Outcome {
        QSqlQuery query;
        QSqlError error;
        bool ok = false;
        /// The statement reached the server: a write may have been applied.
        bool sent = false;
        /// Requests that waited for a reply of the server.
        int roundTrips = 0;
    };

    StatementRunner() = default;
    ~StatementRunner();
    StatementRunner(const StatementRunner &) = delete;
    StatementRunner &operator=(const StatementRunner &) = delete;

    /// Works on this session from now on; statements kept for another
    /// session are dropped.
    void attach(st_mysql *session, const QSqlDriver *driver);
    st_mysql *session() const { return m_session; }
    /// Drops every kept statement (before the session closes).
    void clear();
    int keptCount() const { return int(m_kept.size()); }
    /// Whether the server's last reply said that a transaction is open on
    /// the session.
    bool inTransaction() const;

    /// Runs one statement. `oneShot`: a read outside a unit of work, which
    /// goes as one text statement with each value written by the client
    /// library's own escaping, so that its first run costs no prepare; a
    /// value that has no exact literal (an infinite number) goes prepared.
    Outcome run(const QString &sql, const QVariantMap &values, bool oneShot = false);

    /// Sends a read now without waiting for its reply, so that the server
    /// works on it while the caller does something else: the next run() of
    /// the same statement with the same values reads that reply instead of
    /// sending it again. Any other use of the session first reads the reply
    /// and drops it. Only a statement that run() would send as text (a
    /// one-shot SELECT, or one without values); false when nothing was sent.
    bool sendAhead(const QString &sql, const QVariantMap &values);
    /// Reads and drops a reply sent ahead that no run() took; true when
    /// there was one.
    bool settle();

    /// The text with every ":name" outside quotes replaced by its value as
    /// a literal escaped by the session's client library; empty when a value
    /// cannot be written as one. Also for tests.
    QByteArray withLiterals(const QString &sql, const QVariantMap &values) const;

    /// The text with every ":name" outside quotes replaced by "?", and the
    /// names in the order they appear.
    static QString positional(const QString &sql, QStringList *names);

    /// Whether the statement is a SELECT (the only kind sent as a one-shot read).
    static bool isSelect(const QString &sql);

private:
    /// Hands on the text between ":name" marks outside quotes, and each name.
    static void scan(const QString &sql, const std::function<void(QStringView)> &text,
                     const std::function<void(const QString &)> &name);
    QByteArray literalOf(const QVariant &value) const;

    struct Kept {
        st_mysql_stmt *stmt = nullptr;
        QStringList names;
        quint64 lastUse = 0;
    };

    bool sessionEnded() const;
    Outcome runNow(const QString &sql, const QVariantMap &values, bool oneShot);
    Outcome runText(const QString &sql);
    Outcome runText(const QByteArray &text);
    /// The rows of a text statement sent, once its reply comes.
    Outcome readReply(Outcome o);
    /// The text run() sends for a one-shot read; empty when it goes prepared.
    QByteArray oneShotText(const QString &sql, const QVariantMap &values, bool oneShot) const;
    Outcome runPrepared(const QString &sql, const QVariantMap &values);
    void drop(const QString &sql);
    void makeRoom();

    st_mysql *m_session = nullptr;
    const QSqlDriver *m_driver = nullptr;
    QHash<QString, Kept> m_kept;
    /// The text sent ahead whose reply is still due; empty for none.
    QByteArray m_ahead;
    quint64 m_uses = 0;
};

/// The rows of a query that StatementRunner::run returned, shared without a
/// copy; null for any other query.
std::shared_ptr<const FetchedRows> fetchedRows(const QSqlQuery &query);

} // namespace data
