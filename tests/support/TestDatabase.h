#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>

namespace testing {

/// A freshly loaded tenant database of its own on the private test server,
/// dropped again when the object goes. The server is the one that
/// scripts/test starts; OVREL_TEST_DB_DIR names its folder.
class TestDatabase
{
public:
    struct Options {
        bool optionalTables = true;  ///< load db/optional.sql too
        bool recordProcedureCalls = false;  ///< procedures log their calls in qel_procedure_calls
    };

    TestDatabase();
    explicit TestDatabase(Options options);
    ~TestDatabase();
    TestDatabase(const TestDatabase &) = delete;
    TestDatabase &operator=(const TestDatabase &) = delete;

    /// False with errorText() telling why (no server, load failed).
    bool isValid() const { return m_valid; }
    QString errorText() const { return m_error; }

    QString name() const { return m_name; }
    /// A connection to the test database (socket, administrator).
    QSqlDatabase db() const;
    /// Opens a further connection of its own to the same database.
    QSqlDatabase openExtraConnection(const QString &tag) const;

    static QString serverDir();
    static QString socketPath();
    static int port();
    static QString adminUser();

    /// Runs an SQL file with the command-line client into this database.
    bool loadFile(const QString &path, QString *error = nullptr) const;
    /// Executes one statement; QFAIL-friendly: returns the error text or "".
    QString exec(const QString &sql, const QVariantList &values = {}) const;
    /// Inserts a row and returns the new auto-increment id (or -1).
    qint64 insert(const QString &table, const QVariantMap &row) const;
    /// First column of the first row of a query.
    QVariant scalar(const QString &sql, const QVariantList &values = {}) const;
    /// Waits (up to ten seconds, or until `over` says so) until `count` other
    /// sessions on this database are each held in one statement, as a
    /// statement blocked on a lock is. Read from the live session list:
    /// InnoDB's transaction list is refreshed only after 0.1 s unread, which
    /// tests polling it side by side keep from happening.
    bool waitForBlockedSessions(int count, const std::function<bool()> &over = {}) const;

private:
    bool setUp(Options options);

    QString m_name;
    QString m_connection;
    QString m_error;
    bool m_valid = false;
};

} // namespace testing

/// Skips nothing: a test without its server fails with a clear message.
#define OVREL_REQUIRE_DB(tdb) \
    do { \
        if (!(tdb).isValid()) \
            QFAIL(qPrintable((tdb).errorText())); \
    } while (false)
