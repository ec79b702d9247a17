#pragma once

#include "support/TestDatabase.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QString>

namespace testing {

/// A database user with a password (the server's TCP port wants one, and a
/// program start reads it from its editions file), with rights on one test
/// database only, for the socket and for TCP; dropped again at the end.
class DatabaseUser
{
public:
    /// rights: what the user may do in the database ("ALL", "SELECT", ...).
    explicit DatabaseUser(const TestDatabase &tdb, const QString &rights = QStringLiteral("ALL"))
        : m_tdb(tdb)
        , m_name(QStringLiteral("u%1_%2").arg(QCoreApplication::applicationPid())
                     .arg(QRandomGenerator::global()->bounded(100000000)))
        , m_password(QStringLiteral("pw%1").arg(QRandomGenerator::global()->bounded(100000000)))
    {
        for (const char *host : {"127.0.0.1", "localhost"}) {
            m_error += tdb.exec(QStringLiteral("CREATE USER '%1'@'%2' IDENTIFIED BY '%3'")
                                    .arg(m_name, QLatin1String(host), m_password));
            m_error += tdb.exec(QStringLiteral("GRANT %1 ON `%2`.* TO '%3'@'%4'")
                                    .arg(rights, tdb.name(), m_name, QLatin1String(host)));
        }
    }
    ~DatabaseUser()
    {
        for (const char *host : {"127.0.0.1", "localhost"})
            m_tdb.exec(QStringLiteral("DROP USER IF EXISTS '%1'@'%2'").arg(m_name, QLatin1String(host)));
    }
    DatabaseUser(const DatabaseUser &) = delete;
    DatabaseUser &operator=(const DatabaseUser &) = delete;

    QString name() const { return m_name; }
    QString password() const { return m_password; }
    /// Empty when the user was made.
    QString error() const { return m_error; }

private:
    const TestDatabase &m_tdb;
    QString m_name;
    QString m_password;
    QString m_error;
};

} // namespace testing
