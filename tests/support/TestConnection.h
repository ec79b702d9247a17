#pragma once

#include "data/Connection.h"
#include "support/DatabaseUser.h"
#include "support/TestDatabase.h"

#include <QSqlDatabase>

#include <functional>
#include <memory>

namespace testing {

/// Points the program's connection at a test database and opens it.
inline bool connectTo(data::Connection &connection, const TestDatabase &tdb)
{
    data::ConnectionParams params;
    params.socket = TestDatabase::socketPath();
    params.user = TestDatabase::adminUser();
    params.database = tdb.name();
    connection.setParams(params);
    return connection.open();
}

/// Points the program's connection at a test database over TCP on `port`
/// (a relay in front of the server) as `user`, and opens it.
inline bool connectThrough(data::Connection &connection, const TestDatabase &tdb, const DatabaseUser &user, int port)
{
    data::ConnectionParams params;
    params.host = QStringLiteral("127.0.0.1");
    params.port = port;
    params.user = user.name();
    params.password = user.password();
    params.database = tdb.name();
    connection.setParams(params);
    return connection.open();
}

/// A connection of its own to a test database, open; null when it cannot be opened.
inline std::unique_ptr<data::Connection> openConnection(const TestDatabase &tdb)
{
    auto connection = std::make_unique<data::Connection>();
    if (!connectTo(*connection, tdb))
        return nullptr;
    return connection;
}

/// Runs `work` with a Qt connection of its own to the test database, as a
/// second program would; usable on any thread.
inline void withOwnConnection(const TestDatabase &tdb, const QString &tag,
                              const std::function<void(QSqlDatabase &)> &work)
{
    const QString name = tdb.name() + QStringLiteral("_") + tag;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), name);
        db.setUserName(TestDatabase::adminUser());
        db.setDatabaseName(tdb.name());
        db.setConnectOptions(QStringLiteral("UNIX_SOCKET=") + TestDatabase::socketPath());
        if (db.open())
            work(db);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

} // namespace testing
